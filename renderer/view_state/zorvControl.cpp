/*
 * Gives the state shared by the views its storage and start values, and converts between model
 * coordinates (-1 to 1) and texture coordinates (0 to 1). The co-registration tests combine
 * m_coregister_ok with the two volume ids, and forgetCoregistration() puts these and the matrices
 * back to their start values. Load progress comes in through one listener object, which writes a
 * label and a fraction for the progress display to read.
 */
#include "zorvControl.h"

#include "zorvLoadProgress.h"

short zorvControl::m_ref_volume_id = -1;
short zorvControl::m_float_volume_id = -1;
bool zorvControl::m_coregister_ok = false;
bool zorvControl::m_state_load_reg_parameters = false;
vmath::Matrix4<float> zorvControl::m_registration_matrix;
vmath::Matrix4<float> zorvControl::m_registration_matrix_inv;
vmath::Matrix4<float> zorvControl::m_new_registrationMatrix3D;
vmath::Matrix4<float> zorvControl::m_new_inv_registrationMatrix3D;
vmath::Matrix4<float> zorvControl::m_new_registrationMatrix2D;
float zorvControl::m_reg_ref_scale[3] = {0.f, 0.f, 0.f};
int zorvControl::threshold_noise_ref = 0;
int zorvControl::threshold_noise_float = 0;

int zorvControl::m_lastFocus = -1;
int zorvControl::last_focus_cursor3D = -1;
int zorvControl::m_tabCurrent = 0;
int zorvControl::m_VoxelOrder = 0;
bool zorvControl::m_state_cursor = false;
vmath::Vector3<float> zorvControl::m_position_mouse3D;
bool zorvControl::mouseInMove = false;
bool zorvControl::mousePressed = false;

int zorvControl::m_slice[3] = {0, 0, 0};
unsigned short zorvControl::m_reg_x_axis_slice = 0;
unsigned short zorvControl::m_reg_y_axis_slice = 0;
unsigned short zorvControl::m_reg_z_axis_slice = 0;
float zorvControl::m_reg_x_axis_slice_tex = 0.f;
float zorvControl::m_reg_y_axis_slice_tex = 0.f;
float zorvControl::m_reg_z_axis_slice_tex = 0.f;
vmath::Vector3<float> zorvControl::m_slice_tex_float;

vmath::Vector3<float> zorvControl::m_clipping_min;
vmath::Vector3<float> zorvControl::m_clipping_max;
vmath::Vector3<float> zorvControl::m_clipping_min_float;
vmath::Vector3<float> zorvControl::m_clipping_max_float;
bool zorvControl::m_synchronize2D3DClip = false;
bool zorvControl::m_stateClipPlane = false;
bool zorvControl::m_stateMPRrotation = false;
bool zorvControl::m_stateMPRtranslation = false;
vmath::Vector3<float> zorvControl::direction;
vmath::Vector3<float> zorvControl::p_mean;

vmath::Matrix4<float> zorvControl::m_coordinated_translationMatrix;
vmath::Matrix4<float> zorvControl::m_coordinated_rotationMatrix;
vmath::Matrix4<float> zorvControl::m_coordinated_scalationMatrix;
// The arguments are w, x, y, z: w = 1 with a zero vector part is the rotation that changes
// nothing.
vmath::Quaternion<float> zorvControl::m_coordinated_qrotation(1.f, 0.f, 0.f, 0.f);
vmath::Quaternion<float> zorvControl::m_coordinated_temp_qrotation(1.f, 0.f, 0.f, 0.f);
short zorvControl::m_coordinated_matrices_last_change_render_3d_id = -1;
vmath::Vector3<float> zorvControl::m_scaleFactorsModel;

bool zorvControl::m_status_paint = false;
bool zorvControl::m_status_crop = false;
bool zorvControl::m_status_zip = false;
vmath::Vector3<float> zorvControl::m_points_paint[zorvControl::kMaxPaintPoints];
int zorvControl::m_size_points = 0;
float* zorvControl::depthMap3D = nullptr;
vmath::Matrix4<float> zorvControl::mvpMesh;
vmath::Matrix4<float> zorvControl::model_mesh;
int zorvControl::viewportMesh[4] = {0, 0, 0, 0};
float* zorvControl::depthMap_1 = nullptr;
float* zorvControl::depthMap_2 = nullptr;
std::vector<zorvHalfMesh*> zorvControl::meshes;
zorvHalfMesh* zorvControl::m_mesh = nullptr;
vmath::Vector3<float> zorvControl::obs;
std::vector<float> zorvControl::mesh_displaced[zorvControl::kMaxCropLayers];
std::vector<float> zorvControl::mesh_boundary[zorvControl::kMaxCropLayers];
int zorvControl::size_mesh_displaced = 0;
int zorvControl::slider_crop = 0;
float zorvControl::displace_offset = 0.f;
float zorvControl::max_depth_CR = 0.f;
float zorvControl::max_dim_physical = 0.f;
float zorvControl::voxel_mm = 0.f;
std::vector<long> zorvControl::front_1;
std::vector<long> zorvControl::front_2;
// Starts true, unlike the other flags here: no zip is under way at program start.
bool zorvControl::zip_finished = true;

