#ifndef ZORV_ZORVOPENGLSHAREDTEXTUREMANAGER_H
#define ZORV_ZORVOPENGLSHAREDTEXTUREMANAGER_H

#include <GL/glew.h>

#include "zorvEmptySpaceMap.h"
#include "zorvTexture.h"

#include <memory>
#include <vector>

// Which texture of a volume an entry of the shared texture table is.
enum zorvResourceType {
    ZORV_RESOURCE_VOLUME = 0,           // the 3D texture of the equalised voxels
    ZORV_RESOURCE_TRANSFER_FUNCTION = 1 // the 1D transfer-function texture
};

// The table of textures shared by every view. The model records data for a
// volume id without any GL call; the first renderer that asks for the
// texture afterwards uploads it in its own current context, which shares its
// objects with every other view context, and gets the texture name. A later
// recording re-specifies the same texture name on the next request, so
// renderers may keep the name they got.
//
// Only the GUI thread records and asks.
class zorvOpenGLSharedTextureManager {
public:
    struct zorv1DPendingData {
        int internalFormat;
        int width;
        GLenum format;
        GLenum type;
        const void* data; // borrowed from the zorvTFBuffer that was recorded
    };

    struct zorv3DPendingData {
        int internalFormat;
        int width;
        int height;
        int depth;
        GLenum format;
        GLenum type;
        std::unique_ptr<unsigned short[]> data; // owned until uploaded
    };

    struct zorv1DTextureElem {
        zorvResourceType resource;
        short id;
        zorvTexture texture; // holds no name until the first upload
        std::unique_ptr<zorv1DPendingData> pending;
        unsigned int generation;         // recordings so far
        std::vector<unsigned char> rgba; // the uploaded table as the texture reads, 4 bytes an entry
    };

    struct zorv3DTextureElem {
        zorvResourceType resource;
        short id;
        zorvTexture texture; // holds no name until the first upload
        std::unique_ptr<zorv3DPendingData> pending;
        unsigned int generation;                   // recordings so far
        std::unique_ptr<zorvEmptySpaceMap> bricks; // value ranges of the uploaded voxels
    };

    static zorvOpenGLSharedTextureManager* getInstance();

    // Records a 1D table. The bytes stay the caller's and must live until the
    // next request for this texture. A negative id is ignored.
    void set1DTextureData(short id, int internalFormat, int width, GLenum format, GLenum type, void* data,
                          zorvResourceType resource);

    // Records a 3D volume. The manager takes `data`, an array of unsigned
    // 16-bit values made with new[], and releases it once uploaded (or when
    // newer data replaces it first). 16-bit voxels are stored with the sized
    // internal format GL_R16 (asked for as such, or as the unsized GL_RED,
    // which would let a driver keep 8 bits).
    // A negative id is ignored (and the data released).
    void set3DTextureData(short id, int internalFormat, int width, int height, int depth, GLenum format, GLenum type,
                          void* data, zorvResourceType resource);

    // The texture name of this volume and kind, 0 when nothing was recorded.
    // Data recorded since the last request is uploaded first, in the
    // caller's current context.
    GLuint get1DTexture(unsigned short id, zorvResourceType resource);
    GLuint get3DTexture(unsigned short id, zorvResourceType resource);

    // How many times data was recorded for this texture (0 when never), so
    // that a renderer keeping something derived from the data can tell that
    // it is stale without reading the texture back. No GL call.
    unsigned int get1DTextureGeneration(unsigned short id, zorvResourceType resource) const;
    unsigned int get3DTextureGeneration(unsigned short id, zorvResourceType resource) const;

    // What the GPU holds since the last upload, kept on the host so that
    // nothing needs to read a texture back: the 1D table as RGBA bytes (the
    // red-only grey ramp as (r, 0, 0, 255), as GL expands it; empty for other
    // layouts or before an upload), and the brick value ranges of 16-bit
    // volumes (null otherwise).
    const std::vector<unsigned char>& get1DTextureTable(unsigned short id, zorvResourceType resource) const;
    const zorvEmptySpaceMap* get3DTextureBricks(unsigned short id, zorvResourceType resource) const;

    zorvOpenGLSharedTextureManager(const zorvOpenGLSharedTextureManager&) = delete;
    zorvOpenGLSharedTextureManager& operator=(const zorvOpenGLSharedTextureManager&) = delete;

private:
    zorvOpenGLSharedTextureManager() = default;

    std::vector<zorv3DTextureElem> m_3DTextures;
    std::vector<zorv1DTextureElem> m_1DTextures;
};

#endif
