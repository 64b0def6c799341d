/*
 * Gives GL tests one context for the whole program, and ways to draw into a framebuffer and get
 * its pixels back. The first suite makes a hidden widget, checks its context and loads GLEW; any
 * problem is kept as text, which SetUp turns into a failure of each test. renderShown moves to a
 * second window that shares objects with the first and then makes the first context current again.
 * State guards put back what the drawing helpers set, so their scopes have to end while the
 * context they began in is still current.
 */
#include "GLTestHarness.h"

#include "zorvTextRenderer.h"

#include <QApplication>
#include <QtTest/QTest>

#include <sstream>

namespace zorvtest {

QGLFormat coreProfileFormat()
{
    QGLFormat format;
    format.setVersion(3, 3);
    format.setProfile(QGLFormat::CoreProfile);
    format.setDepth(true);
    format.setAlpha(true);
    format.setDoubleBuffer(true);
    return format;
}

GLTestWidget::GLTestWidget(const QGLFormat& format, QWidget* parent) : QGLWidget(format, parent)
{
}

void GLTestWidget::initializeGL()
{
}

void GLTestWidget::paintGL()
{
}

namespace {

// Null until the first suite is set up; later suites use the same widget.
GLTestWidget* g_contextWidget = nullptr;

// Returns the reason the context will not do, or an empty string when it will.
std::string checkCoreContext(const QGLWidget& widget)
{
    if (!widget.context() || !widget.context()->isValid()) {
        return "no valid GL context could be created";
    }
    const QGLFormat format = widget.format();
    // Compares the version as one number: 3.2 gives 32 and is refused, 4.1 gives 41 and passes.
    if (format.majorVersion() * 10 + format.minorVersion() < 33) {
        std::ostringstream out;
        out << "the context is OpenGL " << format.majorVersion() << "." << format.minorVersion() << ", 3.3 is needed";
        return out.str();
    }
    if (format.profile() != QGLFormat::CoreProfile) {
        return "the context is not a core profile";
    }
    return {};
}

// Needs a current context, since glewInit loads the entry points through it. Returns a reason or
// an empty string, as checkCoreContext does.
std::string initialiseGlew()
{
    // Set before glewInit, so that GLEW loads entry points even where the extension string does
    // not announce them.
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    // glewInit probes extensions through a call that core profiles reject.
    glGetError();
    if (status != GLEW_OK) {
        return std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(status));
    }
    GLint mask = 0;
    // Asks GL itself, where checkCoreContext relied on the format Qt reports.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    if (!(mask & GL_CONTEXT_CORE_PROFILE_BIT)) {
        return "GL reports no core profile";
    }
    return {};
}

} // namespace

std::string GLTest::s_contextProblem;

void GLTest::SetUpTestSuite()
{
    // googletest calls this for each suite. The context and the problem found the first time then
    // stand for all of them.
    if (g_contextWidget) {
        return;
    }
    g_contextWidget = new GLTestWidget(coreProfileFormat());
    g_contextWidget->makeCurrent();
    s_contextProblem = checkCoreContext(*g_contextWidget);
    if (s_contextProblem.empty()) {
        s_contextProblem = initialiseGlew();
    }
}

void GLTest::SetUp()
{
    // A failed assertion leaves only this function: an overriding SetUp goes on unless it asks
    // HasFatalFailure.
    ASSERT_NE(g_contextWidget, nullptr);
    ASSERT_TRUE(s_contextProblem.empty()) << "No OpenGL 3.3 core context: " << s_contextProblem;
    g_contextWidget->makeCurrent();
}

GLTestWidget* GLTest::contextWidget()
{
    return g_contextWidget;
}

