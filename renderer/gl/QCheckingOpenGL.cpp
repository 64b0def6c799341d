#include "QCheckingOpenGL.h"

#include "zorvRendererGlLog.h"

#include <cstdlib>

namespace {

const char* profileText(QGLFormat::OpenGLContextProfile profile)
{
    switch (profile) {
    case QGLFormat::CoreProfile:
        return "CoreProfile";
    case QGLFormat::CompatibilityProfile:
        return "CompatibilityProfile";
    case QGLFormat::NoProfile:
        break;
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
    qCInfo(zorvRendererGlLog, "***Setting GLFormat***");
}

void QCheckingOpenGL::checkingCurrentSystemProfile()
{
    qCInfo(zorvRendererGlLog, "***Checking Current System Profile***\nFormat: NoProfile");
}

void QCheckingOpenGL::checkingProfile(QGLFormat format)
{
    qCInfo(zorvRendererGlLog, "***Checking New Format Profile***\nFormat Profile: %s\nOpenGL Version Profile: %d.%d",
           profileText(format.profile()), format.majorVersion(), format.minorVersion());
}

void QCheckingOpenGL::initializeGlew(QGLFormat format)
{
    qCInfo(zorvRendererGlLog, "*****************Initializing Glew*****************");
    if (format.profile() == QGLFormat::CoreProfile) {
        // Core profiles do not list extensions the way GLEW probes them; the
        // experimental mode loads every entry point the driver exports.
        glewExperimental = GL_TRUE;
        qCInfo(zorvRendererGlLog, "Experimental Glew is enabled");
    } else {
        qCInfo(zorvRendererGlLog, "Experimental Glew is disabled");
    }
    if (glewInit() != GLEW_OK) {
        qCCritical(zorvRendererGlLog, "Glew isn't ok");
        std::exit(1);
    }
    // glewInit's extension probe is an invalid call in a core profile; its
    // error must not be reported by the first caller that checks.
    glGetError();
    qCInfo(zorvRendererGlLog, "Initialize Glew is ok");
}
