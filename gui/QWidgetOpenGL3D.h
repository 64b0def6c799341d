#ifndef ZORV_QWIDGETOPENGL3D_H
#define ZORV_QWIDGETOPENGL3D_H

#include "QWidgetOpenGL.h"
#include "zorvMouseTools3D.h"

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

    // One step of the mouse tool chosen, between adopting and publishing
    // the transforms that co-registered 3D views share.
    void mouseEventTools(QMouseEvent* event);
    void rotate3DMouseTools(QMouseEvent* event);
    void zoom3DMouseTools(QMouseEvent* event);
    void move3DMouseTools(QMouseEvent* event);
    // Take over what another co-registered 3D view published last.
    void coordinateTransformationMatrices();
    // Publish this view's transforms to the other co-registered 3D views.
    void updateCoordinatedTransformationMatrices();

    float zoomFactor() const { return m_tools.zoomFactor(); }
    const vmath::Quaternion<float>& rotation() const { return m_tools.rotation(); }
    // The painted outline of the stroke in progress, rows from the bottom,
    // with the size it was made for.
    const std::vector<unsigned char>& paintMask() const { return m_mask_paint; }
    int paintMaskWidth() const { return m_maskWidth; }
    int paintMaskHeight() const { return m_maskHeight; }

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    void setEnabledThreshold(int id);
    void setThreshold(int value);
    void setFBOSize(int iSelected);
    void setSteps(int numSteps);
    void setFixedLowSteps();
    void unsetFixedLowSteps();
    // The renderer's interactive options; they take effect with the next
    // low-steps switch, so no repaint.
    void setEnableFixedLowSteps(bool enable);
    void setEnableProgressiveRefinement(bool enable);
    void setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZFront, float fZBack);
    void resetTransformationMouseTools();

signals:
    void lastFocus(int view);
    void releaseMouseOnWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void resetPaintMask();
    void captureStroke(QMouseEvent* event);
    void paintMaskPixel(int column, int row);
    void endStroke();
    void toolStep(int tool, QMouseEvent* event);

    zorvRender3D* m_renderer;
    int m_idButtomMenuMouseTools;
    zorvMouseTools3D m_tools;
    vmath::Vector2<float> m_lastPaintPosition;
    // The paint mask of the widget's size, rows from the bottom, with the
    // size it was made for: a resize in paint mode keeps the old mask.
    std::vector<unsigned char> m_mask_paint;
    int m_maskWidth;
    int m_maskHeight;
};

#endif
