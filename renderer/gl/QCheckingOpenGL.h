#ifndef ZORV_QCHECKINGOPENGL_H
#define ZORV_QCHECKINGOPENGL_H

#include <GL/glew.h>

#include <QGLFormat>

// Fills the OpenGL 3.3 core-profile format that every view and the shared
// context are made with, reports the formats in its log (at info level) and
// loads the GL entry points once per run.
class QCheckingOpenGL {
public:
    QCheckingOpenGL() = default;

    static void settingGLFormat(QGLFormat& format);
    static void checkingCurrentSystemProfile();
    static void checkingProfile(QGLFormat format);
    // Initialises GLEW in the current context; a failure ends the program
    // with status 1.
    static void initializeGlew(QGLFormat format);
};

#endif
