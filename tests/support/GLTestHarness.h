#ifndef ZORV_GLTESTHARNESS_H
#define ZORV_GLTESTHARNESS_H

#include <GL/glew.h>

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

// An offscreen render target: one colour texture of the given internal format
// and a 32-bit float depth texture.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height, GLenum colorInternalFormat = GL_RGBA8);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return m_complete; }
    void bind() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Rows bottom first, as glReadPixels returns them.
    std::vector<unsigned char> readRGBA() const;
    std::vector<unsigned short> readRed16() const;

private:
    int m_width;
    int m_height;
    GLuint m_fbo = 0;
    GLuint m_color = 0;
    GLuint m_depth = 0;
    bool m_complete = false;
};

// RGBA pixels of the bound read framebuffer, bottom row first.
std::vector<unsigned char> readPixelsRGBA(int width, int height);

// Compiles and links a program from GLSL sources; returns 0 and records the
// log in *log on failure.
GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* log);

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
class FullscreenQuad {
public:
    FullscreenQuad();
    ~FullscreenQuad();
    FullscreenQuad(const FullscreenQuad&) = delete;
    FullscreenQuad& operator=(const FullscreenQuad&) = delete;
    void draw() const;

private:
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
};

} // namespace zorvtest

#endif