std::vector<zorvAbstractRender*> zorvControl::m_renders;

std::string zorvControl::m_progressLabel;
float zorvControl::m_progressFactor = 0.f;

namespace {

// What the progress timer shows of a load: its last step and fraction, the
// fraction at its end once the load ended.
class ShownLoadProgress : public zorvLoadProgress {
public:
    void loadProgressed(const std::string& label, float fraction) override
    {
        zorvControl::m_progressLabel = label;
        zorvControl::m_progressFactor = fraction;
    }
    // The label keeps the last step's text; only the fraction is forced to its end value, whatever
    // the last report said.
    void loadEnded() override { zorvControl::m_progressFactor = 1.0f; }
};

} // namespace

zorvLoadProgress& zorvControl::loadProgress()
{
    // Made on the first call and kept until the program ends, so callers may hold the reference.
    // Each call gives the same object.
    static ShownLoadProgress shown;
    return shown;
}

// Maps -1 to 0, 0 to 0.5 and 1 to 1. Nothing is clamped: a position outside the volume gives a
// coordinate outside 0 to 1.
float zorvControl::toCoordTex(float x)
{
    return (x + 1.f) * 0.5f;
}

vmath::Vector3<float> zorvControl::toCoordTex(vmath::Vector3<float> v)
{
    return vmath::Vector3<float>(toCoordTex(v.x), toCoordTex(v.y), toCoordTex(v.z));
}

// The inverse of toCoordTex(): 0.25 becomes -0.5, and toCoordTex(-0.5) is 0.25 again.
float zorvControl::toCoordVert(float x)
{
    return x + x - 1.f;
}

vmath::Vector3<float> zorvControl::toCoordVert(vmath::Vector3<float> v)
{
    return vmath::Vector3<float>(toCoordVert(v.x), toCoordVert(v.y), toCoordVert(v.z));
}

// Texture coordinate of position a on an axis whose half extent is b, so that -b gives 0 and b
// gives 1. With a = 0.3 and b = 0.6 the result is 0.3 / 1.2 + 0.5 = 0.75. The half extent must not
// be zero, as it is the divisor.
float zorvControl::cursorPointToCoordTexFactor(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) / (2.0 * static_cast<double>(b)) + 0.5);
}

vmath::Vector3<float> zorvControl::cursorPointToCoordTexFactor(vmath::Vector3<float> a, vmath::Vector3<float> b)
{
    return vmath::Vector3<float>(cursorPointToCoordTexFactor(a.x, b.x), cursorPointToCoordTexFactor(a.y, b.y),
                                 cursorPointToCoordTexFactor(a.z, b.z));
}

// The test for id >= 0 matters because -1 stands both for an unset volume id here and for a view
// without a volume; without it the two would compare equal.
bool zorvControl::isCoregisteredFloatingVolume(int id)
{
    return m_coregister_ok && id >= 0 && id == m_float_volume_id;
}

bool zorvControl::isCoregisteredReferenceVolume(int id)
{
    return m_coregister_ok && id >= 0 && id == m_ref_volume_id;
}

// A default-constructed matrix is the identity, so the assignments below undo any registration.
// The published slice positions and the coordinated transforms of the 3D views are not touched and
// keep their values.
void zorvControl::forgetCoregistration()
{
    m_ref_volume_id = -1;
    m_float_volume_id = -1;
    m_coregister_ok = false;
    m_state_load_reg_parameters = false;
    m_registration_matrix = vmath::Matrix4<float>();
    m_registration_matrix_inv = vmath::Matrix4<float>();
    m_new_registrationMatrix3D = vmath::Matrix4<float>();
    m_new_inv_registrationMatrix3D = vmath::Matrix4<float>();
    m_new_registrationMatrix2D = vmath::Matrix4<float>();
    for (float& scale : m_reg_ref_scale) {
        scale = 0.0f;
    }
    threshold_noise_ref = 0;
    threshold_noise_float = 0;
}

std::string zorvControl::toString(int n)
{
    return std::to_string(n);
}
