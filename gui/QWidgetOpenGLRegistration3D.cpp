/*
 * Drives the renderer of the registration tab from mouse input and GUI settings, and tells the
 * attached slice views when to refresh. Drags adopt the shared transforms, make one tool step
 * through m_tools, hand the change to the renderer and publish the result. A missing renderer is
 * tolerated: the handlers then skip the drawing and the settings. Repainting a slice view switches
 * the GL context, so this view's own must be made current again before further GL work.
 */
#include "QWidgetOpenGLRegistration3D.h"

#include "QWidgetOpenGLRegistration2D.h"
#include "zorvControl.h"
#include "zorvRenderRegistration3D.h"

#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <iostream>

QWidgetOpenGLRegistration3D::QWidgetOpenGLRegistration3D(zorvAbstractRender* renderer, const QGLFormat& format,
                                                         QWidget* parent, const QGLWidget* shareWidget,
                                                         Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
    , m_idButtomMenuMouseTools(zorvMouseTools3D::kToolRotate)
{
    // Only a renderer with the matching type tag is cast and kept, because static_cast would
    // accept a wrong one without notice. Otherwise m_renderer stays null.
    if (renderer && renderer->getType() == ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE) {
        m_renderer = static_cast<zorvRenderRegistration3D*>(renderer);
    } else {
        std::cerr << "QWidgetOpenGLRegistration3D: Renderer is not a ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE!"
                  << std::endl;
    }
}

void QWidgetOpenGLRegistration3D::doInitializeGL()
{
    m_idButtomMenuMouseTools = zorvMouseTools3D::kToolRotate;
    m_tools.reset();
    if (m_renderer) {
        m_renderer->setWidget(this);
    }
    makeCurrent();
    if (!m_renderer) {
        return;
    }
    // Initialising comes before the slice views are told, because the matrix they are refreshed
    // for is only computed in this call.
    m_renderer->initialize();
    updateRegistrationMatrix();
    // The slice views repainted in their own contexts; Qt goes on with this
    // view's resize and paint.
    makeCurrent();
}

void QWidgetOpenGLRegistration3D::doResizeGL(int width, int height)
{
    makeCurrent();
    if (m_renderer) {
        m_renderer->resize(width, height);
    }
}

void QWidgetOpenGLRegistration3D::doPaintGL()
{
    if (m_renderer) {
        m_renderer->render();
    }
}

zorvAbstractRender* QWidgetOpenGLRegistration3D::getRendered()
{
    return m_renderer;
}

void QWidgetOpenGLRegistration3D::addWidget2D(QWidgetOpenGLRegistration2D* view)
{
    // Attach the views before the first GL initialisation if they are to be refreshed by it. There
    // is no check for duplicates, so a view added twice is repainted twice, and an attached view
    // must stay alive as long as this one can reach it.
    m_widgets2D.append(view);
}

void QWidgetOpenGLRegistration3D::updateRegistrationMatrix()
{
    // Each view repaints immediately in its own context. With no view attached nothing happens and
    // the current context is unchanged.
    for (QWidgetOpenGLRegistration2D* view : m_widgets2D) {
        view->updateRegistrationMatrix();
    }
}

void QWidgetOpenGLRegistration3D::saveImageToFile(QString filename)
{
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGLRegistration3D::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    // this-> is needed because the parameter hides the member of the same name.
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGLRegistration3D::resetTransformationMouseTools()
{
    // Resets the tools, gives the renderer every transform and replaces its view matrix by a
    // default-constructed one. Publishing comes last, so that the co-registered views take over
    // the reset state and not the one before it.
    m_tools.reset();
    if (m_renderer) {
        m_tools.handAll(*m_renderer);
        m_renderer->setViewMatrix(vmath::Matrix4<float>());
    }
    updateCoordinatedTransformationMatrices();
    updateGL();
}

void QWidgetOpenGLRegistration3D::setBlendingFactor(int weight)
{
    if (!m_renderer) {
        return;
    }
    // The percentage becomes a fraction: 25 gives 0.25. The division is done in float, as an int
    // division would turn every weight below 100 into 0. The weight is not clamped here.
    m_renderer->setBlendingFactor(static_cast<float>(weight) / 100.0f);
    updateGL();
}

// The renderer rebuilds its framebuffers: they must land in this view's
// context.
void QWidgetOpenGLRegistration3D::setFBOSize(int iSelected)
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setFBOSize(iSelected);
    m_renderer->render();
    updateGL();
}

void QWidgetOpenGLRegistration3D::setSteps(int iSteps)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setSteps(iSteps);
    updateGL();
}

