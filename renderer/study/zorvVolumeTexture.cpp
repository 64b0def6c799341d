/*
 * Builds the texels of a volume by sending each stored voxel through the equalisation table and
 * stretching the entry to 16 bits. The helpers hide the voxel width, so the main loop works on
 * plain indices. A missing buffer or an empty table gives an array of zeros instead of a failure.
 */
#include "zorvVolumeTexture.h"

#include "zorvAcquisition.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t voxelCount(const zorvAcquisition& volume)
{
    return static_cast<std::size_t>(volume.getDimensions(0)) * volume.getDimensions(1) * volume.getDimensions(2);
}

unsigned int voxelAt(const zorvAcquisition& volume, std::size_t index)
{
    const char* buffer = volume.getImageBuffer();
    if (volume.getBitsAllocated() <= 8) {
        return static_cast<unsigned char>(buffer[index]);
    }
    std::uint16_t value = 0;
    // Copied rather than read through a cast pointer, because a char buffer need not be aligned
    // for 16-bit values.
    std::memcpy(&value, buffer + 2 * index, sizeof value);
    return value;
}

} // namespace

std::unique_ptr<unsigned short[]> zorvVolumeTexture::equalizedVoxels(const zorvAcquisition& volume,
                                                                     const std::uint16_t* table, unsigned int tableSize)
{
    const std::size_t count = voxelCount(volume);
    auto voxels = std::make_unique<unsigned short[]>(count);
    if (!volume.getImageBuffer() || !table || tableSize == 0) {
        return voxels;
    }
    const unsigned int bytesPerVoxel = volume.getBitsAllocated() <= 8 ? 1 : 2;
    // The division counts whole voxels: an odd last byte of a 16-bit buffer is ignored.
    const std::size_t stored = std::min<std::size_t>(count, volume.getImageBufferLength() / bytesPerVoxel);
    // An 8-bit table reaches 255 at most: 255 x 257 = 65535.
    const unsigned int spread = bytesPerVoxel == 1 ? 257 : 1;
    for (std::size_t i = 0; i < stored; ++i) {
        const unsigned int entry = std::min(voxelAt(volume, i), tableSize - 1);
        voxels[i] = static_cast<unsigned short>(std::min(65535u, table[entry] * spread));
    }
    return voxels;
}
