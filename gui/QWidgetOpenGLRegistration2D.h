#ifndef ZORV_QWIDGETOPENGLREGISTRATION2D_H
#define ZORV_QWIDGETOPENGLREGISTRATION2D_H

#include "QWidgetOpenGL.h"

class zorvAbstractRender;

// A slice place of the registration tab. Until the registration slice
// renderer exists it holds no renderer and shows a black frame; it already
// takes the connections the main window makes to the tab's slice views.
class QWidgetOpenGLRegistration2D : public QWidgetOpenGL {
    Q_OBJECT

public:
    QWidgetOpenGLRegistration2D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    zorvAbstractRender* getRendered();
    // Takes the inverse registration matrix from zorvControl and repaints.
    void updateRegistrationMatrix();
    void saveImageToFile(QString filename);

public slots:
    void setBlendingFactor(int weight);
    void setVoxelOrder(int order);
    void setMouseState(bool state);

signals:
    void lastFocus(int view);
    void updateCursor();

private:
    zorvAbstractRender* m_renderer;
};

#endif
