#include "GLTestHarness.h"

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

GLTestWidget::GLTestWidget(const QGLFormat& format, QWidget* parent)
    : QGLWidget(format, parent)
{
}

void GLTestWidget::initializeGL() {}

void GLTestWidget::paintGL() {}

namespace {

GLTestWidget* g_contextWidget = nullptr;

std::string checkCoreContext(const QGLWidget& widget)
{
    if (!widget.context() || !widget.context()->isValid()) {
        return "no valid GL context could be created";
    }
    const QGLFormat format = widget.format();
    if (format.majorVersion() * 10 + format.minorVersion() < 33) {
        std::ostringstream out;
        out << "the context is OpenGL " << format.majorVersion() << "." << format.minorVersion()
            << ", 3.3 is needed";
        return out.str();
    }
    if (format.profile() != QGLFormat::CoreProfile) {
        return "the context is not a core profile";
    }
    return {};
}

std::string initialiseGlew()
{
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    // glewInit probes extensions through a call that core profiles reject.
    glGetError();
    if (status != GLEW_OK) {
        return std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(status));
    }
    GLint mask = 0;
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
    ASSERT_NE(g_contextWidget, nullptr);
    ASSERT_TRUE(s_contextProblem.empty()) << "No OpenGL 3.3 core context: " << s_contextProblem;
    g_contextWidget->makeCurrent();
}

GLTestWidget* GLTest::contextWidget() { return g_contextWidget; }

std::vector<unsigned char> GLTest::renderShown(int width, int height, const std::function<void()>& paint)
{
    std::vector<unsigned char> pixels;
    {
        QGLWidget shown(coreProfileFormat(), nullptr, g_contextWidget);
        shown.resize(width, height);
        shown.show();
        if (!QTest::qWaitForWindowExposed(&shown, 5000)) {
            ADD_FAILURE() << "the GL window was never exposed";
            g_contextWidget->makeCurrent();
            return pixels;
        }
        shown.makeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        paint();
        glFinish();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        pixels = readPixelsRGBA(width, height);
        shown.doneCurrent();
    }
    g_contextWidget->makeCurrent();
    return pixels;
}

std::vector<unsigned char> readPixelsRGBA(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

OffscreenTarget::OffscreenTarget(int width, int height, GLenum colorInternalFormat)
    : m_width(width), m_height(height)
{
    glGenTextures(1, &m_color);
    glBindTexture(GL_TEXTURE_2D, m_color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const bool red16 = colorInternalFormat == GL_R16;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colorInternalFormat), width, height, 0,
                 red16 ? GL_RED : GL_RGBA, red16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE, nullptr);

    glGenTextures(1, &m_depth);
    glBindTexture(GL_TEXTURE_2D, m_depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteTextures(1, &m_color);
    glDeleteTextures(1, &m_depth);
}

void OffscreenTarget::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_width, m_height);
}

std::vector<unsigned char> OffscreenTarget::readRGBA() const
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return readPixelsRGBA(m_width, m_height);
}

std::vector<unsigned short> OffscreenTarget::readRed16() const
{
    std::vector<unsigned short> pixels(static_cast<size_t>(m_width) * m_height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RED, GL_UNSIGNED_SHORT, pixels.data());
    return pixels;
}

namespace {

GLuint compileStage(GLenum stage, const std::string& source, std::string* log)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        if (log) {
            *log += buffer;
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* log)
{
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, log);
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[4096] = {};
        glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        if (log) {
            *log += buffer;
        }
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

FullscreenQuad::FullscreenQuad()
{
    static const float corners[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

FullscreenQuad::~FullscreenQuad()
{
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
}

void FullscreenQuad::draw() const
{
    glBindVertexArray(m_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

} // namespace zorvtest
