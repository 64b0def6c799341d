#ifndef ZORV_ZORVVOLUMETEXTURE_H
#define ZORV_ZORVVOLUMETEXTURE_H

#include <cstdint>
#include <memory>

class zorvAcquisition;

// The voxels of a volume as its 3D texture holds them: each voxel replaced
// by its equalisation table entry and spread over the full 16-bit range, so
// that a texture value v / 65535 equals the entry divided by 2^bits - 1, the
// normalisation of the noise threshold.
class zorvVolumeTexture {
public:
    // A new array of columns x rows x slices values, x fastest. Voxels past
    // the table use its last entry; voxels past the record's buffer are 0.
    static std::unique_ptr<unsigned short[]> equalizedVoxels(const zorvAcquisition& volume, const std::uint16_t* table,
                                                             unsigned int tableSize);
};

#endif
