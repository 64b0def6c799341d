/*
 * Turns mouse input and GUI settings into calls on one 3D renderer and repaints with the result.
 * Drags and wheel turns go through m_tools, which keeps the transforms, reports what changed and
 * hands that to the renderer. While zorvControl::m_status_paint is set, left drags are recorded as
 * a stroke instead, in the mask and in zorvControl's point list, and the tools make no step. The
 * pointer to the renderer may be null, so the GL callbacks and setting slots test it before using
 * it. Calls that make the renderer rebuild framebuffers need this view's context current first.
 */
#include "QWidgetOpenGL3D.h"

#include "zorvControl.h"
#include "zorvRender3D.h"

#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iostream>

QWidgetOpenGL3D::QWidgetOpenGL3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
    , m_idButtomMenuMouseTools(zorvMouseTools3D::kToolRotate)
    , m_lastPaintPosition(0.0f, 0.0f)
    , m_maskWidth(0)
    , m_maskHeight(0)
{
    // The type tag is checked before the static_cast, which checks nothing itself. With a null or
    // different renderer m_renderer stays null, and the view exists but draws nothing.
    if (renderer && renderer->getType() == ZORV_RENDERER_3D_GL_330_CORE_TOLVEN) {
        m_renderer = static_cast<zorvRender3D*>(renderer);
    } else {
        std::cerr << "QWidgetOpenGL3D: Renderer is not a ZORV_RENDERER_3D_GL_330_CORE_TOLVEN!" << std::endl;
    }
    // The point count is shared through zorvControl, so creating a view also drops the points of a
    // stroke recorded elsewhere.
    zorvControl::m_size_points = 0;
    resetPaintMask();
}

// Sizes and buffer change together, because paintMaskPixel checks its indices against the stored
// sizes and not against the buffer. The factors are widened before multiplying so that the product
// is not computed in int.
void QWidgetOpenGL3D::resetPaintMask()
{
    m_maskWidth = width();
    m_maskHeight = height();
    m_mask_paint.assign(static_cast<size_t>(m_maskWidth) * static_cast<size_t>(m_maskHeight), 0);
}

void QWidgetOpenGL3D::doInitializeGL()
{
    m_tools.reset();
    if (m_renderer) {
        // The renderer gets its widget before initialize() runs, and the context is made current
        // before the first GL call below.
        m_renderer->setWidget(this);
    }
    m_idButtomMenuMouseTools = zorvMouseTools3D::kToolRotate;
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
    // A resize during paint mode leaves the mask alone, since rebuilding it would wipe the outline
    // painted so far.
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
    // Null when the constructor refused the renderer it was given.
    return m_renderer;
}

void QWidgetOpenGL3D::saveImageToFile(QString filename)
{
    // The image is taken without an alpha channel, and QImage picks the file format from the
    // name's suffix.
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGL3D::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    // The parameter hides the member of the same name, so this-> is needed; without it the
    // parameter would be assigned to itself.
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGL3D::setEnabledThreshold(int id)
{
    if (!m_renderer) {
        return;
    }
    // Any id other than 0 switches the threshold on.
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

void QWidgetOpenGL3D::setEnableFixedLowSteps(bool enable)
{
    if (m_renderer) {
        m_renderer->setEnableFixedLowSteps(enable);
    }
}

void QWidgetOpenGL3D::setEnableProgressiveRefinement(bool enable)
{
    if (m_renderer) {
        m_renderer->setEnableProgressiveRefinement(enable);
    }
}

void QWidgetOpenGL3D::setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZFront,
                                        float fZBack)
{
    if (!m_renderer) {
        return;
    }
    // Maps fractions of the extent, 0 to 1, onto the range -1 to 1: 0 becomes -1, 0.25 becomes
    // -0.5 and 1 stays 1. The order of the six values is kept.
    m_renderer->setClippingValues(2 * fXLeft - 1, 2 * fXRight - 1, 2 * fYBottom - 1, 2 * fYTop - 1, 2 * fZFront - 1,
                                  2 * fZBack - 1);
    updateGL();
}

void QWidgetOpenGL3D::mousePressEvent(QMouseEvent* event)
{
    const float x = static_cast<float>(event->localPos().x());
    const float y = static_cast<float>(event->localPos().y());
    // The press position is the starting point for both uses of a drag: the tools measure their
    // first step from it, and captureStroke draws its first connecting line from it.
    m_tools.press(x, y);
    m_lastPaintPosition = vmath::Vector2<float>(x, y);
    emit lastFocus(0);
}

void QWidgetOpenGL3D::mouseReleaseEvent(QMouseEvent*)
{
    // The release of any button ends the stroke, not just the left one. The signal below is
    // emitted with or without a stroke.
    if (zorvControl::m_status_paint) {
        endStroke();
    }
    emit releaseMouseOnWidget();
}

void QWidgetOpenGL3D::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->localPos();
    // The comparison is exact, so nothing is painted while a second button is held as well.
    // Positions outside the widget are skipped and leave m_lastPaintPosition as it was; when the
    // pointer comes back, the stroke is joined by a line from the last point inside.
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
    // A result of None means that no transform changed, so the renderer is left alone and no frame
    // is drawn.
    const zorvMouseTools3D::Change change = m_tools.wheel(event->angleDelta().y());
    if (change != zorvMouseTools3D::None) {
        m_tools.handOver(change, *m_renderer);
        updateGL();
    }
}

