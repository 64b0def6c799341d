#include "zorvKeptFrame.h"

#include "zorvGLStateGuard.h"

namespace {

// The colour of `from` into `to` (0: the window's back buffer), pixel for
// pixel; the framebuffers bound before are bound again.
void copyColour(GLuint from, GLuint to, int width, int height)
{
    zorvGLStateGuard state;
    state.bindFramebuffer(0);
    // A blit is clipped by the scissor box a pass may have left set.
    state.disable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace

void zorvKeptFrame::keep(int width, int height)
{
    if (width <= 0 || height <= 0) {
        forget();
        return;
    }
    if (!m_frame) {
        m_frame = std::make_unique<zorvFrameBufferObject>(
            width, height,
            zorvFrameBufferObject::ColourFormat{GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST});
    } else if (m_frame->width() != width || m_frame->height() != height) {
        m_frame->resizing(width, height);
    }
    copyColour(0, m_frame->getFbo(), width, height);
    m_kept = true;
}

void zorvKeptFrame::forget()
{
    m_kept = false;
}

bool zorvKeptFrame::putBack(int width, int height) const
{
    if (!m_kept || m_frame->width() != width || m_frame->height() != height) {
        return false;
    }
    copyColour(m_frame->getFbo(), 0, width, height);
    return true;
}
