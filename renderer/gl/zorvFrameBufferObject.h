#ifndef ZORV_ZORVFRAMEBUFFEROBJECT_H
#define ZORV_ZORVFRAMEBUFFEROBJECT_H

#include <GL/glew.h>

#include "zorvTexture.h"

// An off-screen render target with the textures attached to it, deleted
// with it. The renderers' layout has an RGBA colour texture and a depth
// texture of the same size, both readable by later passes; a colour-only
// layout of another format holds maps that are read back on the host.
// Framebuffers are not shared between GL contexts: make, bind and destroy
// one in the context of the view that draws with it.
class zorvFrameBufferObject {
public:
    // Only the texture layouts (no renderbuffer) are built.
    enum Attachment { NoAttachment = 0 };

    // How a colour-only target stores and samples its texture.
    struct ColourFormat {
        GLenum target;
        GLint internalFormat;
        GLenum format;
        GLenum type;
        GLenum filter;
    };

    zorvFrameBufferObject(int width, int height, GLenum target, Attachment attachment);
    zorvFrameBufferObject(int width, int height, const ColourFormat& colour);
    ~zorvFrameBufferObject();

    zorvFrameBufferObject(const zorvFrameBufferObject&) = delete;
    zorvFrameBufferObject& operator=(const zorvFrameBufferObject&) = delete;
    zorvFrameBufferObject(zorvFrameBufferObject&& other) noexcept;
    zorvFrameBufferObject& operator=(zorvFrameBufferObject&& other) noexcept;

    // Binds the framebuffer (the caller sets the viewport); false, and no GL
    // call, when there is none.
    bool binding();
    // Binds the window's framebuffer again; false when there is none.
    bool releasing();

    GLuint getFbo() const;
    GLuint getTexture() const;
    // 0 in the colour-only layout.
    GLuint getDepthTexture() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

    // How the colour texture is sampled from now on (GL_NEAREST when made,
    // unless the colour format says otherwise); leaves the target unbound.
    void setColourFilter(GLenum filter);

    // Redefines the textures at the new size; the attachments stay.
    void resizing(int width, int height);

    // The lower left `width` x `height` pixels of the colour texture (or of
    // the depth texture, for GL_DEPTH_COMPONENT), rows from the bottom,
    // packed at `alignment`; waits for the drawing to end. The framebuffer
    // bound for reading before is bound again.
    void readPixels(int width, int height, GLenum format, GLenum type, void* pixels, GLint alignment) const;

private:
    zorvFrameBufferObject(int width, int height, const ColourFormat& colour, bool withDepth);
    void build(int width, int height, bool withDepth);
    void defineTextures(int width, int height) const;
    void destroy();

    ColourFormat m_colour;
    GLuint m_fbo;
    zorvTexture m_texture;
    zorvTexture m_depthTexture;
    int m_width;
    int m_height;
};

#endif
