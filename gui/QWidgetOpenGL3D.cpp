#include "QWidgetOpenGL3D.h"

#include "zorvControl.h"
#include "zorvMouseRotation.h"
#include "zorvRender3D.h"

#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

const int kToolRotate = -2;
const int kToolZoom = -3;
const int kToolMove = -4;
const float kMinimumZoom = 0.1f;

} // namespace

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

void QWidgetOpenGL3D::setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZFront,
                                        float fZBack)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setClippingValues(2 * fXLeft - 1, 2 * fXRight - 1, 2 * fYBottom - 1, 2 * fYTop - 1, 2 * fZFront - 1,
                                  2 * fZBack - 1);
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
    if (zorvControl::m_status_paint) {
        endStroke();
    }
    emit releaseMouseOnWidget();
}

void QWidgetOpenGL3D::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->localPos();
    if (zorvControl::m_status_paint && event->buttons() == Qt::LeftButton && p.x() >= 0 && p.y() >= 0 &&
        p.x() < width() && p.y() < height()) {
        captureStroke(event);
    }
    // In reslicing-plane mode the slice views own the drags.
    if (!zorvControl::m_stateClipPlane) {
        mouseEventTools(event);
    }
}

void QWidgetOpenGL3D::wheelEvent(QWheelEvent* event)
{
    if (zorvControl::m_status_paint || !m_renderer) {
        return;
    }
    const float zoom = m_zoomFactor + static_cast<float>(event->angleDelta().y()) / 1200.0f;
    if (zoom < kMinimumZoom) {
        m_zoomFactor = kMinimumZoom;
        return;
    }
    setZoom(zoom);
    updateGL();
}

void QWidgetOpenGL3D::mouseEventTools(QMouseEvent* event)
{
    coordinateTransformationMatrices();
    if (!zorvControl::m_status_paint && m_renderer) {
        switch (m_idButtomMenuMouseTools) {
        case kToolZoom:
            zoom3DMouseTools(event);
            break;
        case kToolRotate:
            rotate3DMouseTools(event);
            break;
        case kToolMove:
            move3DMouseTools(event);
            break;
        default:
            break;
        }
    }
    updateCoordinatedTransformationMatrices();
}

void QWidgetOpenGL3D::rotate3DMouseTools(QMouseEvent* event)
{
    const float dx = static_cast<float>(event->localPos().x()) - m_lastMousePosition.x;
    const float dy = static_cast<float>(event->localPos().y()) - m_lastMousePosition.y;
    const float d = std::sqrt(dy * dy + dx * dx);
    // The turn is about the axis at right angles to the drag in the view.
    if (!zorvMouseRotation::turn(m_qrotation, m_temp_qrotation, vmath::Vector3<float>(dy / d, dx / d, 0.0f))) {
        return;
    }
    zorvMouseRotation::setRotation(m_rotationMatrix, m_qrotation);
    m_renderer->setRotationMatrix(m_rotationMatrix);
    m_temp_qrotation = m_qrotation;
    stepDone(event);
}

void QWidgetOpenGL3D::zoom3DMouseTools(QMouseEvent* event)
{
    // Dragging down enlarges.
    const float zoom = m_zoomFactor + (static_cast<float>(event->localPos().y()) - m_lastMousePosition.y) / 500.0f;
    if (zoom < kMinimumZoom) {
        m_zoomFactor = kMinimumZoom;
        return;
    }
    setZoom(zoom);
    stepDone(event);
}

void QWidgetOpenGL3D::move3DMouseTools(QMouseEvent* event)
{
    const float dx = (static_cast<float>(event->localPos().x()) - m_lastMousePosition.x) / 100.0f;
    const float dy = (static_cast<float>(event->localPos().y()) - m_lastMousePosition.y) / 100.0f;
    m_translationMatrix = vmath::Matrix4<float>::createTranslation(dx, -dy, 0.0f) * m_translationMatrix;
    m_renderer->setTranslationMatrix(m_translationMatrix);
    stepDone(event);
}

void QWidgetOpenGL3D::setZoom(float zoom)
{
    m_zoomFactor = zoom;
    m_scalationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix.setScale(zoom);
    m_renderer->setScaleMatrix(m_scalationMatrix);
}

void QWidgetOpenGL3D::stepDone(QMouseEvent* event)
{
    m_lastMousePosition = vmath::Vector2<float>(event->pos().x(), event->pos().y());
    updateGL();
}

