/*
 * Turns a pair of voxel-index matrices into the transforms the views use, by wrapping each in
 * scales and translations between coordinate systems. The stored values are transposed before they
 * enter a product. setSharedRegisterData reads the forward matrix and its inverse from
 * zorvControl, so both must be stored there before the call, and again before a later call if the
 * registration changes.
 */
#include "zorvCoregistrationForms.h"

#include "zorvAcquisition.h"
#include "zorvControl.h"

#include <algorithm>

namespace {

using Matrix = vmath::Matrix4<float>;

float extent(const zorvAcquisition& volume, unsigned short axis)
{
    return static_cast<float>(volume.getDimensions(axis) * volume.getPixelSpacing(axis));
}

float largestExtent(const zorvAcquisition& volume)
{
    return std::max({extent(volume, 0), extent(volume, 1), extent(volume, 2)});
}

vmath::Vector3<float> extentsOverLargest(const vmath::Vector3<float>& e)
{
    // The longest axis becomes 1: extents of 200, 200 and 100 give 1, 1 and 0.5. At least one
    // extent must be positive, as the largest is the divisor.
    const float largest = std::max({e.x, e.y, e.z});
    return vmath::Vector3<float>(e.x / largest, e.y / largest, e.z / largest);
}

Matrix dimensionsScale(const zorvAcquisition& volume)
{
    return Matrix::createScale(volume.getDimensions(0), volume.getDimensions(1), volume.getDimensions(2));
}

} // namespace

Matrix zorvCoregistrationForms::storedFromEngine(const double rows[4][4])
{
    Matrix stored;
    for (int k = 0; k < 16; ++k) {
        // Element 7 takes rows[1][3], which vmath sees as column 1, row 3.
        stored.data[k] = static_cast<float>(rows[k / 4][k % 4]);
    }
    return stored;
}

Matrix zorvCoregistrationForms::mathematical(const Matrix& stored)
{
    return stored.transpose();
}

vmath::Vector3<float> zorvCoregistrationForms::scaleFactors(const zorvAcquisition& volume)
{
    return extentsOverLargest({extent(volume, 0), extent(volume, 1), extent(volume, 2)});
}

vmath::Vector3<float> zorvCoregistrationForms::scaleFactors(const ImgFormat& volume)
{
    float extents[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The same formula as extent above, so the two must change together.
        extents[axis] = static_cast<float>(volume.dimensions[axis] * volume.pixelSpacing[axis]);
    }
    return extentsOverLargest({extents[0], extents[1], extents[2]});
}

Matrix zorvCoregistrationForms::form3D(const Matrix& storedForward, const zorvAcquisition& reference,
                                       const zorvAcquisition& floating)
{
    // Read from the right: floating cube to floating texture coordinates,
    // to floating voxel indices, through the forward matrix to reference
    // voxel indices, to the reference extent normalised by its largest axis,
    // centred and doubled into reference model coordinates.
    const double largest = largestExtent(reference);
    // Takes a voxel index straight to its share of the largest extent: with a spacing of 2 and a
    // largest extent of 400, index 50 lands at 0.25.
    const Matrix spacing = Matrix::createScale(static_cast<float>(reference.getPixelSpacing(0) / largest),
                                               static_cast<float>(reference.getPixelSpacing(1) / largest),
                                               static_cast<float>(reference.getPixelSpacing(2) / largest));
    const vmath::Vector3<float> s = scaleFactors(reference);
    const Matrix half = Matrix::createScale(0.5f, 0.5f, 0.5f);
    // Applied after the halving: -1 becomes -0.5, then 0, and 1 becomes 0.5, then 1. The other
    // order would give different values.
    const Matrix toTexture = Matrix::createTranslation(0.5f, 0.5f, 0.5f);
    // Moves the middle of the volume to the origin. For 100 voxels of spacing 2 and a largest
    // extent of 400, s.x is 0.5: index 50 goes from 0.25 to 0, and index 100 from 0.5 to 0.25,
    // doubled to 0.5, which is s.x again.
    const Matrix centre = Matrix::createTranslation(-0.5f * s.x, -0.5f * s.y, -0.5f * s.z);
    const Matrix twice = Matrix::createScale(2.0f, 2.0f, 2.0f);
    return twice * centre * spacing * mathematical(storedForward) * dimensionsScale(floating) * toTexture * half;
}

Matrix zorvCoregistrationForms::form2D(const Matrix& storedInverse, const zorvAcquisition& reference,
                                       const zorvAcquisition& floating)
{
    // Undoes the floating volume's dimension scale, so no dimension may be zero. With an identity
    // registration, 256 reference and 128 floating voxels, texture coordinate 0.25 becomes voxel
    // 64 and then 0.5.
    const Matrix floatingToTexture = Matrix::createScale(
        1.0f / floating.getDimensions(0), 1.0f / floating.getDimensions(1), 1.0f / floating.getDimensions(2));
    return floatingToTexture * mathematical(storedInverse) * dimensionsScale(reference);
}

void zorvCoregistrationForms::setSharedRegisterData(const zorvAcquisition& reference, const zorvAcquisition& floating)
{
    // This state is shared and holds one pair at a time; a further call replaces it.
    zorvControl::m_ref_volume_id = reference.id;
    zorvControl::m_float_volume_id = floating.id;
    const vmath::Vector3<float> s = scaleFactors(reference);
    zorvControl::m_reg_ref_scale[0] = s.x;
    zorvControl::m_reg_ref_scale[1] = s.y;
    zorvControl::m_reg_ref_scale[2] = s.z;
    zorvControl::m_new_registrationMatrix3D = form3D(zorvControl::m_registration_matrix, reference, floating);
    // Inverted from the form just built, not composed from the stored inverse, so this line must
    // follow the one above. The 2D form does use the stored inverse.
    zorvControl::m_new_inv_registrationMatrix3D = zorvControl::m_new_registrationMatrix3D.inverse();
    zorvControl::m_new_registrationMatrix2D = form2D(zorvControl::m_registration_matrix_inv, reference, floating);
}
