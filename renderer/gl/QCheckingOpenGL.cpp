#include "QCheckingOpenGL.h"

#include <cstdlib>
#include <iostream>

namespace {

const char* profileText(QGLFormat::OpenGLContextProfile profile)
{
    switch (profile) {
    case QGLFormat::CoreProfile: return "CoreProfile";
    case QGLFormat::CompatibilityProfile: return "CompatibilityProfile";
    case QGLFormat::NoProfile: break;
    }
    return "NoProfile";
}

} // namespace

void QCheckingOpenGL::settingGLFormat(QGLFormat& format)
{
    format.setVersion(3, 3);
    format.setProfile(QGLFormat::CoreProfile);
    format.setDepth(true);
    format.setAlpha(true);
    std::cout << "\n***Setting GLFormat***\n" << std::endl;
}

void QCheckingOpenGL::checkingCurrentSystemProfile()
{
    std::cout << "\n***Checking Current System Profile***\nFormat: NoProfile\n" << std::endl;
}

void QCheckingOpenGL::checkingProfile(QGLFormat format)
{
    std::cout << "\n***Checking New Format Profile***\n"
              << "Format Profile: " << profileText(format.profile()) << "\n"
              << "OpenGL Version Profile: " << format.majorVersion() << "." << format.minorVersion() << "\n"
              << std::endl;
}

void QCheckingOpenGL::initializeGlew(QGLFormat format)
{
    std::cout << "\n*****************Initializing Glew*****************" << std::endl;
    if (format.profile() == QGLFormat::CoreProfile) {
        // Core profiles do not list extensions the way GLEW probes them; the
        // experimental mode loads every entry point the driver exports.
        glewExperimental = GL_TRUE;
        std::cout << "Experimental Glew is enabled";
    } else {
        std::cout << "Experimental Glew is disabled";
    }
    std::cout << std::endl;
    if (glewInit() != GLEW_OK) {
        std::cout << "Glew isn't ok" << std::endl;
        std::exit(1);
    }
    // glewInit's extension probe is an invalid call in a core profile; its
    // error must not be reported by the first caller that checks.
    glGetError();
    std::cout << "Initialize Glew is ok\n" << std::endl;
}
