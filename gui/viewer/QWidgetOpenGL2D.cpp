/*
 * Lets the pointer turn and move one slice, and separately the plane matrices that the same
 * renderer holds. A press records the starting points; each later move is measured from the one
 * before, gathered into a rotation or translation matrix, handed to the renderer and drawn at
 * once. Slice and plane share the rotate step and the last mouse position but keep their own
 * quaternions and matrices.
 */
#include "QWidgetOpenGL2D.h"

#include "zorvMouseRotation.h"
#include "zorvRender2D.h"

#include <QImage>
#include <QMouseEvent>

#include <cmath>

QWidgetOpenGL2D::QWidgetOpenGL2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGLSlice(format, parent, shareWidget, flags), m_renderer(nullptr)
{
    if (renderer) {
        const int type = renderer->getType();
        if (type == ZORV_RENDERER_2D_CORONAL_GL_330_CORE || type == ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE ||
            type == ZORV_RENDERER_2D_AXIAL_GL_330_CORE) {
            // The type is checked first because static_cast verifies nothing itself; any other
            // renderer leaves m_renderer null.
            m_renderer = static_cast<zorvRender2D*>(renderer);
            setSliceRenderer(m_renderer, m_renderer);
        }
    }
}

void QWidgetOpenGL2D::saveImageToFile(QString filename)
{
    const QImage frame = grabFrameBuffer(false);
    // Nearest-neighbour scaling repeats pixels instead of blending them: a 400 by 300 view is
    // saved at 800 by 600.
    frame
        .scaled(static_cast<int>(width() * 2.0), static_cast<int>(height() * 2.0), Qt::IgnoreAspectRatio,
                Qt::FastTransformation)
        .save(filename);
}

void QWidgetOpenGL2D::doInitializeGL()
{
    QWidgetOpenGLSlice::doInitializeGL();
    m_planeQrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_planeTempQrotation = m_planeQrotation;
}

void QWidgetOpenGL2D::mousePressEvent(QMouseEvent* event)
{
    QWidgetOpenGLSlice::mousePressEvent(event);
    m_lastPlaneUnprojected = lastUnprojected();
}

bool QWidgetOpenGL2D::rotateStep(QMouseEvent* event, vmath::Quaternion<float>& q, vmath::Quaternion<float>& lastGood,
                                 vmath::Matrix4<float>& matrix)
{
    // The sense of the turn comes from the horizontal motion alone.
    const float dx = static_cast<float>(event->localPos().x()) - m_lastMousePosition.x;
    // Dividing by its own size leaves the sign alone: a dx of -4 gives -1 and a dx of 7 gives 1,
    // however far the pointer went.
    const vmath::Vector3<float> axis(0.0f, 0.0f, dx / std::fabs(dx));
    if (!zorvMouseRotation::turn(q, lastGood, axis)) {
        return false;
    }
    zorvMouseRotation::setRotation(matrix, q);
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
    // The step since the last event joins those gathered before: from u.x 10 to 12 it adds 2 along
    // x.
    m_planeTranslationMatrix =
        vmath::Matrix4<float>::createTranslation(u.x - m_lastPlaneUnprojected.x, u.y - m_lastPlaneUnprojected.y, 0.0f) *
        m_planeTranslationMatrix;
    m_renderer->setPlaneTranslationMatrix(m_planeTranslationMatrix);
    m_lastPlaneUnprojected = vmath::Vector2<float>(u.x, u.y);
    updateGL();
}
