/*
 * Flags which bricks of a shared volume matter under its transfer function, keeps the flags in a
 * 3D texture and hands them to a ray-casting program. update() compares the manager's generations
 * with those of the last upload and rebuilds on a difference. bind() only reads the result, so
 * update() comes first and its return value belongs in bind()'s `valid`.
 */
#include "zorvBrickFlagsTexture.h"

#include <GL/glew.h>

#include "vmath.h"
#include "zorvEmptySpaceMap.h"
#include "zorvGLStateGuard.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvTexture.h"

zorvBrickFlagsTexture::zorvBrickFlagsTexture()
    : m_id(0), m_volumeGeneration(0), m_tableGeneration(0), m_threshold(-1.0f)
{
}

zorvBrickFlagsTexture::~zorvBrickFlagsTexture() = default;

bool zorvBrickFlagsTexture::update(unsigned short id, float threshold, int unit)
{
    const auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    const zorvEmptySpaceMap* bricks = manager->get3DTextureBricks(id, ZORV_RESOURCE_VOLUME);
    const std::vector<unsigned char>& table = manager->get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // The texture of an earlier update stays in place on this path, so only the false result tells
    // that it no longer applies.
    if (bricks == nullptr || !bricks->hasVolume() || table.empty()) {
        return false;
    }
    const unsigned int volumeGeneration = manager->get3DTextureGeneration(id, ZORV_RESOURCE_VOLUME);
    const unsigned int tableGeneration = manager->get1DTextureGeneration(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // A missing texture forces the first build, whatever the initial key values are.
    if (m_texture && id == m_id && volumeGeneration == m_volumeGeneration && tableGeneration == m_tableGeneration &&
        threshold == m_threshold) {
        return true;
    }
    // Four bytes make one table entry: 1024 bytes give 256 entries.
    const std::vector<unsigned char> flags = bricks->flags(table.data(), static_cast<int>(table.size() / 4), threshold);
    if (!m_texture) {
        m_texture = std::make_unique<zorvTexture>(GL_TEXTURE_3D);
    }
    zorvGLStateGuard state;
    state.bindTexture(unit, GL_TEXTURE_3D, m_texture->name());
    // Flag rows are packed bytes: at an alignment of 4, a row of 5 bricks would be read as 8.
    state.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    m_texture->setImage(GL_R8UI, {bricks->bricks(0), bricks->bricks(1), bricks->bricks(2)}, GL_RED_INTEGER,
                        GL_UNSIGNED_BYTE, flags.data());
    // Integer textures cannot be filtered linearly; with such a filter the texture would be
    // incomplete.
    m_texture->setSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    m_id = id;
    m_volumeGeneration = volumeGeneration;
    m_tableGeneration = tableGeneration;
    m_threshold = threshold;
    return true;
}

void zorvBrickFlagsTexture::bind(zorvGLStateGuard& state, zorvManagementShader& program, bool valid, int unit,
                                 const int dimensions[3]) const
{
    valid = valid && m_texture;
    program.setUniform("skip_empty_space", valid ? 1 : 0);
    state.bindTexture(unit, GL_TEXTURE_3D, valid ? m_texture->name() : 0);
    program.setUniform("brick_flags", unit);
    const float brick = static_cast<float>(zorvEmptySpaceMap::kBrick);
    // Brick edge as a fraction of each axis: an edge of 8 voxels on 256 would give 0.03125.
    program.setUniform("brick_size",
                       vmath::Vector3<float>(brick / dimensions[0], brick / dimensions[1], brick / dimensions[2]));
}
