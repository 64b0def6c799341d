/*
 * Checks the start-up helpers of QCheckingOpenGL: the format they ask for, the reports they log
 * and the way they initialise GLEW. The format and report tests need no fixture and work on
 * QGLFormat values, while the GLEW and sharing tests run in the context that GLTest provides. Log
 * text is collected by a QtLogCapture that must be alive during the call under test.
 * glewExperimental is global, so the GLEW tests set it to a known value first.
 */
#include "GLTestHarness.h"

#include "QCheckingOpenGL.h"
#include "QtLogCapture.h"
#include "zorvContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorvtest::GLTest;

TEST(QCheckingOpenGL, SettingTheFormatAsksForThreeThreeCoreWithDepthAndAlpha)
{
    // Depth and alpha are switched off first, so finding them on later proves that settingGLFormat
    // did it and that they are not just defaults.
    QGLFormat format;
    format.setDepth(false);
    format.setAlpha(false);
    // One capture spans both calls, so the expected text is their reports joined in call order.
    const QtLogCapture log("zorv.renderer.gl");
    QCheckingOpenGL::settingGLFormat(format);
    QCheckingOpenGL::checkingProfile(format);
    const std::string report = log.text();
    EXPECT_EQ(format.majorVersion(), 3);
    EXPECT_EQ(format.minorVersion(), 3);
    EXPECT_EQ(format.profile(), QGLFormat::CoreProfile);
    EXPECT_TRUE(format.depth());
    EXPECT_TRUE(format.alpha());
    EXPECT_EQ(report, "***Setting GLFormat***\n"
                      "***Checking New Format Profile***\nFormat Profile: CoreProfile\n"
                      "OpenGL Version Profile: 3.3\n");
}

TEST(QCheckingOpenGL, ProfileReportNamesEachProfile)
{
    struct Case {
        QGLFormat::OpenGLContextProfile profile;
        int major, minor;
        const char* text;
    };
    const Case cases[] = {
        {QGLFormat::NoProfile, 2, 1, "Format Profile: NoProfile\nOpenGL Version Profile: 2.1\n"},
        {QGLFormat::CompatibilityProfile, 4, 5, "Format Profile: CompatibilityProfile\nOpenGL Version Profile: 4.5\n"}};
    for (const Case& c : cases) {
        QGLFormat format;
        format.setVersion(c.major, c.minor);
        format.setProfile(c.profile);
        // A new capture for each case keeps the report of the previous one out of the search.
        const QtLogCapture log("zorv.renderer.gl");
        QCheckingOpenGL::checkingProfile(format);
        const std::string report = log.text();
        EXPECT_NE(report.find(c.text), std::string::npos) << report;
    }
}

TEST(QCheckingOpenGL, SystemProfileReportIsFixed)
{
    const QtLogCapture log("zorv.renderer.gl");
    QCheckingOpenGL::checkingCurrentSystemProfile();
    EXPECT_EQ(log.text(), "***Checking Current System Profile***\nFormat: NoProfile\n");
}

class GlewInitialisation : public GLTest {
protected:
    // Leaves the entry points as every other test expects them.
    void TearDown() override { QCheckingOpenGL::initializeGlew(zorvtest::coreProfileFormat()); }
};

TEST_F(GlewInitialisation, CoreProfileSwitchesExperimentalModeOn)
{
    // Starting from GL_FALSE means that the GL_TRUE expected below can come only from
    // initializeGlew.
    glewExperimental = GL_FALSE;
    {
        const QtLogCapture log("zorv.renderer.gl");
        QCheckingOpenGL::initializeGlew(zorvtest::coreProfileFormat());
        EXPECT_EQ(log.text(), "*****************Initializing Glew*****************\n"
                              "Experimental Glew is enabled\nInitialize Glew is ok\n");
    }
    EXPECT_EQ(glewExperimental, GL_TRUE);
    // glewInit can leave GL_INVALID_ENUM behind in a core context, which the next error check
    // would wrongly put down to its own calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlewInitialisation, OtherProfilesLeaveExperimentalModeAlone)
{
    // Only the format passed in differs here; the current context stays the one from GLTest.
    QGLFormat format;
    format.setProfile(QGLFormat::CompatibilityProfile);
    glewExperimental = GL_FALSE;
    const QtLogCapture log("zorv.renderer.gl");
    QCheckingOpenGL::initializeGlew(format);
    const std::string report = log.text();
    EXPECT_NE(report.find("Experimental Glew is disabled\n"), std::string::npos) << report;
    EXPECT_EQ(glewExperimental, GL_FALSE);
}

TEST_F(GLTest, ViewsMadeWithTheContextWidgetShareItsObjects)
{
    QGLFormat format;
    QCheckingOpenGL::settingGLFormat(format);
    zorvContext shared(format, nullptr, nullptr, Qt::WindowFlags());
    shared.setEnabled(false);
    QGLWidget view(format, nullptr, &shared);
    ASSERT_TRUE(view.isSharing());

    shared.makeCurrent();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures merely reserves a name. The first bind creates the object, and without it
    // glIsTexture would be false in both contexts.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    view.makeCurrent();
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glDeleteTextures(1, &texture);
    // Both local widgets are about to be destroyed, so the harness's context is made current again
    // for what follows.
    contextWidget()->makeCurrent();
}

} // namespace
