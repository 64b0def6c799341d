/*
 * Copies a set of zorvControl's static members when an object is built and writes the copies back
 * when it is destroyed. The saving happens in the default member initialisers and the restoring in
 * the destructor, so a guard has to exist before the test touches the shared state and has to
 * outlive those changes. The two halves must stay in step: a field that is saved but not assigned
 * in the destructor would leak its changed value into the next test.
 */
#ifndef ZORV_CONTROLSTATEGUARD_H
#define ZORV_CONTROLSTATEGUARD_H

#include "zorvControl.h"

namespace zorvtest {

// Puts back the shared view state that the renderer tests change, so that
// each test starts from the program's initial state.
class ControlStateGuard {
public:
    // Saving needs no code here, because the defaulted constructor runs the member initialisers
    // below, which read zorvControl at that moment.
    ControlStateGuard() = default;
    ~ControlStateGuard()
    {
        zorvControl::m_state_cursor = m_stateCursor;
        zorvControl::m_position_mouse3D = m_cursor;
        zorvControl::m_synchronize2D3DClip = m_synchronize;
        zorvControl::m_lastFocus = m_lastFocus;
        zorvControl::m_stateClipPlane = m_clipPlane;
        zorvControl::direction = m_direction;
        zorvControl::p_mean = m_planePoint;
        zorvControl::m_coregister_ok = m_coregistered;
        zorvControl::m_float_volume_id = m_floatId;
        zorvControl::m_clipping_min = m_clippingMin;
        zorvControl::m_clipping_max = m_clippingMax;
        zorvControl::m_clipping_min_float = m_clippingMinFloat;
        zorvControl::m_clipping_max_float = m_clippingMaxFloat;
        // The saved scale is a plain array, which cannot be assigned as a whole, so its three
        // factors go back one by one.
        for (int i = 0; i < 3; ++i) {
            zorvControl::m_reg_ref_scale[i] = m_referenceScale[i];
        }
        zorvControl::m_new_registrationMatrix3D = m_registration;
        zorvControl::m_new_inv_registrationMatrix3D = m_inverseRegistration;
        zorvControl::m_coordinated_scalationMatrix = m_sharedScale;
        zorvControl::m_coordinated_rotationMatrix = m_sharedRotation;
        zorvControl::m_coordinated_translationMatrix = m_sharedTranslation;
        zorvControl::m_coordinated_matrices_last_change_render_3d_id = m_lastChanger;
    }

    // A copy would write the same old values back a second time when it is destroyed, possibly
    // over changes made after the first restore.
    ControlStateGuard(const ControlStateGuard&) = delete;
    ControlStateGuard& operator=(const ControlStateGuard&) = delete;

private:
    // The fields hold values, not references, so later writes to zorvControl do not reach them.
    bool m_stateCursor = zorvControl::m_state_cursor;
    vmath::Vector3<float> m_cursor = zorvControl::m_position_mouse3D;
    bool m_synchronize = zorvControl::m_synchronize2D3DClip;
    int m_lastFocus = zorvControl::m_lastFocus;
    bool m_clipPlane = zorvControl::m_stateClipPlane;
    vmath::Vector3<float> m_direction = zorvControl::direction;
    vmath::Vector3<float> m_planePoint = zorvControl::p_mean;
    bool m_coregistered = zorvControl::m_coregister_ok;
    short m_floatId = zorvControl::m_float_volume_id;
    vmath::Vector3<float> m_clippingMin = zorvControl::m_clipping_min;
    vmath::Vector3<float> m_clippingMax = zorvControl::m_clipping_max;
    vmath::Vector3<float> m_clippingMinFloat = zorvControl::m_clipping_min_float;
    vmath::Vector3<float> m_clippingMaxFloat = zorvControl::m_clipping_max_float;
    float m_referenceScale[3] = {zorvControl::m_reg_ref_scale[0], zorvControl::m_reg_ref_scale[1],
                                 zorvControl::m_reg_ref_scale[2]};
    vmath::Matrix4<float> m_registration = zorvControl::m_new_registrationMatrix3D;
    vmath::Matrix4<float> m_inverseRegistration = zorvControl::m_new_inv_registrationMatrix3D;
    vmath::Matrix4<float> m_sharedScale = zorvControl::m_coordinated_scalationMatrix;
    vmath::Matrix4<float> m_sharedRotation = zorvControl::m_coordinated_rotationMatrix;
    vmath::Matrix4<float> m_sharedTranslation = zorvControl::m_coordinated_translationMatrix;
    short m_lastChanger = zorvControl::m_coordinated_matrices_last_change_render_3d_id;
};

} // namespace zorvtest

#endif
