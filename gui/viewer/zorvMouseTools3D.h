#ifndef ZORV_ZORVMOUSETOOLS3D_H
#define ZORV_ZORVMOUSETOOLS3D_H

#include "vmath.h"

// The mouse tools of the 3D views (volume tabs and registration tab): the
// rotation, zoom and translation a view hands its renderer, the steps of the
// rotate, zoom and move tools, and the transforms that the 3D views of a
// co-registered study share through zorvControl, keyed by the renderer id of
// the view that published them last.
class zorvMouseTools3D {
public:
    static constexpr int kToolRotate = -2;
    static constexpr int kToolZoom = -3;
    static constexpr int kToolMove = -4;

    // Which of the three transforms a step changed.
    enum Change { None, Rotation, Scale, Translation };

    zorvMouseTools3D();

    // Identity transforms, zoom 1, the identity rotation.
    void reset();
    // Where the drag starts.
    void press(float x, float y);
    // One pointer move of a drag with the given tool, at (x, y) in widget
    // pixels with y downwards.
    Change drag(int tool, float x, float y);
    // One wheel step of `delta` eighths of a degree; changes only this
    // view's own scale.
    Change wheel(int delta);

    // Takes over what another co-registered 3D view published last. The
    // rotation matrix is not taken: the next rotate step builds it from the
    // adopted quaternion. Nor is the zoom factor.
    void adopt(short rendererId);
    // Publishes this view's transforms to the other co-registered 3D views.
    void publish(short rendererId) const;

    // Hands the transform a step changed to a 3D renderer (either kind has
    // setRotationMatrix, setScaleMatrix and setTranslationMatrix).
    template <class Renderer>
    void handOver(Change change, Renderer& renderer) const
    {
        switch (change) {
        case Rotation:
            renderer.setRotationMatrix(m_rotationMatrix);
            break;
        case Scale:
            renderer.setScaleMatrix(m_scalationMatrix);
            break;
        case Translation:
            renderer.setTranslationMatrix(m_translationMatrix);
            break;
        case None:
            break;
        }
    }
    template <class Renderer>
    void handAll(Renderer& renderer) const
    {
        handOver(Rotation, renderer);
        handOver(Scale, renderer);
        handOver(Translation, renderer);
    }

    float zoomFactor() const { return m_zoomFactor; }
    const vmath::Quaternion<float>& rotation() const { return m_qrotation; }

private:
    Change rotate(float x, float y);
    Change zoomBy(float zoom);
    Change move(float x, float y);
    void stepDone(float x, float y);

    float m_zoomFactor;
    vmath::Vector2<float> m_lastMousePosition;
    vmath::Quaternion<float> m_qrotation;
    vmath::Quaternion<float> m_temp_qrotation;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_scalationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
};

#endif
