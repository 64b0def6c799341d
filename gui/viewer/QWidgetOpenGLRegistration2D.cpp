/*
 * Connects a registration slice renderer to the slice view's shared mouse and paint handling, and
 * adds the blending weight, the registration matrix and a rotation of its own. The same renderer
 * is held here by its concrete type and in the base class through its interfaces; both are set
 * together.
 */
#include "QWidgetOpenGLRegistration2D.h"

#include "zorvRenderRegistration2D.h"

#include <QImage>
#include <QMouseEvent>

QWidgetOpenGLRegistration2D::QWidgetOpenGLRegistration2D(zorvAbstractRender* renderer, const QGLFormat& format,
                                                         QWidget* parent, const QGLWidget* shareWidget,
                                                         Qt::WindowFlags flags)
    : QWidgetOpenGLSlice(format, parent, shareWidget, flags), m_renderer(nullptr)
{
    setRenderer(renderer);
}

void QWidgetOpenGLRegistration2D::setRenderer(zorvAbstractRender* renderer)
{
    if (!renderer) {
        return;
    }
    // The type is checked before the static_cast, which checks nothing itself.
    const int type = renderer->getType();
    if (type == ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE ||
        type == ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE ||
        type == ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE) {
        m_renderer = static_cast<zorvRenderRegistration2D*>(renderer);
        setSliceRenderer(m_renderer, m_renderer);
    }
}

void QWidgetOpenGLRegistration2D::updateRegistrationMatrix()
{
    if (!m_renderer) {
        return;
    }
    m_renderer->updateRegistrationMatrix();
    updateGL();
}

void QWidgetOpenGLRegistration2D::saveImageToFile(QString filename)
{
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGLRegistration2D::setBlendingFactor(int weight)
{
    if (!m_renderer) {
        return;
    }
    // Percent to fraction: 25 becomes 0.25.
    m_renderer->setBlendingFactor(static_cast<float>(weight) / 100.0f);
    updateGL();
}

void QWidgetOpenGLRegistration2D::rotate2DmouseTools(QMouseEvent* event)
{
    // The press position stays: the angle is measured from it, not from the
    // previous move.
    const float degrees = static_cast<float>(event->localPos().x()) - m_lastMousePosition.x;
    // The matrix replaces the previous one rather than multiplying it: a press at x = 100 dragged
    // to 130 gives -30 degrees, and back at 100 gives 0.
    m_renderer->setRotationMatrix(vmath::Matrix4<float>::createRotationAroundAxis(0.0f, 0.0f, -degrees));
    updateGL();
}

void QWidgetOpenGLRegistration2D::resetRenderer()
{
    // Needs no null test, since the base class's reset calls it only with a renderer set.
    m_renderer->setModelViewMatrix(vmath::Matrix4<float>());
}