void QWidgetOpenGLRegistration3D::setFixedLowSteps()
{
    if (!m_renderer) {
        return;
    }
    // The context is made current before the renderer switches modes, just as in setFBOSize;
    // unsetFixedLowSteps does the same for the way back.
    makeCurrent();
    m_renderer->setFixedLowSteps();
    updateGL();
}

void QWidgetOpenGLRegistration3D::unsetFixedLowSteps()
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->unsetFixedLowSteps();
    updateGL();
}

void QWidgetOpenGLRegistration3D::setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop,
                                                    float fZBack, float fZFront)
{
    if (!m_renderer) {
        return;
    }
    // Fractions from 0 to 1 are mapped onto -1 to 1, so 0.5 becomes 0 and 0.75 becomes 0.5. The z
    // pair is passed on in the order of this method's parameters, which differs in name from the
    // volume view's.
    m_renderer->setClippingValues(2 * fXLeft - 1, 2 * fXRight - 1, 2 * fYBottom - 1, 2 * fYTop - 1, 2 * fZBack - 1,
                                  2 * fZFront - 1);
    updateGL();
}

void QWidgetOpenGLRegistration3D::mousePressEvent(QMouseEvent* event)
{
    // Gives the tools the point from which the first step of the following drag is measured.
    m_tools.press(static_cast<float>(event->localPos().x()), static_cast<float>(event->localPos().y()));
    emit lastFocus(0);
}

void QWidgetOpenGLRegistration3D::mouseReleaseEvent(QMouseEvent*)
{
}

void QWidgetOpenGLRegistration3D::mouseMoveEvent(QMouseEvent* event)
{
    // In reslicing-plane mode the slice views own the drags.
    if (!zorvControl::m_stateClipPlane) {
        mouseEventTools(event);
    }
}

void QWidgetOpenGLRegistration3D::wheelEvent(QWheelEvent* event)
{
    if (zorvControl::m_status_paint || !m_renderer) {
        return;
    }
    const zorvMouseTools3D::Change change = m_tools.wheel(event->angleDelta().y());
    // Without a change there is nothing to hand over, and the repaint is saved.
    if (change != zorvMouseTools3D::None) {
        m_tools.handOver(change, *m_renderer);
        updateGL();
    }
}

// Unlike a volume tab's 3D view, the tools act while paint mode is on: the
// painting belongs to the volume tabs.
void QWidgetOpenGLRegistration3D::mouseEventTools(QMouseEvent* event)
{
    // Adopting comes first so that the step continues from what a co-registered view published
    // last; stepping from this view's older transforms would undo that view's change. Publishing
    // at the end makes the result available to the others.
    coordinateTransformationMatrices();
    if (m_renderer) {
        const zorvMouseTools3D::Change change = m_tools.drag(
            m_idButtomMenuMouseTools, static_cast<float>(event->localPos().x()), static_cast<float>(event->localPos().y()));
        if (change != zorvMouseTools3D::None) {
            m_tools.handOver(change, *m_renderer);
            updateGL();
        }
    }
    updateCoordinatedTransformationMatrices();
}

void QWidgetOpenGLRegistration3D::coordinateTransformationMatrices()
{
    if (m_renderer) {
        // The same renderer id is used for adopting and publishing, so m_tools can tell which view
        // it is acting for.
        m_tools.adopt(m_renderer->getId());
    }
}

void QWidgetOpenGLRegistration3D::updateCoordinatedTransformationMatrices()
{
    if (m_renderer) {
        m_tools.publish(m_renderer->getId());
    }
}
