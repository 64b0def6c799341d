#ifndef ZORV_NIFTI_GEOMETRY_H
#define ZORV_NIFTI_GEOMETRY_H

#include <string>

class zorvAcquisition;

// Between a NIfTI file's world and the record's. NIfTI places voxel
// (i, j, k) at affine x (i, j, k, 1) in RAS+ (x towards the right, y
// anterior, z superior); the viewer's patient space is LPS, so x and y of
// every position and direction change sign. The columns of the affine's
// 3 x 3 part are the voxel axes times their spacing: their lengths are the
// voxel sizes and their directions the record's direction cosines.
class zorvNiftiGeometry {
public:
    // Row-major 4 x 4, RAS+.
    struct Affine {
        double m[4][4];
    };

    // Sets the record's spacing, origin and direction cosines from affine,
    // or throws std::runtime_error with a reason that follows the file's
    // name: an axis of zero or no length, or axes not at right angles (a
    // shear, which a volume of the viewer cannot hold).
    static void setOn(zorvAcquisition& record, const Affine& affine);
    // The affine of the record's geometry.
    static Affine of(const zorvAcquisition& record);
};

#endif
