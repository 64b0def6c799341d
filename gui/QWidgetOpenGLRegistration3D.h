#ifndef ZORV_QWIDGETOPENGLREGISTRATION3D_H
#define ZORV_QWIDGETOPENGLREGISTRATION3D_H

#include "QWidgetOpenGL.h"
#include "zorvMouseTools3D.h"

#include <QList>

class QWidgetOpenGLRegistration2D;
class zorvAbstractRender;
class zorvRenderRegistration3D;

// The 3D view of the registration tab: the reference and floating volumes
// blended. Its first GL initialisation computes the co-registration (the
// renderer runs the registration engine) and hands the inverse matrix to the
// registration slice views attached to it. The mouse tools are those of the
// volume tabs' 3D views, sharing their transforms once the study is
// co-registered; there is no painting here.
class QWidgetOpenGLRegistration3D : public QWidgetOpenGL {
    Q_OBJECT

public:
    QWidgetOpenGLRegistration3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    zorvAbstractRender* getRendered();
    // Not owned; they belong to their tab.
    void addWidget2D(QWidgetOpenGLRegistration2D* view);
    // Every attached slice view takes the inverse matrix and repaints.
    void updateRegistrationMatrix();
    void saveImageToFile(QString filename);

    void mouseEventTools(QMouseEvent* event);
    void coordinateTransformationMatrices();
    void updateCoordinatedTransformationMatrices();

    float zoomFactor() const { return m_tools.zoomFactor(); }

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    void resetTransformationMouseTools();
    // 0 shows only the floating volume's colours, 100 only the reference's.
    void setBlendingFactor(int weight);
    void setFBOSize(int iSelected);
    void setSteps(int iSteps);
    void setFixedLowSteps();
    void unsetFixedLowSteps();
    // Fractions of the extent, z pair nearest first.
    void setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZBack, float fZFront);

signals:
    void lastFocus(int view);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:

    zorvRenderRegistration3D* m_renderer;
    int m_idButtomMenuMouseTools;
    zorvMouseTools3D m_tools;
    QList<QWidgetOpenGLRegistration2D*> m_widgets2D;
};

#endif
