/*
 * Keeps one table of 1D and one of 3D textures, keyed by volume id and resource type, and splits
 * each update into a recording and an upload. The set methods go through record(), which stores
 * the data as pending and raises the generation without calling GL. The methods that return a
 * texture name go through fetch(), which uploads pending data and clears it. The generation moves
 * on at the recording, whereas the host copies from get1DTextureTable and get3DTextureBricks
 * change at the upload, so ask for the texture name before reading them.
 */
#include "zorvOpenGLSharedTextureManager.h"

#include "zorvGLStateGuard.h"

#include <algorithm>

namespace {

// The result points into the vector and is valid until an element is added; for a const table it
// is a pointer to const.
template <typename Table>
auto findElement(Table& table, short id, zorvResourceType resource) -> decltype(&table.front())
{
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& element) {
        return element.id == id && element.resource == resource;
    });
    return found == table.end() ? nullptr : &*found;
}

template <typename Element>
unsigned int generationOf(const std::vector<Element>& table, unsigned short id, zorvResourceType resource)
{
    // Ids from 32768 up turn negative in the cast and find nothing, since the set methods refuse
    // negative ids.
    const Element* element = findElement(table, static_cast<short>(id), resource);
    return element == nullptr ? 0 : element->generation;
}

template <typename Element, typename Pending>
void record(std::vector<Element>& table, GLenum target, short id, zorvResourceType resource,
            std::unique_ptr<Pending> pending)
{
    if (Element* element = findElement(table, id, resource)) {
        // Data still waiting is dropped here without an upload, so two recordings before a request
        // lead to one upload and a generation raised by 2.
        element->pending = std::move(pending);
        ++element->generation;
        return;
    }
    table.push_back(Element{resource, id, zorvTexture(target, 0), std::move(pending), 1, {}});
}

// A later upload re-specifies the name the element got first.
const zorvTexture& named(zorvTexture& texture)
{
    if (texture.name() == 0) {
        texture = zorvTexture(texture.target());
    }
    return texture;
}

