#ifndef ZORV_RENDER3DTESTVOLUMES_H
#define ZORV_RENDER3DTESTVOLUMES_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvAcquisition.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zorvtest {

// Density in [0, 1] at a voxel centre given in texture coordinates.
using DensityField = std::function<float(float x, float y, float z)>;

// A 16-bit volume whose equalisation table is the identity, so that a voxel
// value v is both its texture value v / 65535 and the threshold that hides
// everything below it.
class SyntheticVolume {
public:
    SyntheticVolume(int nx, int ny, int nz, const DensityField& density, vmath::Vector3<double> spacing = {1, 1, 1});

    zorvAcquisition* record() { return m_record.get(); }
    short id() const { return m_record->id; }
    // Records the voxels with the shared texture manager, as the view model
    // does.
    void recordTexture() const;

private:
    std::unique_ptr<zorvAcquisition> m_record;
    std::vector<unsigned short> m_voxels;
    std::vector<unsigned short> m_equalization;
};

// A transfer function of 256 RGBA entries recorded for a volume id. It owns
// the bytes the texture manager borrows until its next upload.
class TransferFunction {
public:
    using Entry = std::array<float, 4>;
    explicit TransferFunction(const std::vector<Entry>& entries);
    // Entry i of `bands` covers densities [i / n, (i + 1) / n).
    static TransferFunction bands(const std::vector<Entry>& bands);
    void record(short id);

private:
    std::vector<unsigned char> m_bytes;
};

// The density at the middle of band `band` of `count` equal bands.
float bandDensity(int band, int count);

// RGBA of a read-back image (rows bottom first) at column x, row y from the
// bottom.
std::array<int, 4> pixelAt(const std::vector<unsigned char>& image, int width, int x, int y);

} // namespace zorvtest

#endif
