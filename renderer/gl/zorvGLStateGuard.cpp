/*
 * Saves GL state just before a pass first changes it and writes it back when the guard is
 * destroyed. Single settings use a flag beside the saved value; capabilities, pixel stores, read
 * buffers and texture bindings use lists searched by key. Later changes to the same setting reach
 * GL but not the saved value, so the state from before the pass survives. Saving and restoring
 * both act on the current context, so the same one must be current at both ends. Nested guards
 * have to end in reverse order of their first changes.
 */
#include "zorvGLStateGuard.h"

#include <algorithm>

zorvGLStateGuard::~zorvGLStateGuard()
{
    // Last change first, so that a capability set twice ends as it began.
    for (auto it = m_capabilities.rbegin(); it != m_capabilities.rend(); ++it) {
        if (it->wasEnabled) {
            glEnable(it->name);
        } else {
            glDisable(it->name);
        }
    }
    // Colour and alpha factors go back separately, as they may have differed before blendFunc()
    // set both alike.
    if (m_blendSaved) {
        glBlendFuncSeparate(static_cast<GLenum>(m_blend[0]), static_cast<GLenum>(m_blend[1]),
                            static_cast<GLenum>(m_blend[2]), static_cast<GLenum>(m_blend[3]));
    }
    if (m_cullFaceSaved) {
        glCullFace(static_cast<GLenum>(m_cullFace));
    }
    if (m_depthFuncSaved) {
        glDepthFunc(static_cast<GLenum>(m_depthFunc));
    }
    if (m_depthMaskSaved) {
        glDepthMask(m_depthMask);
    }
    if (m_viewportSaved) {
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    }
    if (m_scissorSaved) {
        glScissor(m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]);
    }
    if (m_polygonModeSaved) {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(m_polygonMode[0]));
    }
    if (m_pointSizeSaved) {
        glPointSize(m_pointSize);
    }
    restoreReadBuffers();
    // Draw and read bindings are restored one by one, since they may have been two different
    // framebuffers.
    if (m_framebufferSaved) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
    }
    if (m_clearColorSaved) {
        glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
    }
    if (m_clearDepthSaved) {
        glClearDepth(m_clearDepth);
    }
    for (auto it = m_pixelStores.rbegin(); it != m_pixelStores.rend(); ++it) {
        glPixelStorei(it->name, it->value);
    }
    // A texture binding belongs to a unit, so that unit is made active before its texture goes
    // back: unit 3 means GL_TEXTURE0 + 3.
    for (auto it = m_textures.rbegin(); it != m_textures.rend(); ++it) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + it->unit));
        glBindTexture(it->target, static_cast<GLuint>(it->name));
    }
    // Has to follow the loop above, which leaves the unit it handled last active.
    if (m_activeTextureSaved) {
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
    }
}

// Both enable() and disable() come through here, so they share one entry for each capability.
void zorvGLStateGuard::setCapability(GLenum capability, bool enabled)
{
    const bool seen = std::any_of(m_capabilities.begin(), m_capabilities.end(),
                                  [capability](const Capability& saved) { return saved.name == capability; });
    // If depth testing was on, disable() stores GL_TRUE and a later enable() adds nothing, so the
    // guard ends with it on.
    if (!seen) {
        m_capabilities.push_back({capability, glIsEnabled(capability)});
    }
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void zorvGLStateGuard::enable(GLenum capability)
{
    setCapability(capability, true);
}

void zorvGLStateGuard::disable(GLenum capability)
{
    setCapability(capability, false);
}

void zorvGLStateGuard::blendFunc(GLenum source, GLenum destination)
{
    // The four factors are queried together before glBlendFunc overwrites them; a second call
    // skips this and keeps the first values.
    if (!m_blendSaved) {
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &m_blend[3]);
        m_blendSaved = true;
    }
    glBlendFunc(source, destination);
}

void zorvGLStateGuard::cullFace(GLenum face)
{
    if (!m_cullFaceSaved) {
        glGetIntegerv(GL_CULL_FACE_MODE, &m_cullFace);
        m_cullFaceSaved = true;
    }
    glCullFace(face);
}

void zorvGLStateGuard::depthFunc(GLenum function)
{
    if (!m_depthFuncSaved) {
        glGetIntegerv(GL_DEPTH_FUNC, &m_depthFunc);
        m_depthFuncSaved = true;
    }
    glDepthFunc(function);
}

void zorvGLStateGuard::depthMask(bool write)
{
    if (!m_depthMaskSaved) {
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m_depthMask);
        m_depthMaskSaved = true;
    }
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void zorvGLStateGuard::viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The query fills the four integers in the order glViewport takes them, so the destructor can
    // pass them straight back.
    if (!m_viewportSaved) {
        glGetIntegerv(GL_VIEWPORT, m_viewport.data());
        m_viewportSaved = true;
    }
    glViewport(x, y, width, height);
}

void zorvGLStateGuard::viewport(const std::array<int, 4>& box)
{
    viewport(box[0], box[1], box[2], box[3]);
}