std::vector<unsigned char> rgbaCopy(const zorvOpenGLSharedTextureManager::zorv1DPendingData& data)
{
    const auto* bytes = static_cast<const unsigned char*>(data.data);
    if (bytes == nullptr || data.width <= 0 || data.type != GL_UNSIGNED_BYTE) {
        return {};
    }
    const auto entries = static_cast<std::size_t>(data.width);
    if (data.format == GL_RGBA) {
        return std::vector<unsigned char>(bytes, bytes + 4 * entries);
    }
    if (data.format != GL_RED) {
        return {};
    }
    std::vector<unsigned char> rgba(4 * entries, 0);
    for (std::size_t i = 0; i < entries; ++i) {
        rgba[4 * i] = bytes[i];
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

std::unique_ptr<zorvEmptySpaceMap> bricksOf(const zorvOpenGLSharedTextureManager::zorv3DPendingData& data)
{
    // Only single-channel 16-bit voxels with positive sizes get brick ranges; for others the null
    // also replaces the ranges of an earlier upload.
    if (!data.data || data.format != GL_RED || data.type != GL_UNSIGNED_SHORT || data.width <= 0 || data.height <= 0 ||
        data.depth <= 0) {
        return nullptr;
    }
    auto bricks = std::make_unique<zorvEmptySpaceMap>();
    bricks->setVolume(data.data.get(), data.width, data.height, data.depth);
    return bricks;
}

void upload(zorvOpenGLSharedTextureManager::zorv1DTextureElem& element)
{
    // data refers into element.pending, so the reset has to come last.
    const auto& data = *element.pending;
    element.rgba = rgbaCopy(data);
    zorvGLStateGuard state;
    state.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    named(element.texture).setImage(data.internalFormat, {data.width, 1, 1}, data.format, data.type, data.data);
    element.texture.setSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    element.texture.unbind();
    element.pending.reset();
}

// The unsized GL_RED lets a driver keep 16-bit voxels in 8 bits, which would
// lose the equalised precision the noise threshold is compared against.
GLint volumeInternalFormat(GLint internalFormat, GLenum type)
{
    return internalFormat == GL_RED && type == GL_UNSIGNED_SHORT ? GL_R16 : internalFormat;
}

void upload(zorvOpenGLSharedTextureManager::zorv3DTextureElem& element)
{
    const auto& data = *element.pending;
    element.bricks = bricksOf(data);
    zorvGLStateGuard state;
    // Rows are packed without padding. With GL's default alignment of 4, a row of five 16-bit
    // voxels (10 bytes) would be read as 12 and the following rows would shift.
    state.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    named(element.texture)
        .setImage(volumeInternalFormat(data.internalFormat, data.type), {data.width, data.height, data.depth},
                  data.format, data.type, data.data.get());
    // Samples beyond the volume blend into the border colour instead of repeating the outermost
    // voxels.
    element.texture.setSampling(GL_LINEAR, GL_CLAMP_TO_BORDER);
    element.texture.unbind();
    element.pending.reset();
}

// The first request after new data arrived uploads it in the caller's
// context; later requests only return the name.
template <typename Element>
GLuint fetch(std::vector<Element>& table, unsigned short id, zorvResourceType resource)
{
    Element* element = findElement(table, static_cast<short>(id), resource);
    if (element == nullptr) {
        return 0;
    }
    if (element->pending) {
        upload(*element);
    }
    return element->texture.name();
}

} // namespace

// The instance is never deleted, so its textures make no GL call at exit, when a context may no
// longer be current.
zorvOpenGLSharedTextureManager* zorvOpenGLSharedTextureManager::getInstance()
{
    // Lives until the program ends: the textures it names outlive every view.
    static zorvOpenGLSharedTextureManager* const instance = new zorvOpenGLSharedTextureManager();
    return instance;
}

void zorvOpenGLSharedTextureManager::set1DTextureData(short id, int internalFormat, int width, GLenum format,
                                                      GLenum type, void* data, zorvResourceType resource)
{
    if (id < 0) {
        return;
    }
    record(m_1DTextures, GL_TEXTURE_1D, id, resource,
           std::unique_ptr<zorv1DPendingData>(new zorv1DPendingData{internalFormat, width, format, type, data}));
}

void zorvOpenGLSharedTextureManager::set3DTextureData(short id, int internalFormat, int width, int height, int depth,
                                                      GLenum format, GLenum type, void* data, zorvResourceType resource)
{
    // Ownership is taken before the id is checked, so that the early return frees the array too.
    // The cast ignores type: the array must be one of unsigned short whatever type says.
    std::unique_ptr<unsigned short[]> voxels(static_cast<unsigned short*>(data));
    if (id < 0) {
        return;
    }
    record(m_3DTextures, GL_TEXTURE_3D, id, resource,
           std::unique_ptr<zorv3DPendingData>(
               new zorv3DPendingData{internalFormat, width, height, depth, format, type, std::move(voxels)}));
}

GLuint zorvOpenGLSharedTextureManager::get1DTexture(unsigned short id, zorvResourceType resource)
{
    return fetch(m_1DTextures, id, resource);
}

GLuint zorvOpenGLSharedTextureManager::get3DTexture(unsigned short id, zorvResourceType resource)
{
    return fetch(m_3DTextures, id, resource);
}

unsigned int zorvOpenGLSharedTextureManager::get1DTextureGeneration(unsigned short id, zorvResourceType resource) const
{
    return generationOf(m_1DTextures, id, resource);
}

unsigned int zorvOpenGLSharedTextureManager::get3DTextureGeneration(unsigned short id, zorvResourceType resource) const
{
    return generationOf(m_3DTextures, id, resource);
}

const std::vector<unsigned char>& zorvOpenGLSharedTextureManager::get1DTextureTable(unsigned short id,
                                                                                    zorvResourceType resource) const
{
    static const std::vector<unsigned char> none;
    const zorv1DTextureElem* element = findElement(m_1DTextures, static_cast<short>(id), resource);
    // The reference points into an element of the table, so it must not be held across a
    // set1DTextureData call, which may move the elements.
    return element == nullptr ? none : element->rgba;
}

const zorvEmptySpaceMap* zorvOpenGLSharedTextureManager::get3DTextureBricks(unsigned short id,
                                                                            zorvResourceType resource) const
{
    const zorv3DTextureElem* element = findElement(m_3DTextures, static_cast<short>(id), resource);
    // The pointer survives growth of the table, but the next upload for this volume replaces the
    // ranges and deletes the old ones.
    return element == nullptr ? nullptr : element->bricks.get();
}
