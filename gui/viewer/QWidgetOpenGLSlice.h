#ifndef ZORV_QWIDGETOPENGLSLICE_H
#define ZORV_QWIDGETOPENGLSLICE_H

#include "QWidgetOpenGL.h"

#include "vmath.h"

class zorvAbstractRender;
class zorvSliceViewRenderer;

// What the slice views of the study tabs and of the registration tab have in
// common: they drive one slice renderer; in cursor and reslicing-plane mode
// they hand pointer positions to it, and their mouse tools rotate, zoom and
// move the slice. Every press, move and release is reported with
// updateCursor(), every press with lastFocus(axis + 1).
class QWidgetOpenGLSlice : public QWidgetOpenGL {
    Q_OBJECT

public:
    // Mouse tools; any other id selects none.
    static constexpr int kToolNone = -1;
    static constexpr int kToolRotate = -2;
    static constexpr int kToolZoom = -3;
    static constexpr int kToolMove = -4;

    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    zorvAbstractRender* getRendered();
    // In reslicing-plane mode the slice the view shows: every view but the
    // one dragged moves to the slice through the plane point.
    int planeSlice();
    // The point under the pointer in the slice's view coordinates, as the
    // last frame drew it.
    vmath::Vector3<float> coordinatesMousePosition(QMouseEvent* event);

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    void resetTransformationMouseTools();
    // The renderer relabels its overlay on a new slice or orientation, so
    // this view's context is made current first; the repaint draws. In
    // cursor mode the slice moves the shared cursor along this view's axis:
    // every view follows the cursor, so a slice set alone would be taken
    // back by the next frame.
    void setSlices(int slice);
    // The orientation button ids -2 (radiological) and -3 (neurological).
    void setVoxelOrder(int VoxelOrder);
    void setMouseState(bool state);

signals:
    void lastFocus(int view);
    void updateCursor();

protected:
    QWidgetOpenGLSlice(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags);

    // Set by the subclass's constructor once the renderer's type is known.
    void setSliceRenderer(zorvAbstractRender* rendered, zorvSliceViewRenderer* renderer);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // One step of the rotate tool.
    virtual void rotate2DmouseTools(QMouseEvent* event) = 0;
    // After the reset has handed the identity transforms to the renderer.
    virtual void resetRenderer() {}
    // Where the pointer's last press or tool step lay, in view coordinates.
    const vmath::Vector2<float>& lastUnprojected() const { return m_lastUnprojected; }

    vmath::Vector2<float> m_lastMousePosition;
    vmath::Quaternion<float> m_qrotation;
    vmath::Quaternion<float> m_temp_qrotation;
    vmath::Matrix4<float> m_rotationMatrix;

private:
    bool handsPointerToRenderer(QMouseEvent* event) const;
    void mouseEventTools(QMouseEvent* event);
    void zoom2DmouseTools(QMouseEvent* event);
    void move2DMouseTools(QMouseEvent* event);

    zorvAbstractRender* m_rendered;
    zorvSliceViewRenderer* m_renderer;
    bool m_mouseState;
    int m_idButtomMenuMouseTools;
    vmath::Vector3<float> m_pressUnprojected;
    vmath::Vector2<float> m_lastUnprojected;
    vmath::Matrix4<float> m_scalationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
};

#endif
