/*
 * Builds a test volume in which a rendered colour tells which voxel it came from. Each voxel gets
 * a density that selects its own entry in a colour table, and that entry encodes x, y and z in
 * red, green and blue. The constructor fills the table, upload sends densities and table to OpenGL
 * under the acquisition's id, and decode turns a pixel read back into voxel indices.
 */
#include "PositionVolume.h"

#include "zorvOpenGLSharedTextureManager.h"
#include "zorvTexture.h"

#include <algorithm>

namespace zorvtest {

namespace {

constexpr int kEntries = 4096;
// Neighbouring voxels differ by this much in a channel, so a blended colour mostly falls between
// the steps and is rejected by decode.
constexpr int kStep = 20;

// Entry k of the table is sampled at density (16 k + 8) / 65535, the middle
// of its texel.
unsigned short densityOf(int entry)
{
    // Entry 4095 gives 65528, the highest density that still fits in 16 bits.
    return static_cast<unsigned short>(16 * entry + 8);
}

} // namespace

// The voxel count must not exceed kEntries, as each voxel owns one entry. The colour base plus
// kStep times the last index of an axis must stay within 255, or the channel wraps: with a base of
// 10, an axis can have 13 voxels.
PositionVolume::PositionVolume(std::array<int, 3> dimensions, std::array<double, 3> spacing, int colourBase)
    : m_acquisition(std::make_unique<zorvAcquisition>())
    , m_dimensions(dimensions)
    , m_spacing(spacing)
    , m_colourBase(colourBase)
    , m_table(new unsigned char[kEntries * 4]())
{
    for (unsigned short axis = 0; axis < 3; ++axis) {
        m_acquisition->setDimensions(axis, static_cast<unsigned short>(dimensions[axis]));
        m_acquisition->setPixelSpacing(axis, spacing[axis]);
    }
    m_acquisition->setBitsAllocated(16);
    m_acquisition->setSamplesPerPixel(1);
    for (int z = 0; z < dimensions[2]; ++z) {
        for (int y = 0; y < dimensions[1]; ++y) {
            for (int x = 0; x < dimensions[0]; ++x) {
                const int entry = x + dimensions[0] * (y + dimensions[1] * z);
                const auto rgb = colour(x, y, z);
                std::copy(rgb.begin(), rgb.end(), &m_table[entry * 4]);
            }
        }
    }
    // Unused entries are made opaque too and stay black.
    for (int entry = 0; entry < kEntries; ++entry) {
        m_table[entry * 4 + 3] = 255;
    }
}

// Scales each physical extent by the largest, so the longest axis becomes 1: extents of 10, 5 and
// 10 give 1, 0.5 and 1.
std::array<float, 3> PositionVolume::scaleFactors() const
{
    std::array<float, 3> extents{};
    for (int axis = 0; axis < 3; ++axis) {
        extents[axis] = static_cast<float>(m_dimensions[axis] * m_spacing[axis]);
    }
    const float largest = std::max({extents[0], extents[1], extents[2]});
    for (float& extent : extents) {
        extent /= largest;
    }
    return extents;
}

void PositionVolume::upload()
{
    const int count = m_dimensions[0] * m_dimensions[1] * m_dimensions[2];
    auto* voxels = new unsigned short[count];
    for (int entry = 0; entry < count; ++entry) {
        // Uses the same x-fastest numbering as the constructor, which ties each voxel to its
        // colour.
        voxels[entry] = densityOf(entry);
    }
    zorvOpenGLSharedTextureManager* textures = zorvOpenGLSharedTextureManager::getInstance();
    const short id = m_acquisition->id;
    textures->set3DTextureData(id, GL_R16, m_dimensions[0], m_dimensions[1], m_dimensions[2], GL_RED, GL_UNSIGNED_SHORT,
                               voxels, ZORV_RESOURCE_VOLUME);
    textures->set1DTextureData(id, GL_RGBA8, kEntries, GL_RGBA, GL_UNSIGNED_BYTE, m_table.get(),
                               ZORV_RESOURCE_TRANSFER_FUNCTION);
    // Nearest filtering on both textures is essential: interpolating densities would select the
    // entries of unrelated voxels, and interpolating the table would mix colours.
    zorvTexture::setFilter(GL_TEXTURE_3D, textures->get3DTexture(static_cast<unsigned short>(id), ZORV_RESOURCE_VOLUME),
                           GL_NEAREST);
    zorvTexture::setFilter(GL_TEXTURE_1D,
                           textures->get1DTexture(static_cast<unsigned short>(id), ZORV_RESOURCE_TRANSFER_FUNCTION),
                           GL_NEAREST);
}

std::array<unsigned char, 3> PositionVolume::colour(int x, int y, int z) const
{
    return {static_cast<unsigned char>(m_colourBase + kStep * x), static_cast<unsigned char>(m_colourBase + kStep * y),
            static_cast<unsigned char>(m_colourBase + kStep * z)};
}

// With a base of 30, a channel of 70 gives index 2, while 75 is off the steps and fails. Alpha is
// ignored, and on failure the voxel may already be partly written.
bool PositionVolume::decode(const unsigned char* rgba, std::array<int, 3>& voxel) const
{
    for (int axis = 0; axis < 3; ++axis) {
        const int offset = rgba[axis] - m_colourBase;
        if (offset < 0 || offset % kStep != 0 || offset / kStep >= m_dimensions[axis]) {
            return false;
        }
        voxel[axis] = offset / kStep;
    }
    return true;
}

} // namespace zorvtest
