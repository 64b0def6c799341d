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

protected:
    void rotate2DmouseTools(QMouseEvent* event) override;

private:
    zorvRender2D* m_renderer;
};

#endif