void zorvGLStateGuard::scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!m_scissorSaved) {
        glGetIntegerv(GL_SCISSOR_BOX, m_scissor.data());
        m_scissorSaved = true;
    }
    glScissor(x, y, width, height);
}

void zorvGLStateGuard::scissor(const std::array<int, 4>& box)
{
    scissor(box[0], box[1], box[2], box[3]);
}

void zorvGLStateGuard::polygonMode(GLenum mode)
{
    if (!m_polygonModeSaved) {
        glGetIntegerv(GL_POLYGON_MODE, m_polygonMode.data());
        m_polygonModeSaved = true;
    }
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void zorvGLStateGuard::pointSize(float size)
{
    if (!m_pointSizeSaved) {
        glGetFloatv(GL_POINT_SIZE, &m_pointSize);
        m_pointSizeSaved = true;
    }
    glPointSize(size);
}

// Must run before a bind in the guard: once a new framebuffer is bound, the earlier names can no
// longer be queried. One flag covers both binding points, so either bind function saves the pair.
void zorvGLStateGuard::saveFramebuffers()
{
    if (!m_framebufferSaved) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        m_framebufferSaved = true;
    }
}

void zorvGLStateGuard::bindFramebuffer(GLuint framebuffer)
{
    saveFramebuffers();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void zorvGLStateGuard::bindFramebuffers(GLuint read, GLuint draw)
{
    saveFramebuffers();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
}

// Entries are keyed by the framebuffer bound for reading, so bind it before this call. Setting the
// read buffer on framebuffers 3 and 5 stores two entries, and a second call on 3 adds none. Such a
// framebuffer must still exist when the guard ends, because it is bound again to restore it.
void zorvGLStateGuard::readBuffer(GLenum buffer)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    const bool seen = std::any_of(m_readBuffers.begin(), m_readBuffers.end(),
                                  [framebuffer](const ReadBuffer& saved) { return saved.framebuffer == framebuffer; });
    if (!seen) {
        GLint previous = GL_BACK;
        // Answers for the framebuffer bound for reading, so it belongs before any change of that
        // binding.
        glGetIntegerv(GL_READ_BUFFER, &previous);
        m_readBuffers.push_back({framebuffer, previous});
    }
    glReadBuffer(buffer);
}

// Each read buffer goes back on the framebuffer it was set on, which the
// pass may have unbound since.
void zorvGLStateGuard::restoreReadBuffers() const
{
    if (m_readBuffers.empty()) {
        return;
    }
    // The loop borrows the read binding, so the current one is kept and put back; the draw binding
    // is not touched.
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    for (auto it = m_readBuffers.rbegin(); it != m_readBuffers.rend(); ++it) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(it->framebuffer));
        glReadBuffer(static_cast<GLenum>(it->buffer));
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void zorvGLStateGuard::clearColor(float red, float green, float blue, float alpha)
{
    if (!m_clearColorSaved) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColor.data());
        m_clearColorSaved = true;
    }
    glClearColor(red, green, blue, alpha);
}

void zorvGLStateGuard::clearDepth(double depth)
{
    if (!m_clearDepthSaved) {
        glGetDoublev(GL_DEPTH_CLEAR_VALUE, &m_clearDepth);
        m_clearDepthSaved = true;
    }
    glClearDepth(depth);
}

void zorvGLStateGuard::pixelStore(GLenum name, GLint value)
{
    // Pack and unpack settings have different names and so get separate entries.
    const bool seen = std::any_of(m_pixelStores.begin(), m_pixelStores.end(),
                                  [name](const PixelStore& saved) { return saved.name == name; });
    if (!seen) {
        GLint previous = 0;
        glGetIntegerv(name, &previous);
        m_pixelStores.push_back({name, previous});
    }
    glPixelStorei(name, value);
}

namespace {

// Maps a texture target to the query for its binding. Targets other than 1D and 3D are taken as
// 2D, so supporting a further one needs its own case here; otherwise the 2D texture's name would
// be saved for it.
GLenum textureBinding(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

} // namespace

void zorvGLStateGuard::bindTexture(int unit, GLenum target, GLuint name)
{
    // Read before glActiveTexture below, which would replace the value to be saved.
    if (!m_activeTextureSaved) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        m_activeTextureSaved = true;
    }
    // Comes before the query as well as the bind, since GL reports and changes texture bindings of
    // the active unit.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    // A unit holds one binding per target, so both form the key: a 1D and then a 3D texture on
    // unit 2 make two entries, and another 3D texture there adds none.
    const bool seen = std::any_of(m_textures.begin(), m_textures.end(), [unit, target](const TextureBinding& saved) {
        return saved.unit == unit && saved.target == target;
    });
    if (!seen) {
        GLint previous = 0;
        glGetIntegerv(textureBinding(target), &previous);
        m_textures.push_back({unit, target, previous});
    }
    glBindTexture(target, name);
}
