#ifndef ZORV_REORIENT_IMAGE_VOLUME_TO_LPS_H
#define ZORV_REORIENT_IMAGE_VOLUME_TO_LPS_H

#include <cstddef>

class zorvAcquisition;

// Rearranges a volume's voxels so that its x, y and z axes run towards the
// patient's left, posterior and superior: each axis is matched to the
// patient axis that dominates its direction cosines, reversed when that
// component is negative, and the axes are then permuted into L, P, S order.
// Dimensions, spacing, direction cosines, origin and voxels change together,
// so the record always describes the voxels it holds.
class zorvReorientImageVolumeToLPS {
public:
    zorvReorientImageVolumeToLPS() = default;

    static bool reorient(zorvAcquisition* record);

    // The bytes of one voxel of the record: every sample of its pixel, side
    // by side, so that a colour voxel moves whole.
    static std::size_t voxelWidth(const zorvAcquisition& record);

    // The reorientation of a record whose geometry is known before its
    // voxels are: a series can then place every slice where the
    // reorientation would move it, and the volume is never copied.
    struct Plan {
        unsigned char code = 0;
        bool flip[3] = {false, false, false};
        // New axis k takes old axis source[k].
        int source[3] = {0, 1, 2};
        const char* name = nullptr;
        std::size_t dims[3] = {0, 0, 0};
        std::size_t width = 1;
        // Where old voxel (x, y, z) lands: base + x strideX + y strideY +
        // z strideZ, in voxels.
        std::ptrdiff_t base = 0;
        std::ptrdiff_t stride[3] = {0, 0, 0};
    };
    static Plan plan(const zorvAcquisition& record);
    // Whether the plan leaves every voxel where it is.
    static bool keepsOrder(const Plan& plan);
    // Old slice z (x fastest) into the reoriented volume, and back out.
    static void place(const Plan& plan, std::size_t z, const char* slice, char* volume);
    static void gather(const Plan& plan, std::size_t z, const char* volume, char* slice);
    // The record's geometry after a placement, with the messages of
    // reorient; its voxels are left as they are.
    static bool reorientPlaced(zorvAcquisition* record, const Plan& plan);
};

#endif
