/*
 * Builds a framebuffer with a colour and a depth texture of equal size and deletes all three with
 * the object. Construction does the whole setup through build(); afterwards a pass is drawn
 * between binding() and releasing(), and the textures can then be sampled. resizing() gives the
 * same textures new storage, so their names stay valid for whoever holds them.
 */
#include "zorvFrameBufferObject.h"

#include <iostream>

zorvFrameBufferObject::zorvFrameBufferObject(int width, int height, GLenum target, Attachment)
    : m_target(target), m_fbo(0), m_texture(0), m_depthTexture(0)
{
    build(width, height);
}

zorvFrameBufferObject::~zorvFrameBufferObject()
{
    // A name of 0 means the object was never generated, so there is nothing to delete.
    if (m_fbo != 0) {
        glDeleteFramebuffers(1, &m_fbo);
    }
    if (m_texture != 0) {
        glDeleteTextures(1, &m_texture);
    }
    if (m_depthTexture != 0) {
        glDeleteTextures(1, &m_depthTexture);
    }
}

void zorvFrameBufferObject::build(int width, int height)
{
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);

    glGenTextures(1, &m_texture);
    glBindTexture(m_target, m_texture);
    defineColorTexture(width, height);
    // Only level 0 is ever defined. The default minifying filter expects mipmaps and would leave
    // the texture incomplete, so a filter without mipmaps is required here and for the depth
    // texture.
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(m_target, 0);

    glGenTextures(1, &m_depthTexture);
    glBindTexture(m_target, m_depthTexture);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    defineDepthTexture(width, height);
    glBindTexture(m_target, 0);

    // The attachments refer to the textures by name, level 0. They go to the framebuffer bound at
    // the top of this method, which must still be bound here.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_target, m_texture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, m_target, m_depthTexture, 0);
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, drawBuffers);

    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::cout << "framebuffer is not ok" << std::endl;
    }
    glBindTexture(m_target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void zorvFrameBufferObject::defineColorTexture(int width, int height)
{
    // The null pointer reserves storage with undefined contents; a pass has to clear or cover it
    // before the texture is read.
    glTexImage2D(m_target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
}

void zorvFrameBufferObject::defineDepthTexture(int width, int height)
{
    glTexImage2D(m_target, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
}

bool zorvFrameBufferObject::binding()
{
    if (m_fbo == 0) {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    return true;
}

bool zorvFrameBufferObject::releasing()
{
    if (m_fbo == 0) {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

GLuint zorvFrameBufferObject::getFbo() const { return m_fbo; }

GLuint zorvFrameBufferObject::getTexture() const { return m_texture; }

GLuint zorvFrameBufferObject::getDepthTexture() const { return m_depthTexture; }

void zorvFrameBufferObject::resizing(int width, int height)
{
    if (m_texture == 0 || m_depthTexture == 0) {
        return;
    }
    // Redefining the image of an attached texture needs no new attachment. Both textures must get
    // the same size, and their former contents are lost.
    glBindTexture(m_target, m_texture);
    defineColorTexture(width, height);
    glBindTexture(m_target, m_depthTexture);
    defineDepthTexture(width, height);
    glBindTexture(m_target, 0);
}
