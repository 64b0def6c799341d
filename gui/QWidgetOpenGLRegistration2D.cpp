/*
 * Paints the widget opaque black and draws no image. The renderer pointer is stored and returned
 * but never dereferenced here, so it may be null.
 */
#include "QWidgetOpenGLRegistration2D.h"

#include "zorvAbstractRender.h"

#include <QImage>

QWidgetOpenGLRegistration2D::QWidgetOpenGLRegistration2D(zorvAbstractRender* renderer, const QGLFormat& format,
                                                         QWidget* parent, const QGLWidget* shareWidget,
                                                         Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_renderer(renderer)
{
}

void QWidgetOpenGLRegistration2D::doInitializeGL()
{
}

void QWidgetOpenGLRegistration2D::doResizeGL(int width, int height)
{
    // The viewport covers the whole widget, with its origin at the lower left corner.
    glViewport(0, 0, width, height);
}

void QWidgetOpenGLRegistration2D::doPaintGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

zorvAbstractRender* QWidgetOpenGLRegistration2D::getRendered()
{
    return m_renderer;
}

void QWidgetOpenGLRegistration2D::updateRegistrationMatrix()
{
    // updateGL paints at once instead of queueing a repaint, which leaves this view's context
    // current. A caller with GL work of its own has to make its own context current again.
    updateGL();
}

void QWidgetOpenGLRegistration2D::saveImageToFile(QString filename)
{
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGLRegistration2D::setBlendingFactor(int)
{
}

void QWidgetOpenGLRegistration2D::setVoxelOrder(int)
{
}

void QWidgetOpenGLRegistration2D::setMouseState(bool)
{
}
