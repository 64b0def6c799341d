#ifndef ZORV_VOXEL_FORMAT_H
#define ZORV_VOXEL_FORMAT_H

#include <cstdint>

// What a voxel of a volume holds: its samples, how many bits of them hold
// its value, and the rescale that makes that value its true one (slope x
// voxel + intercept). The volume record and the volumes the registration
// engine is given share it.
struct zorvVoxelFormat {
    std::uint16_t samplesPerPixel;
    std::uint16_t bitsAllocated;
    std::uint16_t bitsStored;
    std::uint16_t highBit;
    float rescaleSlope;
    float rescaleIntercept;
};

#endif
