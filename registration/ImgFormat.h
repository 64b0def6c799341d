#ifndef ZORV_REGISTRATION_IMGFORMAT_H
#define ZORV_REGISTRATION_IMGFORMAT_H

#include "zorvVolumeGeometry.h"
#include "zorvVoxelFormat.h"

#include <cstdint>

// One volume handed to the registration engine; the caller fills every field
// (the engine does not read the origin). Both voxel buffers hold the voxels x
// fastest, then y, then z: one unsigned byte each for 8 bits allocated, one
// unsigned 16-bit value for 16.
struct ImgFormat : zorvVolumeGeometry, zorvVoxelFormat {
    // Byte length of the voxel buffer, and so of the working buffer.
    std::uint32_t imageBufferLength;
    // The volume record's own voxels: borrowed, never written or released.
    unsigned char* imageBuffer;
    // An array-allocated copy of the voxels with the background set to 0; the
    // engine reads the volume from it and the registration releases it.
    unsigned char* workingBuffer;
    std::int32_t umin;
    std::int32_t umax;
};

#endif
