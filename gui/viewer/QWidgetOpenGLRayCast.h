#ifndef ZORV_QWIDGETOPENGLRAYCAST_H
#define ZORV_QWIDGETOPENGLRAYCAST_H

#include "QWidgetOpenGL.h"
#include "zorvMouseTools3D.h"

class QMouseEvent;
class QWheelEvent;
class zorvAbstractRender;
class zorvRayCastFrame;

// What the 3D views of the study tabs and of the registration tab have in
// common: they drive one ray caster, forward the quality and clipping
// controls to it, and their mouse tools rotate, zoom and move the volume,
// sharing the transforms with the other 3D views once the study is
// co-registered. Every press is reported with lastFocus(0). A drag's steps
// draw after the input that came meanwhile (updateAfterInput).
class QWidgetOpenGLRayCast : public QWidgetOpenGL {
    Q_OBJECT

public:
    // The tools start over with rotation, the renderer learns its view and
    // is initialised in this view's context.
    void doInitializeGL() override;
    void doResizeGL(int width, int height) override;

    zorvAbstractRender* getRendered();
    void saveImageToFile(QString filename);

    // Between adopting and publishing the shared transforms, one step of
    // the tool chosen, unless the view holds its tools back.
    void mouseEventTools(QMouseEvent* event);
    // Take over what another co-registered 3D view published last.
    void coordinateTransformationMatrices();
    // Publish this view's transforms to the other co-registered 3D views.
    void updateCoordinatedTransformationMatrices();

    // The scale on each side a drag's frame is ray-cast at to cost
    // `costFraction` of the still frame, within the coarsest that still
    // shows what is dragged.
    static float dragScale(double costFraction);

    float zoomFactor() const { return m_tools.zoomFactor(); }
    const vmath::Quaternion<float>& rotation() const { return m_tools.rotation(); }

public slots:
    void setIdButtomMenuMouseTools(int m_idButtomMenuMouseTools);
    // The renderer rebuilds its framebuffers: they must land in this view's
    // context, not in whichever context was current before.
    void setFBOSize(int iSelected);
    void setSteps(int numSteps);
    // The low-steps mode may resize the framebuffers (progressive
    // refinement).
    void setFixedLowSteps();
    void unsetFixedLowSteps();
    // Fractions of the extent, z pair nearest first; the renderer takes
    // cube coordinates.
    void setClippingValues(float fXLeft, float fXRight, float fYBottom, float fYTop, float fZBack, float fZFront);
    void resetTransformationMouseTools();

signals:
    void lastFocus(int view);

protected:
    QWidgetOpenGLRayCast(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags);

    // Set by the subclass's constructor once the renderer's type is known.
    void setFrame(zorvRayCastFrame* frame) { m_frame = frame; }

    // One step of `tool` to the pointer of `event`, handed to the renderer.
    void toolStep(int tool, QMouseEvent* event);
    // False while the view's mouse tools are held back.
    virtual bool toolsAct() const { return true; }
    // After the reset has handed the identity transforms to the renderer.
    virtual void resetRenderer() {}

    void wheelEvent(QWheelEvent* event) override;
    // A frame of a drag is ray-cast at a lower resolution: its cost goes
    // with the pixels cast.
    double coarsenNextFrame(double costFraction) override;
    void endCoarseFrame() override;
    bool drewStillFrame() const override;

    int m_idButtomMenuMouseTools;
    zorvMouseTools3D m_tools;

private:
    zorvRayCastFrame* m_frame;
};

#endif
