#ifndef ZORV_QWIDGETOPENGLREGISTRATION3D_H
#define ZORV_QWIDGETOPENGLREGISTRATION3D_H

#include "QWidgetOpenGLRayCast.h"

#include <QList>

class QWidgetOpenGLRegistration2D;
class zorvAbstractRender;
class zorvRenderRegistration3D;

// The 3D view of the registration tab: the reference and floating volumes
// blended. Its first GL initialisation computes the co-registration (the
// renderer runs the registration engine) and hands the inverse matrix to the
// registration slice views attached to it; initializeUnshown() runs it
// before the view is first shown. The mouse tools are those of the
// volume tabs' 3D views, sharing their transforms once the study is
// co-registered; there is no painting here.
class QWidgetOpenGLRegistration3D : public QWidgetOpenGLRayCast {
    Q_OBJECT

public:
    QWidgetOpenGLRegistration3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doInitializeGL() override;
    void doPaintGL() override;

    // The first GL initialisation, and so the registration, now, on the
    // view's window (createWindowAt) while it is still hidden: its tab shows
    // once the run is over, with a frame of it at once, rather than running
    // the engine inside its own first showing, with its window only half
    // placed and the screen behind it left as it was until the run ends.
    void initializeUnshown();

    // Not owned; they belong to their tab.
    void addWidget2D(QWidgetOpenGLRegistration2D* view);
    // Every attached slice view takes the inverse matrix and repaints.
    void updateRegistrationMatrix();

public slots:
    // 0 shows only the floating volume's colours, 100 only the reference's.
    void setBlendingFactor(int weight);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The reset also puts the renderer's view back to the identity.
    void resetRenderer() override;

private:
    zorvRenderRegistration3D* m_renderer;
    QList<QWidgetOpenGLRegistration2D*> m_widgets2D;
};

#endif
