#include "QWidgetOpenGL3D.h"

#include "zorvControl.h"
#include "zorvRender3D.h"

#include <QImage>
#include <QMouseEvent>

#include <iostream>

QWidgetOpenGL3D::QWidgetOpenGL3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
    , m_idButtomMenuMouseTools(-2)
    , m_zoomFactor(1.0f)
    , m_lastMousePosition(0.0f, 0.0f)
    , m_lastPaintPosition(0.0f, 0.0f)
    , m_maskWidth(0)
    , m_maskHeight(0)
{
    if (renderer && renderer->getType() == ZORV_RENDERER_3D_GL_330_CORE_TOLVEN) {
        m_renderer = static_cast<zorvRender3D*>(renderer);
    } else {
        std::cerr << "QWidgetOpenGL3D: Renderer is not a ZORV_RENDERER_3D_GL_330_CORE_TOLVEN!" << std::endl;
    }
    zorvControl::m_size_points = 0;
    resetPaintMask();
}

void QWidgetOpenGL3D::resetPaintMask()
{
    m_maskWidth = width();
    m_maskHeight = height();
    m_mask_paint.assign(static_cast<size_t>(m_maskWidth) * static_cast<size_t>(m_maskHeight), 0);
}

void QWidgetOpenGL3D::doInitializeGL()
{
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    if (m_renderer) {
        m_renderer->setWidget(this);
    }
    m_zoomFactor = 1.0f;
    m_idButtomMenuMouseTools = -2;
    makeCurrent();
    if (m_renderer) {
        glDepthFunc(GL_LEQUAL);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        m_renderer->initialize();
    }
}

void QWidgetOpenGL3D::doResizeGL(int width, int height)
{
    makeCurrent();
    if (m_renderer) {
        m_renderer->resize(width, height);
    }
    if (!zorvControl::m_status_paint) {
        resetPaintMask();
    }
}

void QWidgetOpenGL3D::doPaintGL()
{
    if (!m_renderer) {
        return;
    }
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_renderer->render();
}

zorvAbstractRender* QWidgetOpenGL3D::getRendered()
{
    return m_renderer;
}

void QWidgetOpenGL3D::saveImageToFile(QString filename)
{
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGL3D::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGL3D::setEnabledThreshold(int id)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setEnabledThreshold(id != 0);
    updateGL();
}

void QWidgetOpenGL3D::setThreshold(int value)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setNoiseThreshold(value);
    updateGL();
}

// The renderer rebuilds its framebuffers here: they must land in this
// view's context, not in whichever context was current before.
void QWidgetOpenGL3D::setFBOSize(int iSelected)
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setFBOSize(iSelected);
    m_renderer->render();
    updateGL();
}

void QWidgetOpenGL3D::setSteps(int numSteps)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setSteps(numSteps);
    updateGL();
}

// The low-steps mode may resize the framebuffers (progressive refinement).
void QWidgetOpenGL3D::setFixedLowSteps()
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setFixedLowSteps();
    updateGL();
}

void QWidgetOpenGL3D::unsetFixedLowSteps()
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->unsetFixedLowSteps();
    updateGL();
}

void QWidgetOpenGL3D::setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZBack,
                                        float fZFront)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setClippingValues(2 * fXLeft - 1, 2 * fXRight - 1, 2 * fYBottom - 1, 2 * fYTop - 1, 2 * fZBack - 1,
                                  2 * fZFront - 1);
    updateGL();
}

void QWidgetOpenGL3D::mousePressEvent(QMouseEvent* event)
{
    m_lastMousePosition = vmath::Vector2<float>(event->localPos().x(), event->localPos().y());
    m_lastPaintPosition = m_lastMousePosition;
    emit lastFocus(0);
}

void QWidgetOpenGL3D::mouseReleaseEvent(QMouseEvent*)
{
    emit releaseMouseOnWidget();
}