// The rotation matrix is not taken over: the next rotate step builds it from
// the adopted quaternion. Nor is the zoom factor: zooming goes on from this
// view's own.
void QWidgetOpenGL3D::coordinateTransformationMatrices()
{
    if (!zorvControl::m_coregister_ok || !m_renderer ||
        zorvControl::m_coordinated_matrices_last_change_render_3d_id == m_renderer->getId()) {
        return;
    }
    zorvControl::m_coordinated_matrices_last_change_render_3d_id = m_renderer->getId();
    m_translationMatrix = zorvControl::m_coordinated_translationMatrix;
    m_scalationMatrix = zorvControl::m_coordinated_scalationMatrix;
    m_qrotation = zorvControl::m_coordinated_qrotation;
    m_temp_qrotation = zorvControl::m_coordinated_temp_qrotation;
}

void QWidgetOpenGL3D::updateCoordinatedTransformationMatrices()
{
    if (!zorvControl::m_coregister_ok || !m_renderer) {
        return;
    }
    zorvControl::m_coordinated_matrices_last_change_render_3d_id = m_renderer->getId();
    zorvControl::m_coordinated_translationMatrix = m_translationMatrix;
    zorvControl::m_coordinated_scalationMatrix = m_scalationMatrix;
    zorvMouseRotation::setRotation(zorvControl::m_coordinated_rotationMatrix, m_qrotation);
    zorvControl::m_coordinated_qrotation = m_qrotation;
    zorvControl::m_coordinated_temp_qrotation = m_temp_qrotation;
}

void QWidgetOpenGL3D::handTransformsToRenderer()
{
    m_renderer->setRotationMatrix(m_rotationMatrix);
    m_renderer->setScaleMatrix(m_scalationMatrix);
    m_renderer->setTranslationMatrix(m_translationMatrix);
}

void QWidgetOpenGL3D::resetTransformationMouseTools()
{
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    m_rotationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix = vmath::Matrix4<float>();
    m_translationMatrix = vmath::Matrix4<float>();
    if (m_renderer) {
        handTransformsToRenderer();
    }
    updateCoordinatedTransformationMatrices();
    m_zoomFactor = 1.0f;
    updateGL();
}

// The mask counts rows from the bottom. Indices come from whole pixels, so
// a fractional pointer position cannot shift a byte into the next row.
void QWidgetOpenGL3D::paintMaskPixel(int column, int row)
{
    // The mask keeps the size it was made for while a stroke is painted
    // across a resize; bytes beyond it are not painted.
    if (column < 0 || row < 0 || column >= m_maskWidth || row >= m_maskHeight) {
        return;
    }
    m_mask_paint[static_cast<size_t>(row) * static_cast<size_t>(m_maskWidth) + static_cast<size_t>(column)] = 1;
}

void QWidgetOpenGL3D::captureStroke(QMouseEvent* event)
{
    const int h = height();
    const double x = event->localPos().x();
    const double y = event->localPos().y();
    const int ex = static_cast<int>(x);
    const int ey = static_cast<int>(y);
    paintMaskPixel(ex, h - ey);

    // Close the gap to the previous point: diagonally until one coordinate
    // matches, then straight.
    int px = static_cast<int>(m_lastPaintPosition.x);
    int py = static_cast<int>(m_lastPaintPosition.y);
    const int stepX = m_lastPaintPosition.x <= ex ? 1 : -1;
    const int stepY = m_lastPaintPosition.y <= ey ? 1 : -1;
    while (px != ex || py != ey) {
        if (px != ex) {
            px += stepX;
        }
        if (py != ey) {
            py += stepY;
        }
        paintMaskPixel(px, h - py);
    }
    m_lastPaintPosition = vmath::Vector2<float>(static_cast<float>(ex), static_cast<float>(ey));

    // The stroke has room for a fixed number of points; the outline in the
    // mask goes on beyond them.
    if (zorvControl::m_size_points < zorvControl::kMaxPaintPoints) {
        zorvControl::m_points_paint[zorvControl::m_size_points] =
            vmath::Vector3<float>(static_cast<float>(x), static_cast<float>(h - y), 0.0f);
        ++zorvControl::m_size_points;
    }
    update();
}

// Each press of the Paint button allows one stroke.
void QWidgetOpenGL3D::endStroke()
{
    zorvControl::m_status_paint = false;
    std::fill(m_mask_paint.begin(), m_mask_paint.end(), 0);
    zorvControl::m_size_points = 0;
    update();
}