std::vector<unsigned char> GLTest::renderShown(int width, int height, const std::function<void()>& paint)
{
    std::vector<unsigned char> pixels;
    {
        // Sharing covers textures, buffers and programs, but not vertex arrays or framebuffers,
        // which `paint` has to make itself.
        QGLWidget shown(coreProfileFormat(), nullptr, g_contextWidget);
        shown.resize(width, height);
        shown.show();
        // Pixels of a window not yet on screen are undefined. After five seconds the test fails
        // and gets an empty vector, so callers check the size before indexing.
        if (!QTest::qWaitForWindowExposed(&shown, 5000)) {
            ADD_FAILURE() << "the GL window was never exposed";
            g_contextWidget->makeCurrent();
            return pixels;
        }
        shown.makeCurrent();
        {
            // In a scope of its own, so that the guard restores the state before doneCurrent takes
            // the context away.
            zorvGLStateGuard state;
            state.bindFramebuffer(0);
            state.viewport(0, 0, width, height);
            paint();
            glFinish();
            // `paint` may have left another framebuffer bound. The back buffer holds the frame, as
            // nothing has swapped it yet.
            state.bindFramebuffer(0);
            state.readBuffer(GL_BACK);
            pixels = readPixelsRGBA(width, height);
        }
        shown.doneCurrent();
    }
    g_contextWidget->makeCurrent();
    return pixels;
}

std::vector<unsigned char> readPixelsRGBA(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    zorvGLStateGuard state;
    // Rows without padding, as the vector is sized for. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12 and run past the end.
    state.pixelStore(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<unsigned char> textDrawnAlone(int width, int height, const char* text, const TextPlace& place)
{
    OffscreenTarget target(width, height);
    zorvTextRenderer overlay;
    overlay.initialize();
    overlay.setGrid(static_cast<unsigned short>(width), static_cast<unsigned short>(height));
    overlay.setDefaultSize(15, 6);
    overlay.addText(text);
    overlay.setTextOrigin(static_cast<unsigned short>(place.row), static_cast<unsigned short>(place.column), 0);
    if (place.rightAligned)
        overlay.rightAligneText(0, static_cast<unsigned short>(place.column));
    overlay.setTextColor(place.rgba[0], place.rgba[1], place.rgba[2], place.rgba[3], 0);
    target.bind();
    // Declared after the target, so it restores its state while the target still exists.
    zorvGLStateGuard state;
    state.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    overlay.render();
    glFinish();
    return target.readRGBA();
}

namespace {

// Any format but GL_RGBA8 is set up as one red channel of unsigned shorts, as GL_R16 needs.
zorvFrameBufferObject targetFrame(int width, int height, GLenum colorInternalFormat)
{
    if (colorInternalFormat == GL_RGBA8) {
        return zorvFrameBufferObject(width, height, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
    }
    return zorvFrameBufferObject(
        width, height, {GL_TEXTURE_2D, static_cast<GLint>(colorInternalFormat), GL_RED, GL_UNSIGNED_SHORT, GL_NEAREST});
}

} // namespace

OffscreenTarget::OffscreenTarget(int width, int height, GLenum colorInternalFormat)
    : m_frame(targetFrame(width, height, colorInternalFormat))
{
    // The status call asks about the bound framebuffer, so binding comes first.
    bind();
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenTarget::bind()
{
    // Goes through m_state, which remembers what was bound before the target.
    m_state.bindFramebuffer(m_frame.getFbo());
    m_state.viewport(0, 0, m_frame.width(), m_frame.height());
}

std::vector<unsigned char> OffscreenTarget::readRGBA() const
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width()) * height() * 4);
    m_frame.readPixels(width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data(), 1);
    return pixels;
}

std::vector<unsigned short> OffscreenTarget::readRed16() const
{
    std::vector<unsigned short> pixels(static_cast<size_t>(width()) * height());
    m_frame.readPixels(width(), height(), GL_RED, GL_UNSIGNED_SHORT, pixels.data(), 1);
    return pixels;
}

FullscreenQuad::FullscreenQuad() : m_corners(GL_ARRAY_BUFFER)
{
    // Two floats a corner, in strip order: bottom left, bottom right, top left, top right. The
    // four make two triangles that cover clip space from -1 to 1.
    static const float corners[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    m_corners.allocate(corners, sizeof corners, GL_STATIC_DRAW);
    m_array.setAttribute(ZORV_ATTRIBUTE_POSITION, m_corners, 2);
}

void FullscreenQuad::draw() const
{
    m_array.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace zorvtest
