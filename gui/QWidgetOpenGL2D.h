#ifndef ZORV_QWIDGETOPENGL2D_H
#define ZORV_QWIDGETOPENGL2D_H

#include "QWidgetOpenGL.h"

#include "vmath.h"

class zorvAbstractRender;
class zorvRender2D;

// An axial, sagittal or coronal view of a study tab, driving one slice
// renderer. In cursor and reslicing-plane mode it hands pointer positions to
// the renderer; its own mouse tools rotate, zoom and move the slice.
class QWidgetOpenGL2D : public QWidgetOpenGL {
    Q_OBJECT

public:
    // Mouse tools; any other id selects none.
    static constexpr int kToolNone = -1;
    static constexpr int kToolRotate = -2;
    static constexpr int kToolZoom = -3;
    static constexpr int kToolMove = -4;

    QWidgetOpenGL2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                    const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    zorvAbstractRender* getRendered();
    void saveImageToFile(QString filename);
    // The point under the pointer in the slice's model space, as the last
    // frame drew it.
    vmath::Vector3<float> coordinatesMousePosition(QMouseEvent* event);

    // Plane tools that turn and move the renderer's plane matrices with the
    // rotate step and the move step of the slice tools; the reslicing plane
    // itself follows the pointer through the renderer.
    void rotate2DPlaneMouseTools(QMouseEvent* event);
    void move2DPlaneMouseTools(QMouseEvent* event);

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    void resetTransformationMouseTools();
    void setSlices(int slice);
    void setVoxelOrder(int VoxelOrder);
    void setMouseState(bool state);

signals:
    void lastFocus(int view);
    void updateCursor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool handsPointerToRenderer(QMouseEvent* event) const;
    void mouseEventTools(QMouseEvent* event);
    void rotate2DmouseTools(QMouseEvent* event);
    void zoom2DmouseTools(QMouseEvent* event);
    void move2DMouseTools(QMouseEvent* event);
    // One rotate step of q about the viewing axis into `matrix`; false, and
    // nothing to hand over, when the motion gave no sense of turn.
    bool rotateStep(QMouseEvent* event, vmath::Quaternion<float>& q, vmath::Quaternion<float>& lastGood,
                    vmath::Matrix4<float>& matrix);

    zorvRender2D* m_renderer;
    bool m_mouseState;
    int m_idButtomMenuMouseTools;
    vmath::Vector2<float> m_lastMousePosition;
    vmath::Vector3<float> m_pressUnprojected;
    vmath::Vector2<float> m_lastUnprojected;
    vmath::Quaternion<float> m_qrotation;
    vmath::Quaternion<float> m_temp_qrotation;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_scalationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    vmath::Quaternion<float> m_planeQrotation;
    vmath::Quaternion<float> m_planeTempQrotation;
    vmath::Matrix4<float> m_planeRotationMatrix;
    vmath::Matrix4<float> m_planeTranslationMatrix;
    vmath::Vector2<float> m_lastPlaneUnprojected;
};

#endif
