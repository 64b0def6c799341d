#include "QWidgetOpenGLSlice.h"

#include "zorvAbstractRender.h"
#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvSliceViewRenderer.h"

#include <QMouseEvent>

#include <cstdlib>

QWidgetOpenGLSlice::QWidgetOpenGLSlice(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                                       Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_lastMousePosition(0.0f, 0.0f)
    , m_rendered(nullptr)
    , m_renderer(nullptr)
    , m_mouseState(false)
    , m_idButtomMenuMouseTools(kToolNone)
    , m_pressUnprojected(0.0f, 0.0f, 0.0f)
    , m_lastUnprojected(0.0f, 0.0f)
{
}

void QWidgetOpenGLSlice::setSliceRenderer(zorvAbstractRender* rendered, zorvSliceViewRenderer* renderer)
{
    m_rendered = rendered;
    m_renderer = renderer;
    if (m_renderer) {
        m_renderer->setStateCursor2D(false);
    }
}

void QWidgetOpenGLSlice::doInitializeGL()
{
    makeCurrent();
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    if (m_renderer) {
        initializeGlew();
        m_rendered->initialize();
    }
}

void QWidgetOpenGLSlice::doResizeGL(int width, int height)
{
    makeCurrent();
    if (m_renderer) {
        m_rendered->resize(width, height);
    }
}

void QWidgetOpenGLSlice::doPaintGL()
{
    if (!m_renderer) {
        return;
    }
    {
        zorvGLStateGuard clearing;
        clearing.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    m_rendered->render();
}

zorvAbstractRender* QWidgetOpenGLSlice::getRendered()
{
    return m_rendered;
}

int QWidgetOpenGLSlice::planeSlice()
{
    if (!m_renderer) {
        return 0;
    }
    // The renderer relabels its overlay on a new slice.
    makeCurrent();
    m_renderer->followPlane();
    return m_renderer->getSliced();
}

void QWidgetOpenGLSlice::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGLSlice::resetTransformationMouseTools()
{
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    m_rotationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix = vmath::Matrix4<float>();
    m_translationMatrix = vmath::Matrix4<float>();
    if (m_renderer) {
        m_renderer->setRotationMatrix(m_rotationMatrix);
        m_renderer->setScaleMatrix(m_scalationMatrix);
        m_renderer->setTranslationMatrix(m_translationMatrix);
        resetRenderer();
    }
    updateGL();
}

void QWidgetOpenGLSlice::setSlices(int slice)
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    if (m_mouseState) {
        m_renderer->setCursorSlice(slice);
    } else {
        m_renderer->setSliced(slice);
    }
    updateGL();
}

void QWidgetOpenGLSlice::setVoxelOrder(int VoxelOrder)
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setVoxelOrder(std::abs(VoxelOrder) - 2);
    updateGL();
}

void QWidgetOpenGLSlice::setMouseState(bool state)
{
    m_mouseState = state;
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setStateCursor2D(state);
    updateGL();
}

vmath::Vector3<float> QWidgetOpenGLSlice::coordinatesMousePosition(QMouseEvent* event)
{
    makeCurrent();
    const int px = static_cast<int>(event->localPos().x());
    const int py = static_cast<int>(event->localPos().y());
    const int* viewport = m_renderer->viewport();
    const float windowY = static_cast<float>(viewport[3]) - static_cast<float>(py);
    // A pointer outside the framebuffer reads nothing: it then lies on the
    // far plane, the depth the views are cleared to.
    float depth = 1.0f;
    glReadPixels(px, static_cast<int>(windowY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    float out[3] = {0.0f, 0.0f, 0.0f};
    m_renderer->glhfUnproject(static_cast<float>(px), windowY, depth, m_renderer->getMVPMatrix(), viewport, out);
    return vmath::Vector3<float>(out[0], out[1], out[2]);
}

bool QWidgetOpenGLSlice::handsPointerToRenderer(QMouseEvent* event) const
{
    return event->buttons() == Qt::LeftButton && (m_mouseState || zorvControl::m_stateClipPlane);
}

// A press starts a drag but moves nothing: the renderer's drag step, which
// measures from the shared cursor's place, waits for the motion after it.
//
// Each pointer event has every view it changes draw one frame, this view's
// first (it moves the cursor and the plane the others follow), all shown
// together as the event ends: the next event, for which Qt merges the moves
// that came meanwhile, then finds the views drawn and none behind.
void QWidgetOpenGLSlice::mousePressEvent(QMouseEvent* event)
{
    RepaintHold hold({this});
    zorvControl::mouseInMove = false;
    m_lastMousePosition = vmath::Vector2<float>(event->localPos().x(), event->localPos().y());
    if (m_renderer) {
        m_pressUnprojected = coordinatesMousePosition(event);
        m_lastUnprojected = vmath::Vector2<float>(m_pressUnprojected.x, m_pressUnprojected.y);
        if (handsPointerToRenderer(event)) {
            m_renderer->setMouseInitPosition(static_cast<int>(event->localPos().x()),
                                             static_cast<int>(event->localPos().y()));
            zorvControl::mousePressed = true;
        }
        emit lastFocus(m_renderer->getAxis() + 1);
    }
    emit updateCursor();
}

// Only a drag moves anything. Qt also hands a view a move with no button
// held: the one it sends before a press away from where the pointer was
// last seen.
void QWidgetOpenGLSlice::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton) {
        return;
    }
    RepaintHold hold({this});
    zorvControl::mouseInMove = true;
    if (m_renderer) {
        if (handsPointerToRenderer(event)) {
            m_renderer->setMousePosition(static_cast<int>(event->localPos().x()),
                                         static_cast<int>(event->localPos().y()));
        }
        mouseEventTools(event);
    }
    emit updateCursor();
}

void QWidgetOpenGLSlice::mouseReleaseEvent(QMouseEvent*)
{
    RepaintHold hold({this});
    zorvControl::mousePressed = false;
    zorvControl::mouseInMove = false;
    zorvControl::last_focus_cursor3D = -1;
    emit updateCursor();
}

void QWidgetOpenGLSlice::mouseEventTools(QMouseEvent* event)
{
    switch (m_idButtomMenuMouseTools) {
    case kToolZoom:
        zoom2DmouseTools(event);
        break;
    case kToolRotate:
        rotate2DmouseTools(event);
        break;
    case kToolMove:
        move2DMouseTools(event);
        break;
    default:
        break;
    }
}

void QWidgetOpenGLSlice::zoom2DmouseTools(QMouseEvent* event)
{
    const vmath::Vector3<float> u = coordinatesMousePosition(event);
    const float f = 1.0f + 0.25f * (u.y - m_lastUnprojected.y);
    if (!(f > 0.0f)) {
        return;
    }
    m_scalationMatrix = vmath::Matrix4<float>::createScale(f, f, f) * m_scalationMatrix;
    m_renderer->setScaleMatrix(m_scalationMatrix);
    m_lastUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}

void QWidgetOpenGLSlice::move2DMouseTools(QMouseEvent* event)
{
    const vmath::Vector3<float> u = coordinatesMousePosition(event);
    m_translationMatrix =
        vmath::Matrix4<float>::createTranslation(u.x - m_lastUnprojected.x, u.y - m_lastUnprojected.y, 0.0f) *
        m_translationMatrix;
    m_renderer->setTranslationMatrix(m_translationMatrix);
    m_lastUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}
