#ifndef ZORV_VOLUME_SCALE_H
#define ZORV_VOLUME_SCALE_H

#include "zorvSampleConverter.h"

#include <cstddef>
#include <vector>

class zorvAcquisition;

// What the voxels of a volume hold, the same for every modality: the
// record's slope x voxel + intercept is a voxel's true value. Each part of
// a volume (a slice of a series, a frame of a multi-frame file) gives its
// own rescale to the values the sample converter copied out of it:
// - parts of one rescale keep those values, moved as one into the voxels'
//   unsigned range where some lie outside it;
// - parts whose slopes are whole multiples of the smallest and whose
//   intercepts lie whole steps of it from the first one's hold their true
//   values exactly, counted in steps of the smallest slope;
// - any other 16-bit volume has its true values spread over the whole
//   16-bit range, as precisely as 65536 levels hold them.
// An 8-bit volume whose parts fit no such exact scale within 256 voxels,
// and one whose true values single precision cannot hold, has no scale.
class zorvVolumeScale {
public:
    struct Part {
        zorvSampleConverter::Rescale rescale;
        // The values copied; empty for a part without voxels.
        zorvSampleConverter::Range values;
    };

    zorvVolumeScale(const std::vector<Part>& parts, unsigned bytesPerVoxel);

    bool usable() const { return isUsable; }
    // Whether the voxels are the values copied, every part as it is.
    bool keepsValues() const;
    const zorvSampleConverter::Mapping& mappingOf(std::size_t part) const { return mappings[part]; }
    float slope() const { return recordSlope; }
    float intercept() const { return recordIntercept; }
    zorvSampleConverter::Range voxels() const { return voxelRange; }
    // The record's slope, intercept and value range set to the scale's.
    void setOn(zorvAcquisition& record) const;

private:
    bool scaleExactly(const std::vector<Part>& parts, std::int64_t top);
    bool scaleFitted(const std::vector<Part>& parts, std::int64_t top);

    std::vector<zorvSampleConverter::Mapping> mappings;
    bool isUsable = false;
    float recordSlope = 1;
    float recordIntercept = 0;
    zorvSampleConverter::Range voxelRange;
};

#endif
