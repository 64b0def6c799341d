#ifndef ZORV_QWIDGETOPENGLREGISTRATION2D_H
#define ZORV_QWIDGETOPENGLREGISTRATION2D_H

#include "QWidgetOpenGLSlice.h"

class zorvAbstractRender;
class zorvRenderRegistration2D;

// An axial, sagittal or coronal view of the registration tab: a slice of the
// reference volume blended with the floating volume. It takes the
// registration matrix from the registration 3D view once the co-registration
// exists. Its rotate tool is absolute: every move turns the slice by the
// horizontal distance to the press, in degrees, so a new drag starts from
// the unrotated slice.
class QWidgetOpenGLRegistration2D : public QWidgetOpenGLSlice {
    Q_OBJECT

public:
    // A renderer of another type than the three registration slice types
    // gives a view without renderer, which draws nothing.
    QWidgetOpenGLRegistration2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                const QGLWidget* shareWidget, Qt::WindowFlags flags);

    // Drives `renderer` when it is one of the three registration slice
    // types; any other leaves the view as it was. Its GL set-up comes with
    // the view's first GL initialisation.
    void setRenderer(zorvAbstractRender* renderer);

    // The renderer takes the inverse co-registration matrix; repaints.
    void updateRegistrationMatrix();
    // Saved at the view's own size.
    void saveImageToFile(QString filename);

public slots:
    // The weight of the reference volume's colour, in percent.
    void setBlendingFactor(int weight);

protected:
    void rotate2DmouseTools(QMouseEvent* event) override;
    void resetRenderer() override;

private:
    zorvRenderRegistration2D* m_renderer;
};

#endif
