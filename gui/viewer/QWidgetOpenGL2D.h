#ifndef ZORV_QWIDGETOPENGL2D_H
#define ZORV_QWIDGETOPENGL2D_H

#include "QWidgetOpenGLSlice.h"

class zorvAbstractRender;
class zorvRender2D;

// An axial, sagittal or coronal view of a study tab, driving one slice
// renderer. Its rotate tool turns the slice 3 degrees per move, the sense
// given by the horizontal motion.
class QWidgetOpenGL2D : public QWidgetOpenGLSlice {
    Q_OBJECT

public:
    // A renderer of another type than the three slice types gives a view
    // without renderer, which draws nothing.
    QWidgetOpenGL2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                    const QGLWidget* shareWidget, Qt::WindowFlags flags);

    // Saved at twice the view's width and height.
    void saveImageToFile(QString filename);

    // Plane tools that turn and move the renderer's plane matrices with the
    // rotate step and the move step of the slice tools; the reslicing plane
    // itself follows the pointer through the renderer.
    void rotate2DPlaneMouseTools(QMouseEvent* event);
    void move2DPlaneMouseTools(QMouseEvent* event);

protected:
    void doInitializeGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void rotate2DmouseTools(QMouseEvent* event) override;

private:
    // One rotate step of q about the viewing axis into `matrix`; false, and
    // nothing to hand over, when the motion gave no sense of turn.
    bool rotateStep(QMouseEvent* event, vmath::Quaternion<float>& q, vmath::Quaternion<float>& lastGood,
                    vmath::Matrix4<float>& matrix);

    zorvRender2D* m_renderer;
    vmath::Quaternion<float> m_planeQrotation;
    vmath::Quaternion<float> m_planeTempQrotation;
    vmath::Matrix4<float> m_planeRotationMatrix;
    vmath::Matrix4<float> m_planeTranslationMatrix;
    vmath::Vector2<float> m_lastPlaneUnprojected;
};

#endif
