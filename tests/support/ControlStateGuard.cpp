/*
 * Writes the start values into the static view state, once when a guard is constructed and once
 * when it is destroyed. Both go through the same function, so a test begins and ends with the same
 * state. The co-registration part is left to zorvControl itself and the rest is assigned member by
 * member. A member that neither of these covers keeps its value from one test to the next, so
 * state added to zorvControl needs a line here.
 */
#include "ControlStateGuard.h"

#include "zorvControl.h"

#include <algorithm>
#include <iterator>

namespace zorvtest {

ControlStateGuard::ControlStateGuard()
{
    reset();
}

ControlStateGuard::~ControlStateGuard()
{
    reset();
}

void ControlStateGuard::reset()
{
    // Resets the volume ids, the registration flags and matrices, the reference scales and the
    // noise thresholds, which is why none of them appears below.
    zorvControl::forgetCoregistration();

    // For both focus members -1 means that no view has had the focus; 0 would not read as none.
    zorvControl::m_lastFocus = -1;
    zorvControl::last_focus_cursor3D = -1;
    zorvControl::m_tabCurrent = 0;
    zorvControl::m_VoxelOrder = 0;
    zorvControl::m_state_cursor = false;
    zorvControl::m_position_mouse3D = vmath::Vector3<float>();
    zorvControl::mouseInMove = false;
    zorvControl::mousePressed = false;

    std::fill(std::begin(zorvControl::m_slice), std::end(zorvControl::m_slice), 0);
    zorvControl::m_reg_x_axis_slice = zorvControl::m_reg_y_axis_slice = zorvControl::m_reg_z_axis_slice = 0;
    zorvControl::m_reg_x_axis_slice_tex = zorvControl::m_reg_y_axis_slice_tex = zorvControl::m_reg_z_axis_slice_tex =
        0.0f;
    zorvControl::m_slice_tex_float = vmath::Vector3<float>();

    zorvControl::m_clipping_min = zorvControl::m_clipping_max = vmath::Vector3<float>();
    zorvControl::m_clipping_min_float = zorvControl::m_clipping_max_float = vmath::Vector3<float>();
    zorvControl::m_synchronize2D3DClip = false;
    zorvControl::m_stateClipPlane = false;
    zorvControl::m_stateMPRrotation = false;
    zorvControl::m_stateMPRtranslation = false;
    zorvControl::direction = zorvControl::p_mean = vmath::Vector3<float>();

    // A default-constructed matrix is the identity, so the shared view starts unmoved, unturned
    // and unscaled.
    zorvControl::m_coordinated_translationMatrix = vmath::Matrix4<float>();
    zorvControl::m_coordinated_rotationMatrix = vmath::Matrix4<float>();
    zorvControl::m_coordinated_scalationMatrix = vmath::Matrix4<float>();
    // The real part comes first: 1 followed by three zeros is the rotation that turns nothing.
    zorvControl::m_coordinated_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    zorvControl::m_coordinated_temp_qrotation = vmath::Quaternion<float>(1.0f, 0.0f, 0.0f, 0.0f);
    zorvControl::m_coordinated_matrices_last_change_render_3d_id = -1;
    zorvControl::m_scaleFactorsModel = vmath::Vector3<float>();

    zorvControl::m_status_paint = zorvControl::m_status_crop = zorvControl::m_status_zip = false;
    std::fill(std::begin(zorvControl::m_points_paint), std::end(zorvControl::m_points_paint), vmath::Vector3<float>());
    zorvControl::m_size_points = 0;
    zorvControl::mvpMesh = zorvControl::model_mesh = vmath::Matrix4<float>();
    std::fill(std::begin(zorvControl::viewportMesh), std::end(zorvControl::viewportMesh), 0);
    zorvControl::obs = vmath::Vector3<float>();
    // Every layer is emptied, not just those in use, so no layer of an earlier crop can come back
    // when a later test uses more of them.
    for (int layer = 0; layer < zorvControl::kMaxCropLayers; ++layer) {
        zorvControl::mesh_displaced[layer].clear();
        zorvControl::mesh_boundary[layer].clear();
    }
    zorvControl::size_mesh_displaced = 0;
    zorvControl::slider_crop = 0;
    zorvControl::displace_offset = zorvControl::max_depth_CR = 0.0f;
    zorvControl::max_dim_physical = zorvControl::voxel_mm = 0.0f;
    zorvControl::front_1.clear();
    zorvControl::front_2.clear();
    // True is the start value here, unlike the status flags above.
    zorvControl::zip_finished = true;

    zorvControl::m_progressLabel.clear();
    zorvControl::m_progressFactor = 0.0f;
}

} // namespace zorvtest
