#ifndef ZORV_GLTESTHARNESS_H
#define ZORV_GLTESTHARNESS_H

#include <GL/glew.h>

#include "zorvBufferObject.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvVertexArray.h"

#include <QGLWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvtest {

// The format every view of the viewer asks for: OpenGL 3.3 core profile with
// a depth buffer and an alpha channel.
QGLFormat coreProfileFormat();

// A GL widget that draws nothing itself. Shown under Xvfb it gives the test a
// real default framebuffer (0) to draw into.
class GLTestWidget : public QGLWidget {
public:
    explicit GLTestWidget(const QGLFormat& format, QWidget* parent = nullptr);

protected:
    void initializeGL() override;
    void paintGL() override;
};

// An offscreen render target, bound for drawing and reading with a viewport
// of its size from its construction on: when it goes, the framebuffers and
// the viewport it found are bound and set again. An RGBA target has a depth
// texture, as the renderers' targets have; a 16-bit red one (GL_R16), whose
// values read back exactly, has none.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height, GLenum colorInternalFormat = GL_RGBA8);

    bool complete() const { return m_complete; }
    // Binds the target again, with its viewport.
    void bind();
    int width() const { return m_frame.width(); }
    int height() const { return m_frame.height(); }

    // Rows bottom first, as glReadPixels returns them.
    std::vector<unsigned char> readRGBA() const;
    std::vector<unsigned short> readRed16() const;

private:
    zorvFrameBufferObject m_frame;
    // Declared after the frame, so that the framebuffer found is bound
    // again before this one is deleted.
    zorvGLStateGuard m_state;
    bool m_complete = false;
};

// RGBA pixels of the bound read framebuffer, bottom row first.
std::vector<unsigned char> readPixelsRGBA(int width, int height);

// Where a text overlay puts a text, in pixels from the top-left, and in
// which colour; a right-aligned text ends `column` pixels from the right.
struct TextPlace {
    int row;
    int column;
    bool rightAligned;
    float rgba[4];
};

// `text` drawn alone over black, blended, by a text overlay of a view's
// size with the slice views' glyphs (15 pixels high, 6 wide): the reference
// a view's text must match glyph for glyph. RGBA, bottom row first.
std::vector<unsigned char> textDrawnAlone(int width, int height, const char* text, const TextPlace& place);

// Base fixture of GL tests: one shared 3.3 core context for the whole test
// program, made current before every test. A test that cannot get such a
// context fails with the reason instead of hanging or silently passing.
class GLTest : public ::testing::Test {
public:
    static void SetUpTestSuite();

protected:
    void SetUp() override;

    // The hidden widget whose context is current during the test.
    static GLTestWidget* contextWidget();

    // Shows a widget of the given size sharing the test context, lets it paint
    // with `paint` and returns its default framebuffer's RGBA pixels, read
    // before the buffer swap (bottom row first).
    std::vector<unsigned char> renderShown(int width, int height, const std::function<void()>& paint);

private:
    static std::string s_contextProblem;
};

// A full-viewport quad as a vertex array, for drawing a fragment program.
// Its corners are at the position attribute.
class FullscreenQuad {
public:
    FullscreenQuad();
    void draw() const;

private:
    zorvBufferObject m_corners;
    zorvVertexArray m_array;
};

} // namespace zorvtest

#endif
