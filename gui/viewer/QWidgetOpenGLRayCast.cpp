/*
 * Turns mouse, wheel and slider input into transforms and settings for one ray caster, then
 * repaints. A drag step goes through m_tools, which reports what changed; that change is handed to
 * the frame, and the redraw waits for pending input. Around the step the shared transforms are
 * adopted and then published, so co-registered views stay in line. During a drag the frame's scale
 * is lowered for a cheaper picture and put back afterwards. Without a frame the controls do
 * nothing.
 */
#include "QWidgetOpenGLRayCast.h"

#include "zorvControl.h"
#include "zorvRayCastFrame.h"

#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The coarsest a drag's frame is ray-cast at, on each side: coarser still,
// the picture no longer tells what is dragged.
constexpr double kCoarsestScale = 0.125;

} // namespace

QWidgetOpenGLRayCast::QWidgetOpenGLRayCast(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                                           Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_idButtomMenuMouseTools(zorvMouseTools3D::kToolRotate)
    , m_frame(nullptr)
{
}

void QWidgetOpenGLRayCast::doInitializeGL()
{
    m_idButtomMenuMouseTools = zorvMouseTools3D::kToolRotate;
    m_tools.reset();
    if (m_frame) {
        m_frame->setWidget(this);
    }
    makeCurrent();
    if (m_frame) {
        m_frame->initialize();
    }
}

void QWidgetOpenGLRayCast::doResizeGL(int width, int height)
{
    makeCurrent();
    if (m_frame) {
        m_frame->resize(width, height);
    }
}

zorvAbstractRender* QWidgetOpenGLRayCast::getRendered()
{
    return m_frame;
}

void QWidgetOpenGLRayCast::saveImageToFile(QString filename)
{
    grabFrameBuffer(false).save(filename);
}

void QWidgetOpenGLRayCast::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGLRayCast::setFBOSize(int iSelected)
{
    if (!m_frame) {
        return;
    }
    makeCurrent();
    m_frame->setFBOSize(iSelected);
    m_frame->render();
    updateGL();
}

void QWidgetOpenGLRayCast::setSteps(int numSteps)
{
    if (!m_frame) {
        return;
    }
    m_frame->setSteps(numSteps);
    updateGL();
}

void QWidgetOpenGLRayCast::setFixedLowSteps()
{
    if (!m_frame) {
        return;
    }
    makeCurrent();
    m_frame->setFixedLowSteps();
    updateGL();
}

void QWidgetOpenGLRayCast::unsetFixedLowSteps()
{
    if (!m_frame) {
        return;
    }
    makeCurrent();
    m_frame->unsetFixedLowSteps();
    updateGL();
}

void QWidgetOpenGLRayCast::setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZBack,
                                             float fZFront)
{
    if (!m_frame) {
        return;
    }
    // Maps each fraction from 0..1 to -1..1: 0 gives -1, 0.25 gives -0.5 and 1 gives 1. Values
    // outside 0..1 are not clamped here.
    m_frame->setClippingValues(2 * fXLeft - 1, 2 * fXRight - 1, 2 * fYBottom - 1, 2 * fYTop - 1, 2 * fZBack - 1,
                               2 * fZFront - 1);
    // A box that follows a drag (a slider's, a slice view's) is drawn as
    // the drag's other frames, its last move after the release too.
    if (followsPointer()) {
        updateAfterInput();
    } else {
        updateGL();
    }
}

void QWidgetOpenGLRayCast::resetTransformationMouseTools()
{
    m_tools.reset();
    // resetRenderer() stays inside this test because an override may use its renderer without
    // testing it.
    if (m_frame) {
        m_tools.handAll(*m_frame);
        resetRenderer();
    }
    // Published without adopting first: adopting here could bring back the shared transforms that
    // the reset has just cleared.
    updateCoordinatedTransformationMatrices();
    updateGL();
}

void QWidgetOpenGLRayCast::wheelEvent(QWheelEvent* event)
{
    if (zorvControl::m_status_paint || !m_frame) {
        return;
    }
    const zorvMouseTools3D::Change change = m_tools.wheel(event->angleDelta().y());
    if (change != zorvMouseTools3D::None) {
        m_tools.handOver(change, *m_frame);
        updateGL();
    }
}

void QWidgetOpenGLRayCast::mouseEventTools(QMouseEvent* event)
{
    // Adopted before the step, so that the drag builds on the latest shared transforms instead of
    // overwriting another view's change with older ones.
    coordinateTransformationMatrices();
    if (m_frame && toolsAct()) {
        toolStep(m_idButtomMenuMouseTools, event);
    }
    updateCoordinatedTransformationMatrices();
}

void QWidgetOpenGLRayCast::toolStep(int tool, QMouseEvent* event)
{
    const zorvMouseTools3D::Change change =
        m_tools.drag(tool, static_cast<float>(event->localPos().x()), static_cast<float>(event->localPos().y()));
    if (change != zorvMouseTools3D::None && m_frame) {
        m_tools.handOver(change, *m_frame);
        updateAfterInput();
    }
}

float QWidgetOpenGLRayCast::dragScale(double costFraction)
{
    // Cost grows with the pixel count, the square of the side, hence the root: a quarter of the
    // cost gives half of each side. A fraction of 0.01 gives 0.1, raised to 0.125. A negative
    // fraction counts as zero, which keeps the root defined.
    return static_cast<float>(std::clamp(std::sqrt(std::max(0.0, costFraction)), kCoarsestScale, 1.0));
}

double QWidgetOpenGLRayCast::coarsenNextFrame(double costFraction)
{
    if (!m_frame || costFraction >= 1.0) {
        return 1.0;
    }
    m_frame->setReducedScale(dragScale(costFraction));
    // The frame may still draw at full size after being given a scale; the scale is then put back
    // and the full cost reported.
    if (!m_frame->drawsReduced()) {
        m_frame->setReducedScale(1.0f);
        return 1.0;
    }
    // The share is measured from the sizes really drawn, not copied from the request: at the
    // coarsest scale, 0.125 on each side, it is about 1/64 even if less was asked for.
    return static_cast<double>(m_frame->drawnWidth()) * m_frame->drawnHeight() /
           (static_cast<double>(m_frame->scaledWidth()) * m_frame->scaledHeight());
}

bool QWidgetOpenGLRayCast::drewStillFrame() const
{
    // A view without a frame counts as still, as it has no coarse picture to replace.
    return !m_frame || !m_frame->drawsReduced();
}

void QWidgetOpenGLRayCast::endCoarseFrame()
{
    // The reduced scale lasts until it is set again, so without this call later still frames would
    // stay coarse.
    if (m_frame) {
        m_frame->setReducedScale(1.0f);
    }
}

void QWidgetOpenGLRayCast::coordinateTransformationMatrices()
{
    if (m_frame) {
        m_tools.adopt(m_frame->getId());
    }
}

void QWidgetOpenGLRayCast::updateCoordinatedTransformationMatrices()
{
    if (m_frame) {
        m_tools.publish(m_frame->getId());
    }
}
