/*
 * Builds a framebuffer with a colour texture and, in one layout, a depth texture, then lets passes
 * draw into it, sample it or read it back. Both public constructors end in build(), which creates
 * the textures, has defineTextures() give them storage and attaches them. resizing() runs
 * defineTextures() again on the same textures. The framebuffer name is deleted here, while the
 * textures are left to their holders.
 */
#include "zorvFrameBufferObject.h"

#include "zorvGLStateGuard.h"
#include "zorvRendererGlLog.h"

#include <utility>

namespace {

// The renderers' colour texture: bytes, sampled at the nearest texel.
zorvFrameBufferObject::ColourFormat rgbaColour(GLenum target)
{
    return {target, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST};
}

} // namespace

// The attachment argument only selects this overload, the one with depth; its value is not read.
zorvFrameBufferObject::zorvFrameBufferObject(int width, int height, GLenum target, Attachment)
    : zorvFrameBufferObject(width, height, rgbaColour(target), true)
{
}

zorvFrameBufferObject::zorvFrameBufferObject(int width, int height, const ColourFormat& colour)
    : zorvFrameBufferObject(width, height, colour, false)
{
}

// Both texture holders start with name 0. The depth one keeps it in the colour-only layout, and
// that 0 is what build() and defineTextures() test to leave depth out.
zorvFrameBufferObject::zorvFrameBufferObject(int width, int height, const ColourFormat& colour, bool withDepth)
    : m_colour(colour)
    , m_fbo(0)
    , m_texture(colour.target, 0)
    , m_depthTexture(colour.target, 0)
    , m_width(width)
    , m_height(height)
{
    build(width, height, withDepth);
}

zorvFrameBufferObject::~zorvFrameBufferObject()
{
    destroy();
}

zorvFrameBufferObject::zorvFrameBufferObject(zorvFrameBufferObject&& other) noexcept
    : m_colour(other.m_colour)
    , m_fbo(std::exchange(other.m_fbo, 0))
    , m_texture(std::move(other.m_texture))
    , m_depthTexture(std::move(other.m_depthTexture))
    , m_width(other.m_width)
    , m_height(other.m_height)
{
}

zorvFrameBufferObject& zorvFrameBufferObject::operator=(zorvFrameBufferObject&& other) noexcept
{
    // On self-assignment destroy() would delete the framebuffer that is to be kept.
    if (this != &other) {
        destroy();
        m_colour = other.m_colour;
        m_fbo = std::exchange(other.m_fbo, 0);
        m_texture = std::move(other.m_texture);
        m_depthTexture = std::move(other.m_depthTexture);
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

// The textures go with their zorvTexture holders.
void zorvFrameBufferObject::destroy()
{
    if (m_fbo != 0) {
        glDeleteFramebuffers(1, &m_fbo);
        m_fbo = 0;
    }
}

// The framebuffers bound before are bound again afterwards: a target made
// in the middle of a pass leaves the pass drawing where it drew.
void zorvFrameBufferObject::build(int width, int height, bool withDepth)
{
    glGenFramebuffers(1, &m_fbo);
    // Its destructor, at the end of build(), binds the earlier framebuffers again, so the
    // attachments and the check below must stay within its scope.
    zorvGLStateGuard state;
    state.bindFramebuffer(m_fbo);

    m_texture = zorvTexture(m_colour.target);
    m_texture.setSampling(m_colour.filter, GL_CLAMP_TO_EDGE);
    if (withDepth) {
        m_depthTexture = zorvTexture(m_colour.target);
        m_depthTexture.setSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    }
    // The images must exist before the completeness check: an attached texture without storage
    // makes the framebuffer incomplete.
    defineTextures(width, height);

    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, m_colour.target, m_texture.name(), 0);
    if (m_depthTexture.name() != 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, m_colour.target, m_depthTexture.name(), 0);
    }
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, drawBuffers);

    // A failure is only logged; the object keeps its framebuffer name, so binding() still binds it
    // and returns true.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        qCWarning(zorvRendererGlLog, "framebuffer is not ok");
    }
}

// Leaves the target unbound.
void zorvFrameBufferObject::defineTextures(int width, int height) const
{
    // The null data reserves storage only, so the texels are undefined until a pass clears or
    // draws them.
    m_texture.setImage(m_colour.internalFormat, {width, height, 1}, m_colour.format, m_colour.type, nullptr);
    if (m_depthTexture.name() != 0) {
        m_depthTexture.setImage(GL_DEPTH_COMPONENT, {width, height, 1}, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    }
    m_texture.unbind();
}

void zorvFrameBufferObject::setColourFilter(GLenum filter)
{
    m_colour.filter = filter;
    m_texture.setSampling(filter, GL_CLAMP_TO_EDGE);
    m_texture.unbind();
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
    // Binds 0, not what was bound before binding(), so pairs of these calls do not nest.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

GLuint zorvFrameBufferObject::getFbo() const
{
    return m_fbo;
}

GLuint zorvFrameBufferObject::getTexture() const
{
    return m_texture.name();
}

GLuint zorvFrameBufferObject::getDepthTexture() const
{
    return m_depthTexture.name();
}

void zorvFrameBufferObject::resizing(int width, int height)
{
    // An object without a colour texture also keeps its recorded size.
    if (m_texture.name() == 0) {
        return;
    }
    m_width = width;
    m_height = height;
    defineTextures(width, height);
}

void zorvFrameBufferObject::readPixels(int width, int height, GLenum format, GLenum type, void* pixels,
                                       GLint alignment) const
{
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    // The read buffer is a setting of the framebuffer itself, so it has to be chosen after the
    // bind above.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    zorvGLStateGuard state;
    state.pixelStore(GL_PACK_ALIGNMENT, alignment);
    // `pixels` must have room for padded rows: 5 RGB pixels of bytes take 15 bytes, but successive
    // rows start 16 apart at an alignment of 4.
    glReadPixels(0, 0, width, height, format, type, pixels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}
