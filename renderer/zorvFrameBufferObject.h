#ifndef ZORV_ZORVFRAMEBUFFEROBJECT_H
#define ZORV_ZORVFRAMEBUFFEROBJECT_H

#include <GL/glew.h>

// An off-screen render target with one RGBA colour texture and one depth
// texture of the same size, both readable by later passes. Framebuffers are
// not shared between GL contexts: make, bind and destroy one in the context
// of the view that draws with it.
class zorvFrameBufferObject {
public:
    // Only the texture layout (colour and depth textures, no renderbuffer)
    // is built.
    enum Attachment { NoAttachment = 0 };

    zorvFrameBufferObject(int width, int height, GLenum target, Attachment attachment);
    ~zorvFrameBufferObject();

    zorvFrameBufferObject(const zorvFrameBufferObject&) = delete;
    zorvFrameBufferObject& operator=(const zorvFrameBufferObject&) = delete;

    // Binds the framebuffer (the caller sets the viewport); false, and no GL
    // call, when there is none.
    bool binding();
    // Binds the window's framebuffer again; false when there is none.
    bool releasing();

    GLuint getFbo() const;
    GLuint getTexture() const;
    GLuint getDepthTexture() const;

    // Redefines both textures at the new size; the attachments stay.
    void resizing(int width, int height);

private:
    void build(int width, int height);
    void defineColorTexture(int width, int height);
    void defineDepthTexture(int width, int height);

    GLenum m_target;
    GLuint m_fbo;
    GLuint m_texture;
    GLuint m_depthTexture;
};

#endif
