#ifndef ZORV_REGISTRATION_IMGFORMAT_H
#define ZORV_REGISTRATION_IMGFORMAT_H

#include <cstdint>

// One volume handed to the registration engine; the caller fills every field.
// Both voxel buffers hold the voxels x fastest, then y, then z: one unsigned
// byte each for 8 bits allocated, one unsigned 16-bit value for 16.
struct ImgFormat {
    std::uint16_t dimensions[3];
    // Millimetres along x, y and z.
    double pixelSpacing[3];
    // Patient-space position of the first voxel; the engine does not read it.
    double origin[3];
    // Row 0: direction of the image x axis, row 1: of the y axis, row 2: the
    // slice normal; unit vectors in patient coordinates, [row][column].
    double dirCos[3][3];
    std::uint16_t samplesPerPixel;
    std::uint16_t bitsAllocated;
    std::uint16_t bitsStored;
    std::uint16_t highBit;
    float rescaleSlope;
    float rescaleIntercept;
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
