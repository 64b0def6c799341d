#ifndef ZORV_VOLUME_GEOMETRY_H
#define ZORV_VOLUME_GEOMETRY_H

#include <cstdint>

// Where the voxels of a volume lie: its size, the distance between voxels
// along each axis, the place of its first voxel and the directions of its
// axes, in the patient's coordinates. The volume record and the volumes
// the registration engine is given share it.
struct zorvVolumeGeometry {
    // Columns, rows and slices.
    std::uint16_t dimensions[3];
    // Millimetres along x, y and z.
    double pixelSpacing[3];
    // Patient-space position of the first voxel.
    double origin[3];
    // Row 0: direction of the image x axis, row 1: of the y axis, row 2: the
    // slice normal; unit vectors in patient coordinates, [row][column].
    double dirCos[3][3];
};

#endif
