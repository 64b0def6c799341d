#ifndef ZORV_CONTROL_H
#define ZORV_CONTROL_H

#include "vmath.h"

#include <string>
#include <vector>

class zorvHalfMesh;
class zorvLoadProgress;
class zorvAbstractRender;

// The state that views, renderers, the main window, the reformatting code and
// the registration views share. Static members only: nothing makes an
// instance. Only the GUI thread touches it, so nothing is locked.
//
// Matrices start as the identity, the two shared quaternions as the identity
// rotation (w = 1), volume ids and focus values at -1 (no volume, no view);
// everything else starts zero-filled. Pointers held here are borrowed: the
// depth maps belong to the 3D renderers, the surfaces to the reformatting code.
class zorvControl {
public:
    // Room for the painted stroke and for the peeled layers of a crop; no
    // writer stores past these.
    static constexpr int kMaxPaintPoints = 9000;
    static constexpr int kMaxCropLayers = 631;

    zorvControl() = delete;

    static float toCoordTex(float x);
    static vmath::Vector3<float> toCoordTex(vmath::Vector3<float> v);
    static float toCoordVert(float x);
    static vmath::Vector3<float> toCoordVert(vmath::Vector3<float> v);
    static float cursorPointToCoordTexFactor(float a, float b);
    static vmath::Vector3<float> cursorPointToCoordTexFactor(vmath::Vector3<float> a, vmath::Vector3<float> b);
    static std::string toString(int n);

    // Volumes and matrices of the co-registration. The registration matrices
    // hold the engine's 16 values row by row (element 4 x row + column).
    static short m_ref_volume_id;
    static short m_float_volume_id;
    static bool m_coregister_ok;
    static bool m_state_load_reg_parameters;
    // Whether volume `id` is the floating (reference) volume of a
    // co-registration that is in place; false before any.
    static bool isCoregisteredFloatingVolume(int id);
    static bool isCoregisteredReferenceVolume(int id);
    // Back to no co-registration, as at program start: a registration that
    // was refused leaves nothing of it behind (pair, flags, matrices, their
    // forms and the thresholds kept for the matrix file).
    static void forgetCoregistration();
    static vmath::Matrix4<float> m_registration_matrix;
    static vmath::Matrix4<float> m_registration_matrix_inv;
    static vmath::Matrix4<float> m_new_registrationMatrix3D;
    static vmath::Matrix4<float> m_new_inv_registrationMatrix3D;
    static vmath::Matrix4<float> m_new_registrationMatrix2D;
    static float m_reg_ref_scale[3];
    static int threshold_noise_ref;
    static int threshold_noise_float;

    // Focus, cursor and display orientation.
    static int m_lastFocus;
    static int last_focus_cursor3D;
    static int m_tabCurrent;
    static int m_VoxelOrder;
    static bool m_state_cursor;
    static vmath::Vector3<float> m_position_mouse3D;
    static bool mouseInMove;
    static bool mousePressed;

    // Slice positions; slices count from 1.
    static int m_slice[3];
    static unsigned short m_reg_x_axis_slice;
    static unsigned short m_reg_y_axis_slice;
    static unsigned short m_reg_z_axis_slice;
    static float m_reg_x_axis_slice_tex;
    static float m_reg_y_axis_slice_tex;
    static float m_reg_z_axis_slice_tex;
    static vmath::Vector3<float> m_slice_tex_float;

    // Clipping and the reslicing plane.
    static vmath::Vector3<float> m_clipping_min;
    static vmath::Vector3<float> m_clipping_max;
    static vmath::Vector3<float> m_clipping_min_float;
    static vmath::Vector3<float> m_clipping_max_float;
    static bool m_synchronize2D3DClip;
    static bool m_stateClipPlane;
    static bool m_stateMPRrotation;
    static bool m_stateMPRtranslation;
    static vmath::Vector3<float> direction;
    static vmath::Vector3<float> p_mean;

    // Transforms shared by the 3D views of co-registered volumes.
    static vmath::Matrix4<float> m_coordinated_translationMatrix;
    static vmath::Matrix4<float> m_coordinated_rotationMatrix;
    static vmath::Matrix4<float> m_coordinated_scalationMatrix;
    static vmath::Quaternion<float> m_coordinated_qrotation;
    static vmath::Quaternion<float> m_coordinated_temp_qrotation;
    static short m_coordinated_matrices_last_change_render_3d_id;
    static vmath::Vector3<float> m_scaleFactorsModel;

    // Curvilinear reformatting.
    static bool m_status_paint;
    static bool m_status_crop;
    static bool m_status_zip;
    static vmath::Vector3<float> m_points_paint[kMaxPaintPoints];
    static int m_size_points;
    static float* depthMap3D;
    static vmath::Matrix4<float> mvpMesh;
    static vmath::Matrix4<float> model_mesh;
    static int viewportMesh[4];
    static float* depthMap_1;
    static float* depthMap_2;
    static std::vector<zorvHalfMesh*> meshes;
    static zorvHalfMesh* m_mesh;
    static vmath::Vector3<float> obs;
    static std::vector<float> mesh_displaced[kMaxCropLayers];
    static std::vector<float> mesh_boundary[kMaxCropLayers];
    static int size_mesh_displaced;
    static int slider_crop;
    static float displace_offset;
    static float max_depth_CR;
    static float max_dim_physical;
    static float voxel_mm;
    static std::vector<long> front_1;
    static std::vector<long> front_2;
    static bool zip_finished;

    // Registration 3D renderers made so far; kept for their lifetime only.
    static std::vector<zorvAbstractRender*> m_renders;

    // Progress of a directory load, shown by the main window's progress
    // timer: written by the listener to the loads' progress that
    // loadProgress() gives, which the viewer has every load report to.
    static std::string m_progressLabel;
    static float m_progressFactor;
    static zorvLoadProgress& loadProgress();
};

#endif
