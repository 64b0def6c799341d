/*
 * Builds synthetic volumes and colour tables for the 3D renderer tests and hands them to the
 * shared texture manager. A density function is sampled into 16-bit voxels that also fill an
 * acquisition record, and a list of colours becomes RGBA bytes. Both reach the manager under a
 * volume id, so the two belong together when recorded under the same one. bandDensity() and
 * TransferFunction::bands() divide [0, 1] in the same way, which lets a test pick a density and
 * know its colour.
 */
#include "Render3DTestVolumes.h"

#include "zorvOpenGLSharedTextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvtest {

SyntheticVolume::SyntheticVolume(int nx, int ny, int nz, const DensityField& density, vmath::Vector3<double> spacing)
    : m_record(std::make_unique<zorvAcquisition>())
    , m_voxels(static_cast<std::size_t>(nx) * ny * nz)
    , m_equalization(65535)
{
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                // Adding 0.5 samples the voxel's centre: with nx = 4, x = 1 is sampled at 0.375.
                // The result is clamped before scaling, so the 16-bit cast cannot wrap.
                const float d = density((x + 0.5f) / nx, (y + 0.5f) / ny, (z + 0.5f) / nz);
                m_voxels[(static_cast<std::size_t>(z) * ny + y) * nx + x] =
                    static_cast<unsigned short>(std::lround(std::clamp(d, 0.0f, 1.0f) * 65535.0f));
            }
        }
    }
    for (std::size_t v = 0; v < m_equalization.size(); ++v) {
        m_equalization[v] = static_cast<unsigned short>(v);
    }
    const int dims[3] = {nx, ny, nz};
    for (unsigned short axis = 0; axis < 3; ++axis) {
        m_record->setDimensions(axis, static_cast<unsigned short>(dims[axis]));
        m_record->setPixelSpacing(axis, spacing[axis]);
    }
    m_record->setBitsAllocated(16);
    m_record->setBitsStored(16);
    m_record->setUmax(65534);
    auto* bytes = new char[m_voxels.size() * 2];
    std::memcpy(bytes, m_voxels.data(), m_voxels.size() * 2);
    m_record->setImageBuffer(bytes);
    m_record->setImageBufferLength(static_cast<std::uint32_t>(m_voxels.size() * 2));
    m_record->equalizationMap = m_equalization.data();
    // 65535 is the largest size this 16-bit field can hold; one entry more would wrap to 0. The
    // record points into m_equalization, so that vector must not be resized afterwards.
    m_record->equalizationMapSize = static_cast<std::uint16_t>(m_equalization.size());
    m_record->type = MRI_T1_T2_ACQUISITION;
}

void SyntheticVolume::recordTexture() const
{
    auto* copy = new unsigned short[m_voxels.size()];
    std::copy(m_voxels.begin(), m_voxels.end(), copy);
    zorvOpenGLSharedTextureManager::getInstance()->set3DTextureData(
        m_record->id, GL_R16, m_record->getDimensions(0), m_record->getDimensions(1), m_record->getDimensions(2),
        GL_RED, GL_UNSIGNED_SHORT, copy, ZORV_RESOURCE_VOLUME);
}

TransferFunction::TransferFunction(const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        for (float channel : entry) {
            m_bytes.push_back(static_cast<unsigned char>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f)));
        }
    }
}

TransferFunction TransferFunction::bands(const std::vector<Entry>& bands)
{
    std::vector<Entry> entries(256);
    // Integer division spreads the bands evenly: with 3 bands, entry 85 gives 255 / 256 = 0 and
    // entry 86 gives 258 / 256 = 1. The list must hold at least one band.
    for (int i = 0; i < 256; ++i) {
        entries[i] = bands[static_cast<std::size_t>(i) * bands.size() / 256];
    }
    return TransferFunction(entries);
}

void TransferFunction::record(short id)
{
    zorvOpenGLSharedTextureManager::getInstance()->set1DTextureData(id, GL_RGBA, static_cast<int>(m_bytes.size() / 4),
                                                                    GL_RGBA, GL_UNSIGNED_BYTE, m_bytes.data(),
                                                                    ZORV_RESOURCE_TRANSFER_FUNCTION);
}

float bandDensity(int band, int count)
{
    return (band + 0.5f) / count;
}

std::array<int, 4> pixelAt(const std::vector<unsigned char>& image, int width, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

} // namespace zorvtest
