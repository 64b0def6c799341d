#include "QWidgetOpenGLRegistration3D.h"

#include "QWidgetOpenGLRegistration2D.h"
#include "zorvControl.h"
#include "zorvGuiViewerLog.h"
#include "zorvRenderRegistration3D.h"

#include <QMouseEvent>

QWidgetOpenGLRegistration3D::QWidgetOpenGLRegistration3D(zorvAbstractRender* renderer, const QGLFormat& format,
                                                         QWidget* parent, const QGLWidget* shareWidget,
                                                         Qt::WindowFlags flags)
    : QWidgetOpenGLRayCast(format, parent, shareWidget, flags), m_renderer(nullptr)
{
    if (renderer && renderer->getType() == ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE) {
        m_renderer = static_cast<zorvRenderRegistration3D*>(renderer);
        setFrame(m_renderer);
    } else {
        qCWarning(zorvGuiViewerLog,
                  "QWidgetOpenGLRegistration3D: Renderer is not a ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE!");
    }
}

void QWidgetOpenGLRegistration3D::doInitializeGL()
{
    QWidgetOpenGLRayCast::doInitializeGL();
    if (!m_renderer) {
        return;
    }
    updateRegistrationMatrix();
    // The slice views repainted in their own contexts; Qt goes on with this
    // view's resize and paint.
    makeCurrent();
}

void QWidgetOpenGLRegistration3D::initializeUnshown()
{
    // The context is made current on the view's own window, unmapped, which
    // has the size it will likely show at by then (createWindowAt): the
    // renderer starts at that size, and Qt would otherwise hand the window's
    // first size back to the view while the engine runs. Where the tab's
    // layout gives it another, the view takes it as it shows.
    glInit();
}

void QWidgetOpenGLRegistration3D::doPaintGL()
{
    if (m_renderer) {
        m_renderer->render();
    }
}

void QWidgetOpenGLRegistration3D::addWidget2D(QWidgetOpenGLRegistration2D* view)
{
    m_widgets2D.append(view);
}

void QWidgetOpenGLRegistration3D::updateRegistrationMatrix()
{
    for (QWidgetOpenGLRegistration2D* view : m_widgets2D) {
        view->updateRegistrationMatrix();
    }
}

void QWidgetOpenGLRegistration3D::resetRenderer()
{
    m_renderer->setViewMatrix(vmath::Matrix4<float>());
}

void QWidgetOpenGLRegistration3D::setBlendingFactor(int weight)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setBlendingFactor(static_cast<float>(weight) / 100.0f);
    updateGL();
}

void QWidgetOpenGLRegistration3D::mousePressEvent(QMouseEvent* event)
{
    m_tools.press(static_cast<float>(event->localPos().x()), static_cast<float>(event->localPos().y()));
    emit lastFocus(0);
}

void QWidgetOpenGLRegistration3D::mouseReleaseEvent(QMouseEvent*)
{
}

// Unlike a volume tab's 3D view, the tools act while paint mode is on: the
// painting belongs to the volume tabs. In reslicing-plane mode the slice
// views own the drags.
void QWidgetOpenGLRegistration3D::mouseMoveEvent(QMouseEvent* event)
{
    if (!zorvControl::m_stateClipPlane) {
        mouseEventTools(event);
    }
}
