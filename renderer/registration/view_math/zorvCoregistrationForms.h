#ifndef ZORV_ZORVCOREGISTRATIONFORMS_H
#define ZORV_ZORVCOREGISTRATIONFORMS_H

#include "ImgFormat.h"
#include "vmath.h"

class zorvAcquisition;

// The co-registration as the views of the study use it. The engine's
// matrices map floating voxel indices to reference voxel indices (forward)
// and back (inverse), row by row; zorvControl keeps their sixteen values in
// that order inside vmath storage, so read as a column-major vmath matrix
// each one is the transpose of the engine's matrix.
class zorvCoregistrationForms {
public:
    zorvCoregistrationForms() = delete;

    // The engine's 4 x 4 rows in zorvControl's layout (element 4 x row +
    // column), each value rounded to float.
    static vmath::Matrix4<float> storedFromEngine(const double rows[4][4]);
    // The mathematical matrix held in zorvControl's layout.
    static vmath::Matrix4<float> mathematical(const vmath::Matrix4<float>& stored);

    // Floating cube coordinates to reference model coordinates (the
    // reference cube times its scale factors).
    static vmath::Matrix4<float> form3D(const vmath::Matrix4<float>& storedForward, const zorvAcquisition& reference,
                                        const zorvAcquisition& floating);
    // Reference texture coordinates to floating texture coordinates.
    static vmath::Matrix4<float> form2D(const vmath::Matrix4<float>& storedInverse, const zorvAcquisition& reference,
                                        const zorvAcquisition& floating);
    // Per axis, the physical extent over the largest of the three.
    static vmath::Vector3<float> scaleFactors(const zorvAcquisition& volume);
    static vmath::Vector3<float> scaleFactors(const ImgFormat& volume);

    // Records the pair, the reference scale factors and the three forms of
    // zorvControl's matrices in zorvControl, for the volume tabs' views.
    static void setSharedRegisterData(const zorvAcquisition& reference, const zorvAcquisition& floating);
};

#endif
