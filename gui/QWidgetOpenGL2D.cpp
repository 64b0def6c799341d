/*
 * Shows one slice renderer in a GL widget and turns mouse drags into matrices for it. A press
 * records the pointer in window and in model coordinates; each move then applies the difference
 * since the last recorded point, multiplies it onto an accumulated matrix, hands that to the
 * renderer and repaints. Apart from the tools, left drags go to the renderer itself in cursor or
 * clip plane mode, with the state shared between views kept in zorvControl's static members.
 * Without a slice renderer the widget stays blank and its tools do nothing.
 */
#include "QWidgetOpenGL2D.h"

#include "zorvControl.h"
#include "zorvMouseRotation.h"
#include "zorvRender2D.h"

#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

QWidgetOpenGL2D::QWidgetOpenGL2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGL(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
    , m_mouseState(false)
    , m_idButtomMenuMouseTools(kToolNone)
    , m_lastMousePosition(0.0f, 0.0f)
    , m_pressUnprojected(0.0f, 0.0f, 0.0f)
    , m_lastUnprojected(0.0f, 0.0f)
{
    if (renderer) {
        // The type is checked before the downcast; a renderer of another kind leaves m_renderer
        // null, which the other methods test for.
        const int type = renderer->getType();
        if (type == ZORV_RENDERER_2D_CORONAL_GL_330_CORE || type == ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE ||
            type == ZORV_RENDERER_2D_AXIAL_GL_330_CORE) {
            m_renderer = static_cast<zorvRender2D*>(renderer);
            m_renderer->setStateCursor2D(false);
        }
    }
}

void QWidgetOpenGL2D::doInitializeGL()
{
    makeCurrent();
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    m_planeQrotation = m_qrotation;
    m_planeTempQrotation = m_qrotation;
    if (m_renderer) {
        // initializeGL has already made this call, so the shared flag makes it return at once.
        initializeGlew();
        // With GL_LEQUAL a fragment at the depth already stored still passes, so what is drawn
        // later at the same depth shows on top.
        glDepthFunc(GL_LEQUAL);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        m_renderer->initialize();
    }
}

void QWidgetOpenGL2D::doResizeGL(int width, int height)
{
    makeCurrent();
    if (m_renderer) {
        m_renderer->resize(width, height);
    }
}

void QWidgetOpenGL2D::doPaintGL()
{
    if (!m_renderer) {
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_renderer->render();
}

zorvAbstractRender* QWidgetOpenGL2D::getRendered()
{
    return m_renderer;
}

void QWidgetOpenGL2D::saveImageToFile(QString filename)
{
    const QImage frame = grabFrameBuffer(false);
    // Twice the widget's size in both directions, so the proportions hold: a 300 x 200 view is
    // saved as 600 x 400. Fast transformation repeats pixels instead of blending them, and the
    // image format follows from the file name's suffix.
    frame.scaled(static_cast<int>(width() * 2.0), static_cast<int>(height() * 2.0), Qt::IgnoreAspectRatio,
                 Qt::FastTransformation)
        .save(filename);
}

void QWidgetOpenGL2D::setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools)
{
    this->m_idButtomMenuMouseTools = m_idButtomMenuMouseTools;
}

void QWidgetOpenGL2D::resetTransformationMouseTools()
{
    // The quaternions go back along with the matrices: rotateStep builds the matrix from the
    // accumulated quaternion, so an old one would bring the former angle back at the next drag.
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    m_rotationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix = vmath::Matrix4<float>();
    m_translationMatrix = vmath::Matrix4<float>();
    if (m_renderer) {
        m_renderer->setRotationMatrix(m_rotationMatrix);
        m_renderer->setScaleMatrix(m_scalationMatrix);
        m_renderer->setTranslationMatrix(m_translationMatrix);
    }
    updateGL();
}

// The renderer rebuilds its overlay text on a new slice or orientation, so
// this view's context is made current first. In cursor mode the slice moves
// the shared cursor along this view's axis: every view follows the cursor,
// so a slice set alone would be taken back by the next frame.
void QWidgetOpenGL2D::setSlices(int slice)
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

void QWidgetOpenGL2D::setVoxelOrder(int VoxelOrder)
{
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    // Maps the negative ids that QButtonGroup assigns by itself, counting down from -2, to orders
    // from 0: -2 gives 0, -3 gives 1, -4 gives 2.
    m_renderer->setVoxelOrder(std::abs(VoxelOrder) - 2);
    updateGL();
}

void QWidgetOpenGL2D::setMouseState(bool state)
{
    m_mouseState = state;
    if (!m_renderer) {
        return;
    }
    makeCurrent();
    m_renderer->setStateCursor2D(state);
    updateGL();
}

// Reads the depth under the pointer and unprojects it through the renderer's current matrices. The
// renderer must not be null; callers check that first.
vmath::Vector3<float> QWidgetOpenGL2D::coordinatesMousePosition(QMouseEvent* event)
{
    makeCurrent();
    const int px = static_cast<int>(event->localPos().x());
    const int py = static_cast<int>(event->localPos().y());
    int viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Qt counts rows from the top, OpenGL from the bottom: in a viewport 400 high, y 100 becomes
    // 300.
    const float windowY = static_cast<float>(viewport[3]) - static_cast<float>(py);
    // A pointer outside the framebuffer reads nothing: it then lies on the
    // far plane, the depth the views are cleared to.
    float depth = 1.0f;
    glReadPixels(px, static_cast<int>(windowY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    float out[3] = {0.0f, 0.0f, 0.0f};
    m_renderer->glhfUnproject(static_cast<float>(px), windowY, depth, m_renderer->getMVPMatrix(), viewport, out);
    return vmath::Vector3<float>(out[0], out[1], out[2]);
}

bool QWidgetOpenGL2D::handsPointerToRenderer(QMouseEvent* event) const
{
    // The comparison is exact, so the left button held together with another one does not count.
    return event->buttons() == Qt::LeftButton && (m_mouseState || zorvControl::m_stateClipPlane);
}

void QWidgetOpenGL2D::mousePressEvent(QMouseEvent* event)
{
    m_lastMousePosition = vmath::Vector2<float>(event->localPos().x(), event->localPos().y());
    if (m_renderer) {
        m_pressUnprojected = coordinatesMousePosition(event);
        // Both drag references start at the press point, so the first move of a slice or plane
        // tool measures from there and not from the end of an earlier drag.
        m_lastUnprojected = vmath::Vector2<float>(m_pressUnprojected.x, m_pressUnprojected.y);
        m_lastPlaneUnprojected = m_lastUnprojected;
        if (handsPointerToRenderer(event)) {
            m_renderer->setMouseInitPosition(static_cast<int>(event->localPos().x()),
                                             static_cast<int>(event->localPos().y()));
            zorvControl::mousePressed = true;
        }
    }
    if (m_renderer) {
        emit lastFocus(m_renderer->getAxis() + 1);
    }
    emit updateCursor();
}

void QWidgetOpenGL2D::mouseMoveEvent(QMouseEvent* event)
{
    zorvControl::mouseInMove = true;
    if (m_renderer) {
        if (handsPointerToRenderer(event)) {
            m_renderer->setMousePosition(static_cast<int>(event->localPos().x()),
                                         static_cast<int>(event->localPos().y()));
        }
        // Runs even when the renderer has just taken the position, and for whichever button is
        // held; the selected tool alone decides what happens.
        mouseEventTools(event);
    }
    emit updateCursor();
}

void QWidgetOpenGL2D::mouseReleaseEvent(QMouseEvent*)
{
    // Cleared whichever button went up, and also when the press was never handed to the renderer.
    zorvControl::mousePressed = false;
    zorvControl::mouseInMove = false;
    zorvControl::last_focus_cursor3D = -1;
    emit updateCursor();
}

void QWidgetOpenGL2D::mouseEventTools(QMouseEvent* event)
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

bool QWidgetOpenGL2D::rotateStep(QMouseEvent* event, vmath::Quaternion<float>& q, vmath::Quaternion<float>& lastGood,
                                 vmath::Matrix4<float>& matrix)
{
    // The sense of the turn comes from the horizontal motion alone.
    const float dx = static_cast<float>(event->localPos().x()) - m_lastMousePosition.x;
    // Only the sign of dx is left: a move from x 100 to 93 gives -1, as does one from 100 to 99,
    // so the axis carries direction but not distance. A dx of 0 gives 0/0, which is NaN and no
    // direction.
    const vmath::Vector3<float> axis(0.0f, 0.0f, dx / std::fabs(dx));
    if (!zorvMouseRotation::turn(q, lastGood, axis)) {
        return false;
    }
    zorvMouseRotation::setRotation(matrix, q);
    // The reference point moves on only after a successful step; a refused one leaves it, so the
    // next event measures from the same place.
    m_lastMousePosition = vmath::Vector2<float>(event->pos().x(), event->pos().y());
    lastGood = q;
    return true;
}

void QWidgetOpenGL2D::rotate2DmouseTools(QMouseEvent* event)
{
    if (!rotateStep(event, m_qrotation, m_temp_qrotation, m_rotationMatrix)) {
        return;
    }
    m_renderer->setRotationMatrix(m_rotationMatrix);
    updateGL();
}

void QWidgetOpenGL2D::rotate2DPlaneMouseTools(QMouseEvent* event)
{
    if (!m_renderer || !rotateStep(event, m_planeQrotation, m_planeTempQrotation, m_planeRotationMatrix)) {
        return;
    }
    m_renderer->setPlaneRotationMatrix(m_planeRotationMatrix);
    updateGL();
}

void QWidgetOpenGL2D::move2DPlaneMouseTools(QMouseEvent* event)
{
    if (!m_renderer) {
        return;
    }
    const vmath::Vector3<float> u = coordinatesMousePosition(event);
    // The new step is multiplied from the left onto the moves so far: from (0.10, 0.20) to (0.15,
    // 0.18) it adds (0.05, -0.02).
    m_planeTranslationMatrix = vmath::Matrix4<float>::createTranslation(u.x - m_lastPlaneUnprojected.x,
                                                                        u.y - m_lastPlaneUnprojected.y, 0.0f) *
                               m_planeTranslationMatrix;
    m_renderer->setPlaneTranslationMatrix(m_planeTranslationMatrix);
    m_lastPlaneUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}

void QWidgetOpenGL2D::zoom2DmouseTools(QMouseEvent* event)
{
    const vmath::Vector3<float> u = coordinatesMousePosition(event);
    // Moving up enlarges, moving down shrinks: a rise of 0.4 model units gives 1.1, a drop of 0.4
    // gives 0.9.
    const float f = 1.0f + 0.25f * (u.y - m_lastUnprojected.y);
    // A drop of 4 units or more would make the factor zero or negative, collapsing or mirroring
    // the slice. Written as a negation, the test also turns away NaN, which would otherwise stay
    // in the accumulated matrix.
    if (!(f > 0.0f)) {
        return;
    }
    m_scalationMatrix = vmath::Matrix4<float>::createScale(f, f, f) * m_scalationMatrix;
    m_renderer->setScaleMatrix(m_scalationMatrix);
    m_lastUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}

void QWidgetOpenGL2D::move2DMouseTools(QMouseEvent* event)
{
    const vmath::Vector3<float> u = coordinatesMousePosition(event);
    m_translationMatrix =
        vmath::Matrix4<float>::createTranslation(u.x - m_lastUnprojected.x, u.y - m_lastUnprojected.y, 0.0f) *
        m_translationMatrix;
    m_renderer->setTranslationMatrix(m_translationMatrix);
    m_lastUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}
