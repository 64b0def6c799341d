/*
 * Turns pointer drags and wheel steps into the rotation, scale and translation matrices of a 3D
 * view. press sets the origin of a drag; drag then picks the step for the tool, and the returned
 * Change tells the caller which matrix to hand on. adopt and publish exchange the transforms
 * through static members of zorvControl and do nothing unless m_coregister_ok is set.
 */
#include "zorvMouseTools3D.h"

#include "zorvControl.h"
#include "zorvMouseRotation.h"

#include <cmath>

namespace {

const float kMinimumZoom = 0.1f;

} // namespace

zorvMouseTools3D::zorvMouseTools3D()
    : m_zoomFactor(1.0f)
    , m_lastMousePosition(0.0f, 0.0f)
    , m_qrotation(1.0f, 0.0f, 0.0f, 0.0f)
    , m_temp_qrotation(1.0f, 0.0f, 0.0f, 0.0f)
{
}

void zorvMouseTools3D::reset()
{
    m_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    m_temp_qrotation = m_qrotation;
    m_rotationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix = vmath::Matrix4<float>();
    m_translationMatrix = vmath::Matrix4<float>();
    m_zoomFactor = 1.0f;
}

void zorvMouseTools3D::press(float x, float y)
{
    m_lastMousePosition = vmath::Vector2<float>(x, y);
}

zorvMouseTools3D::Change zorvMouseTools3D::drag(int tool, float x, float y)
{
    switch (tool) {
    case kToolZoom: {
        // Dragging down enlarges.
        const Change change = zoomBy(m_zoomFactor + (y - m_lastMousePosition.y) / 500.0f);
        // A refused zoom leaves the drag's origin where it was.
        if (change != None) {
            stepDone(x, y);
        }
        return change;
    }
    case kToolRotate:
        return rotate(x, y);
    case kToolMove:
        return move(x, y);
    default:
        return None;
    }
}

zorvMouseTools3D::Change zorvMouseTools3D::wheel(int delta)
{
    // A usual wheel notch of 120 adds 0.1 to the zoom.
    return zoomBy(m_zoomFactor + static_cast<float>(delta) / 1200.0f);
}

zorvMouseTools3D::Change zorvMouseTools3D::rotate(float x, float y)
{
    const float dx = x - m_lastMousePosition.x;
    const float dy = y - m_lastMousePosition.y;
    // Zero when the pointer did not move; the axis is then 0/0, which turn refuses.
    const float d = std::sqrt(dy * dy + dx * dx);
    // The turn is about the axis at right angles to the drag in the view.
    if (!zorvMouseRotation::turn(m_qrotation, m_temp_qrotation, vmath::Vector3<float>(dy / d, dx / d, 0.0f))) {
        return None;
    }
    zorvMouseRotation::setRotation(m_rotationMatrix, m_qrotation);
    // The accepted rotation becomes the fallback for the next undefined step.
    m_temp_qrotation = m_qrotation;
    stepDone(x, y);
    return Rotation;
}

zorvMouseTools3D::Change zorvMouseTools3D::zoomBy(float zoom)
{
    // Below the floor the factor is held at 0.1 and the scale matrix is left alone.
    if (zoom < kMinimumZoom) {
        m_zoomFactor = kMinimumZoom;
        return None;
    }
    m_zoomFactor = zoom;
    m_scalationMatrix = vmath::Matrix4<float>();
    m_scalationMatrix.setScale(zoom);
    return Scale;
}

zorvMouseTools3D::Change zorvMouseTools3D::move(float x, float y)
{
    const float dx = (x - m_lastMousePosition.x) / 100.0f;
    const float dy = (y - m_lastMousePosition.y) / 100.0f;
    // A hundred pixels make one unit, and y is negated because widget y runs downwards: 50 right
    // and 20 down move by (0.5, -0.2).
    m_translationMatrix = vmath::Matrix4<float>::createTranslation(dx, -dy, 0.0f) * m_translationMatrix;
    stepDone(x, y);
    return Translation;
}

// The next step measures from the whole pixel the pointer reached.
void zorvMouseTools3D::stepDone(float x, float y)
{
    m_lastMousePosition = vmath::Vector2<float>(std::floor(x + 0.5f), std::floor(y + 0.5f));
}

void zorvMouseTools3D::adopt(short rendererId)
{
    if (!zorvControl::m_coregister_ok || zorvControl::m_coordinated_matrices_last_change_render_3d_id == rendererId) {
        return;
    }
    // Marks the shared state as taken, so this view skips it until another view writes its own id.
    zorvControl::m_coordinated_matrices_last_change_render_3d_id = rendererId;
    m_translationMatrix = zorvControl::m_coordinated_translationMatrix;
    m_scalationMatrix = zorvControl::m_coordinated_scalationMatrix;
    m_qrotation = zorvControl::m_coordinated_qrotation;
    m_temp_qrotation = zorvControl::m_coordinated_temp_qrotation;
}

void zorvMouseTools3D::publish(short rendererId) const
{
    if (!zorvControl::m_coregister_ok) {
        return;
    }
    zorvControl::m_coordinated_matrices_last_change_render_3d_id = rendererId;
    zorvControl::m_coordinated_translationMatrix = m_translationMatrix;
    zorvControl::m_coordinated_scalationMatrix = m_scalationMatrix;
    // Built from the quaternion because m_rotationMatrix may be out of date after adopt.
    zorvMouseRotation::setRotation(zorvControl::m_coordinated_rotationMatrix, m_qrotation);
    zorvControl::m_coordinated_qrotation = m_qrotation;
    zorvControl::m_coordinated_temp_qrotation = m_temp_qrotation;
}
