#include "QWidgetOpenGL.h"

#include "QCheckingOpenGL.h"

#include <QKeyEvent>

bool QWidgetOpenGL::m_Glew_Was_Init = false;

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent)
    : QGLWidget(format, parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget)
    : QGLWidget(format, parent, shareWidget)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                             Qt::WindowFlags flags)
    : QGLWidget(format, parent, shareWidget, flags)
{
    setFocusPolicy(Qt::ClickFocus);
}

void QWidgetOpenGL::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void QWidgetOpenGL::initializeGL()
{
    initializeGlew();
    doInitializeGL();
}

void QWidgetOpenGL::resizeGL(int width, int height)
{
    doResizeGL(width, height);
}

void QWidgetOpenGL::paintGL()
{
    doPaintGL();
}

void QWidgetOpenGL::initializeGlew()
{
    if (m_Glew_Was_Init) {
        return;
    }
    // Set before the attempt: a failure ends the program, and no later view
    // should try again.
    m_Glew_Was_Init = true;
    QCheckingOpenGL::initializeGlew(format());
}