// The order matters: adopt first, so the step builds on the transforms shared last, then step,
// then publish the outcome. In paint mode the step is left out, but adopting and publishing still
// happen.
void QWidgetOpenGL3D::mouseEventTools(QMouseEvent* event)
{
    coordinateTransformationMatrices();
    if (!zorvControl::m_status_paint && m_renderer) {
        toolStep(m_idButtomMenuMouseTools, event);
    }
    updateCoordinatedTransformationMatrices();
}

// The caller must have made sure that there is a renderer, as mouseEventTools does, because the
// hand-over dereferences it. Only the part named by change is handed over.
void QWidgetOpenGL3D::toolStep(int tool, QMouseEvent* event)
{
    const zorvMouseTools3D::Change change =
        m_tools.drag(tool, static_cast<float>(event->localPos().x()), static_cast<float>(event->localPos().y()));
    if (change != zorvMouseTools3D::None) {
        m_tools.handOver(change, *m_renderer);
        updateGL();
    }
}

// Rotates whatever tool is chosen in the menu. Like the zoom and move variants below, it neither
// adopts nor publishes shared transforms; that is left to the caller.
void QWidgetOpenGL3D::rotate3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolRotate, event);
}

void QWidgetOpenGL3D::zoom3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolZoom, event);
}

void QWidgetOpenGL3D::move3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolMove, event);
}

void QWidgetOpenGL3D::coordinateTransformationMatrices()
{
    if (m_renderer) {
        // The renderer's id tells m_tools which view is asking; publishing below uses the same id.
        m_tools.adopt(m_renderer->getId());
    }
}

void QWidgetOpenGL3D::updateCoordinatedTransformationMatrices()
{
    if (m_renderer) {
        m_tools.publish(m_renderer->getId());
    }
}

void QWidgetOpenGL3D::resetTransformationMouseTools()
{
    // The renderer receives all transforms here, not just a changed part, since a reset can touch
    // each of them. Publishing afterwards passes the reset on to the co-registered views, which
    // would otherwise keep the old transforms.
    m_tools.reset();
    if (m_renderer) {
        m_tools.handAll(*m_renderer);
    }
    updateCoordinatedTransformationMatrices();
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

// Records one pointer position twice: as whole pixels in the mask, joined to the previous
// position, and with its fraction as a point in zorvControl. The caller has checked that the
// position lies inside the widget.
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
    // From (10, 10) to (13, 11) this visits (11, 11), (12, 11) and (13, 11). Each coordinate stops
    // once it matches, so the loop ends after as many passes as the larger of the two distances,
    // and not at all when the pointer stayed on its pixel.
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
        // Points are kept with y counted upwards from the bottom edge: in a view 100 high, y =
        // 30.5 is stored as 69.5.
        zorvControl::m_points_paint[zorvControl::m_size_points] =
            vmath::Vector3<float>(static_cast<float>(x), static_cast<float>(h - y), 0.0f);
        ++zorvControl::m_size_points;
    }
    update();
}

// Each press of the Paint button allows one stroke.
void QWidgetOpenGL3D::endStroke()
{
    // Clearing the flag gives later drags back to the tools. The mask is zeroed but keeps its
    // size, so its stored width and height stay valid.
    zorvControl::m_status_paint = false;
    std::fill(m_mask_paint.begin(), m_mask_paint.end(), 0);
    zorvControl::m_size_points = 0;
    update();
}
