#include <GL/glew.h>

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

// GL tests need a real X server (Xvfb in CI) and Qt's xcb platform with GLX:
// Debian's GLEW resolves its entry points through GLX, and the offscreen
// platform hands out a compatibility profile, which would hide core-profile
// mistakes. Refuse both wrong set-ups loudly instead of testing the wrong thing.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        std::fprintf(stderr, "GL tests must not run on the offscreen platform: it gives no core profile.\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "GL tests need an X display: run them under xvfb-run -s -noreset, as tools/zorv.sh does.\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
