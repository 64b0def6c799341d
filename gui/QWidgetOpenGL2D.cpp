#include "QWidgetOpenGL2D.h"

#include "zorvMouseRotation.h"
#include "zorvRender2D.h"

#include <QImage>
#include <QMouseEvent>

#include <cmath>

QWidgetOpenGL2D::QWidgetOpenGL2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGLSlice(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
{
    if (renderer) {
        const int type = renderer->getType();
        if (type == ZORV_RENDERER_2D_CORONAL_GL_330_CORE || type == ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE ||
            type == ZORV_RENDERER_2D_AXIAL_GL_330_CORE) {
            m_renderer = static_cast<zorvRender2D*>(renderer);
            setSliceRenderer(m_renderer, m_renderer);
        }
    }
}

void QWidgetOpenGL2D::saveImageToFile(QString filename)
{
    const QImage frame = grabFrameBuffer(false);
    frame.scaled(static_cast<int>(width() * 2.0), static_cast<int>(height() * 2.0), Qt::IgnoreAspectRatio,
                 Qt::FastTransformation)
        .save(filename);
}

void QWidgetOpenGL2D::rotate2DmouseTools(QMouseEvent* event)
{
    // The sense of the turn comes from the horizontal motion alone.
    const float dx = static_cast<float>(event->localPos().x()) - m_lastMousePosition.x;
    const vmath::Vector3<float> axis(0.0f, 0.0f, dx / std::fabs(dx));
    if (!zorvMouseRotation::turn(m_qrotation, m_temp_qrotation, axis)) {
        return;
    }
    zorvMouseRotation::setRotation(m_rotationMatrix, m_qrotation);
    m_renderer->setRotationMatrix(m_rotationMatrix);
    m_lastMousePosition = vmath::Vector2<float>(event->pos().x(), event->pos().y());
    m_temp_qrotation = m_qrotation;
    updateGL();
}
