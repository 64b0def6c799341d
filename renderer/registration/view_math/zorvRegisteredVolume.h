#ifndef ZORV_ZORVREGISTEREDVOLUME_H
#define ZORV_ZORVREGISTEREDVOLUME_H

#include <memory>

class zorvAcquisition;

// The floating volume of a co-registration resampled on the reference's
// grid, as the blended slice views show it: each reference voxel centre
// goes through the inverse matrix (reference voxel index to floating voxel
// index) into the floating volume, sampled trilinearly with the voxels
// outside it taken as zero, as a texture with a black border samples. The
// record carries the reference's dimensions, spacing, orientation and
// origin, and the floating volume's voxel format, slope and intercept, so
// that its true values are the floating volume's.
class zorvRegisteredVolume {
public:
    zorvRegisteredVolume() = delete;

    // `inverse` is the engine's inverse matrix, row by row. Throws
    // std::invalid_argument for a floating volume of other than one
    // sample of 8 or 16 bits, or without voxels.
    static std::unique_ptr<zorvAcquisition> resample(const zorvAcquisition& reference, const zorvAcquisition& floating,
                                                     const double inverse[4][4]);
};

#endif
