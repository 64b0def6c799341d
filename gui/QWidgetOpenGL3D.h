#ifndef ZORV_QWIDGETOPENGL3D_H
#define ZORV_QWIDGETOPENGL3D_H

#include "QWidgetOpenGL.h"

#include "vmath.h"

#include <vector>

class zorvAbstractRender;
class zorvRender3D;

// The ray-cast 3D view of a study tab, driving one 3D renderer. The renderer
// belongs to the model; the view only drives it.
class QWidgetOpenGL3D : public QWidgetOpenGL {
    Q_OBJECT

public:
    QWidgetOpenGL3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                    const QGLWidget* shareWidget, Qt::WindowFlags flags);

    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;
    void doPaintGL() override;

    zorvAbstractRender* getRendered();
    void saveImageToFile(QString filename);

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    void setEnabledThreshold(int id);
    void setThreshold(int value);
    void setFBOSize(int iSelected);
    void setSteps(int numSteps);
    void setFixedLowSteps();
    void unsetFixedLowSteps();
    void setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZBack, float fZFront);

signals:
    void lastFocus(int view);
    void releaseMouseOnWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resetPaintMask();

    zorvRender3D* m_renderer;
    int m_idButtomMenuMouseTools;
    float m_zoomFactor;
    vmath::Vector2<float> m_lastMousePosition;
    vmath::Vector2<float> m_lastPaintPosition;
    vmath::Quaternion<float> m_qrotation;
    vmath::Quaternion<float> m_temp_qrotation;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_scalationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    // The paint mask of the widget's size, rows from the bottom, with the
    // size it was made for: a resize in paint mode keeps the old mask.
    std::vector<unsigned char> m_mask_paint;
    int m_maskWidth;
    int m_maskHeight;
};

#endif
