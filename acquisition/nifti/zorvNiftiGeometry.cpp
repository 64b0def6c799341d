/*
 * Converts between the 4 x 4 matrix of a NIfTI file and the spacing, origin and direction cosines
 * of a record. On the way in, each of the first three columns is split into a length and a unit
 * direction, the directions are held against each other, and the origin comes last; on the way out
 * the same parts are multiplied together again. A refusal is a clause without the file's name,
 * which the caller puts before it.
 */
#include "zorvNiftiGeometry.h"

#include "zorvAcquisition.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// How far from a right angle two axes may lie (as the cosine of their
// angle): the single precision a header's sform is stored in, with room
// for the rounding of a converter's matrix.
constexpr double SHEAR = 1e-4;

// RAS to LPS and back: the same sign change.
constexpr double FLIP[3] = {-1, -1, 1};

const char* const AXES[3] = {"i", "j", "k"};

} // namespace

void zorvNiftiGeometry::setOn(zorvAcquisition& record, const Affine& affine)
{
    double axes[3][3];
    for (int j = 0; j < 3; ++j) {
        double length = 0;
        for (int r = 0; r < 3; ++r)
            length += affine.m[r][j] * affine.m[r][j];
        length = std::sqrt(length);
        if (!std::isfinite(length) || length == 0)
            throw std::runtime_error(std::string("its voxel axis ") + AXES[j] + " has " +
                                     (length == 0 ? "a size of zero" : "no size that is a number") +
                                     " in its orientation matrix");
        // The division is sound only because a zero or non-finite length has thrown above. A
        // column (-2, 0, 0) has length 2 and becomes the LPS direction (1, 0, 0).
        for (int r = 0; r < 3; ++r)
            axes[j][r] = FLIP[r] * affine.m[r][j] / length;
        record.setPixelSpacing(static_cast<unsigned short>(j), length);
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            // Both axes have unit length, so their dot product is the cosine itself, 0 at a right
            // angle. The limit lets through about 0.006 degrees.
            const double cosine = axes[a][0] * axes[b][0] + axes[a][1] * axes[b][1] + axes[a][2] * axes[b][2];
            if (std::fabs(cosine) > SHEAR)
                throw std::runtime_error(
                    std::string("its orientation matrix shears the volume: the voxel axes ") + AXES[a] + " and " +
                    AXES[b] + " lie at " +
                    std::to_string(std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) * 180 / M_PI) +
                    " degrees, and the viewer shows voxels on right angles only");
        }
    for (int r = 0; r < 3; ++r) {
        if (!std::isfinite(affine.m[r][3]))
            throw std::runtime_error("its orientation matrix places the first voxel at no number");
        // The position takes the same flip as the axes: (90, -126, -72) in RAS becomes (-90, 126,
        // -72).
        record.setOrigin(static_cast<unsigned short>(r), FLIP[r] * affine.m[r][3]);
        for (int j = 0; j < 3; ++j)
            record.setDirCos(static_cast<unsigned short>(j), static_cast<unsigned short>(r), axes[j][r]);
    }
}

zorvNiftiGeometry::Affine zorvNiftiGeometry::of(const zorvAcquisition& record)
{
    Affine affine{};
    for (int r = 0; r < 3; ++r) {
        // Direction times spacing gives back the column that setOn took apart.
        for (int j = 0; j < 3; ++j)
            affine.m[r][j] = FLIP[r] *
                             record.getDirCos(static_cast<unsigned short>(j), static_cast<unsigned short>(r)) *
                             record.getPixelSpacing(static_cast<unsigned short>(j));
        affine.m[r][3] = FLIP[r] * record.getOrigin(static_cast<unsigned short>(r));
    }
    affine.m[3][3] = 1;
    return affine;
}
