#ifndef ZORV_CONTROLSTATEGUARD_H
#define ZORV_CONTROLSTATEGUARD_H

#include "zorvControl.h"

namespace zorvtest {

// Puts back the shared view state that the renderer tests and the tests of
// the whole viewer change, so that each test starts from the program's
// initial state, as a new run would.
class ControlStateGuard {
public:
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
        zorvControl::m_state_load_reg_parameters = m_loaded;
        zorvControl::m_ref_volume_id = m_referenceId;
        zorvControl::m_float_volume_id = m_floatId;
        zorvControl::m_registration_matrix = m_forward;
        zorvControl::m_registration_matrix_inv = m_inverse;
        zorvControl::m_new_registrationMatrix2D = m_sliceForm;
        zorvControl::threshold_noise_ref = m_referenceThreshold;
        zorvControl::threshold_noise_float = m_floatingThreshold;
        zorvControl::last_focus_cursor3D = m_cursorFocus;
        zorvControl::m_tabCurrent = m_tab;
        zorvControl::m_VoxelOrder = m_voxelOrder;
        zorvControl::m_clipping_min = m_clippingMin;
        zorvControl::m_clipping_max = m_clippingMax;
        zorvControl::m_clipping_min_float = m_clippingMinFloat;
        zorvControl::m_clipping_max_float = m_clippingMaxFloat;
        for (int i = 0; i < 3; ++i) {
            zorvControl::m_reg_ref_scale[i] = m_referenceScale[i];
        }
        zorvControl::m_new_registrationMatrix3D = m_registration;
        zorvControl::m_new_inv_registrationMatrix3D = m_inverseRegistration;
        zorvControl::m_coordinated_scalationMatrix = m_sharedScale;
        zorvControl::m_coordinated_rotationMatrix = m_sharedRotation;
        zorvControl::m_coordinated_translationMatrix = m_sharedTranslation;
        zorvControl::m_coordinated_qrotation = m_sharedQuaternion;
        zorvControl::m_coordinated_temp_qrotation = m_sharedTemporaryQuaternion;
        zorvControl::m_coordinated_matrices_last_change_render_3d_id = m_lastChanger;
    }

    ControlStateGuard(const ControlStateGuard&) = delete;
    ControlStateGuard& operator=(const ControlStateGuard&) = delete;

private:
    bool m_stateCursor = zorvControl::m_state_cursor;
    vmath::Vector3<float> m_cursor = zorvControl::m_position_mouse3D;
    bool m_synchronize = zorvControl::m_synchronize2D3DClip;
    int m_lastFocus = zorvControl::m_lastFocus;
    bool m_clipPlane = zorvControl::m_stateClipPlane;
    vmath::Vector3<float> m_direction = zorvControl::direction;
    vmath::Vector3<float> m_planePoint = zorvControl::p_mean;
    bool m_coregistered = zorvControl::m_coregister_ok;
    bool m_loaded = zorvControl::m_state_load_reg_parameters;
    short m_referenceId = zorvControl::m_ref_volume_id;
    short m_floatId = zorvControl::m_float_volume_id;
    vmath::Matrix4<float> m_forward = zorvControl::m_registration_matrix;
    vmath::Matrix4<float> m_inverse = zorvControl::m_registration_matrix_inv;
    vmath::Matrix4<float> m_sliceForm = zorvControl::m_new_registrationMatrix2D;
    int m_referenceThreshold = zorvControl::threshold_noise_ref;
    int m_floatingThreshold = zorvControl::threshold_noise_float;
    int m_cursorFocus = zorvControl::last_focus_cursor3D;
    int m_tab = zorvControl::m_tabCurrent;
    int m_voxelOrder = zorvControl::m_VoxelOrder;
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
    vmath::Quaternion<float> m_sharedQuaternion = zorvControl::m_coordinated_qrotation;
    vmath::Quaternion<float> m_sharedTemporaryQuaternion = zorvControl::m_coordinated_temp_qrotation;
    short m_lastChanger = zorvControl::m_coordinated_matrices_last_change_render_3d_id;
};

} // namespace zorvtest

#endif
