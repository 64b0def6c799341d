/*
 * Ray-casts a volume into a 3D view and adds the surfaces, painted stroke, cursor and crop layers
 * used for curvilinear reformatting. The first resize sets up the GL objects and sizes the
 * framebuffers and depth maps together; render returns at once until that has happened. A frame
 * settles its transforms and clip box first, then casts either plain rays or, when cropping, rays
 * limited by two layer depth maps, and draws the overlays last. Views meet in zorvControl, which
 * holds the shared matrices, the clip box and raw pointers to depth maps that a view owns, so
 * these pointers are moved when the maps are reallocated and withdrawn when the view dies.
 */
#include "zorvRender3D.h"

#include "QManagementResource.h"
#include "zorvAcquisition.h"
#include "zorvBrickFlagsTexture.h"
#include "zorvBufferObject.h"
#include "zorvClipBox.h"
#include "zorvClipCube.h"
#include "zorvControl.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvHalfMesh.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvRendererStudyLog.h"
#include "zorvSurfaceBuilder.h"
#include "zorvTextRenderer.h"
#include "zorvVertexArray.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Matrix = vmath::Matrix4<float>;
using Vector3 = vmath::Vector3<float>;
using Vector4 = vmath::Vector4<float>;

// The depth maps are made at this size until the view reports its own.
constexpr int kInitialDepthMapSize = 400;
// The 3D views project the square [-1.3, 1.3] so that a rotated volume stays
// inside the view.
constexpr float kViewHalfExtent = 1.3f;
const Vector4 kBackground(0.5f, 0.5f, 0.5f, 1.0f);
// The cursor cross's arms reach from 0.05 to this many model units around
// the point.
constexpr float kCursorArmEnd = 0.075f;

Vector3 normalized(Vector3 v)
{
    v.normalize();
    return v;
}

// The rotation whose rows are r0, r1, r2.
Matrix rowsMatrix(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    // Matrix4::at takes the column first and the row second, so m.at(2, 0) receives r0.z. Swapping
    // the two would build the transpose, which for a rotation is the opposite turn.
    Matrix m;
    const Vector3 rows[3] = {r0, r1, r2};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.at(column, row) = rows[row][column];
        }
    }
    return m;
}

Vector3 column(const Matrix& m, int c)
{
    return Vector3(m.at(c, 0), m.at(c, 1), m.at(c, 2));
}

// Orthographic projection of the square [-1.3, 1.3] with the given depth
// scale and offset.
Matrix squareProjection(float depthScale, float depthOffset)
{
    // Model x and y of 1.3 land on the edge of clip space and 0.65 lands halfway, at 0.5. Entry
    // (3, 2) is column 3, row 2, the translation along z, so depth becomes depthScale * z +
    // depthOffset. The entries not set here keep what the default constructor gives them.
    Matrix p;
    p.at(0, 0) = 1.0f / kViewHalfExtent;
    p.at(1, 1) = 1.0f / kViewHalfExtent;
    p.at(2, 2) = depthScale;
    p.at(3, 2) = depthOffset;
    return p;
}

// Repoints a shared depth-map pointer that referred to a buffer being
// replaced, so that nothing keeps reading freed memory.
void repoint(float*& shared, const float* old, float* replacement)
{
    if (shared == old) {
        shared = replacement;
    }
}

void logGLError(const char* label)
{
    // Reading the error clears it, whether the note is shown or not.
    const GLenum error = glGetError();
    qCDebug(zorvRendererStudyLog, "%s%u", label, error);
}

} // namespace

zorvRender3D::zorvRender3D()
    : m_enabledThreshold(false)
    , m_acquisition(nullptr)
    , m_transferFunction(nullptr)
    , m_initialized(false)
    , m_clip{}
    , m_noiseThreshold(0.0f)
    , m_threshold(0)
    , m_stateCursor3D(false)
    , m_brickFlags(std::make_unique<zorvBrickFlagsTexture>())
    , m_zoom(1.0f)
    , m_depthMapWidth(0)
    , m_depthMapHeight(0)
    , m_cropProgramPrepared(false)
{
    // The maps have to exist before their addresses are published below. Each view built takes
    // over the two shared pointers, so the view built last holds them until a render of view 0
    // with at least two surfaces publishes its own.
    createDepthMaps(kInitialDepthMapSize, kInitialDepthMapSize);
    zorvControl::depthMap_1 = m_depthMap1.data();
    zorvControl::depthMap_2 = m_depthMap2.data();
}

zorvRender3D::~zorvRender3D()
{
    // A shared pointer is cleared only while it still refers to this view's map; one that another
    // view has published since is left alone. This has to happen in the destructor body, as the
    // vectors are freed right after it.
    repoint(zorvControl::depthMap_1, m_depthMap1.data(), nullptr);
    repoint(zorvControl::depthMap_2, m_depthMap2.data(), nullptr);
    repoint(zorvControl::depthMap3D, m_depthMap.data(), nullptr);
}

zorvAcquisition* zorvRender3D::volume() const
{
    // Gives null both for a missing acquisition and for one of another concrete type, so callers
    // test the result before they use it. volumeId needs only the abstract type and can still
    // return an id when this gives null.
    return dynamic_cast<zorvAcquisition*>(m_acquisition);
}

short zorvRender3D::volumeId() const
{
    return m_acquisition ? m_acquisition->id : -1;
}

bool zorvRender3D::showsFloatingVolume() const
{
    return zorvControl::isCoregisteredFloatingVolume(volumeId());
}

void zorvRender3D::setAcquisition(zorvAcquisitionAbstract* acquisition)
{
    // The acquisition is kept as a raw pointer that this class does not delete. One that is no
    // zorvAcquisition is still stored, but the scale factors then stay those of the volume before.
    m_acquisition = acquisition;
    const zorvAcquisition* record = volume();
    if (!record) {
        return;
    }
    float extents[3];
    for (unsigned short axis = 0; axis < 3; ++axis) {
        extents[axis] = static_cast<float>(record->getDimensions(axis) * record->getPixelSpacing(axis));
        qCDebug(zorvRendererStudyLog, "data->getPixelSpacing(%d): %g", axis, record->getPixelSpacing(axis));
    }
    // Dividing by the largest extent keeps the proportions and makes the longest axis 1. With 512
    // x 512 x 100 voxels spaced 0.5, 0.5 and 2.0, the extents are 256, 256 and 200, and the
    // factors 1, 1 and 0.78125. At least one extent must be above zero.
    const float largest = std::max({extents[0], extents[1], extents[2]});
    qCDebug(zorvRendererStudyLog, "max dim:%g", largest);
    m_scaleFactors = Vector4(extents[0] / largest, extents[1] / largest, extents[2] / largest, 1.0f);
    zorvControl::m_scaleFactorsModel = m_scaleFactors.xyz();
    qCDebug(zorvRendererStudyLog, "zorvControl::m_scaleFactorsModel: %s",
            zorvControl::m_scaleFactorsModel.toString().c_str());
}

zorvAcquisitionAbstract* zorvRender3D::getAcquisition()
{
    return m_acquisition;
}

void zorvRender3D::setTransferFunction(zorvTFBuffer* transferFunction)
{
    m_transferFunction = transferFunction;
}

void zorvRender3D::initialize()
{
    // resize calls this as long as the view is not initialised, and other callers may come first.
    // The guard keeps a second call from rebuilding programs and geometry and from resetting the
    // clip box and the threshold.
    if (m_initialized) {
        return;
    }
    logGLError("-glGetError m_DepthFBO:");
    setUpFrame();
    logGLError("--glGetError m_DepthFBO:");
    // The whole volume. The last two arguments are front and back, and the front is the high end
    // of z, so 1 comes before -1.
    setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    m_noiseThreshold = 0.0f;
    m_enabledThreshold = false;
    m_stateCursor3D = false;
    m_threshold = 0;
    buildPrograms();
    createGeometry();
    m_textRenderer->initialize();
    setText();
    m_initialized = true;
}

void zorvRender3D::createDepthMaps(int width, int height)
{
    const std::size_t size = static_cast<std::size_t>(std::max(0, width)) * std::max(0, height);
    // The old addresses are noted before the swaps. Afterwards they are only compared with the
    // shared pointers, never read through, because the old storage is gone by then.
    const float* old1 = m_depthMap1.data();
    const float* old2 = m_depthMap2.data();
    const float* old3D = m_depthMap.data();
    // Until a read-back fills them, the maps say that nothing covers any
    // pixel.
    std::vector<float>(size, 1.0f).swap(m_depthMap1);
    std::vector<float>(size, 1.0f).swap(m_depthMap2);
    std::vector<float>(size, 1.0f).swap(m_depthMap);
    m_depthMapWidth = std::max(0, width);
    m_depthMapHeight = std::max(0, height);
    // On the first call there are no old maps and the three pointers are null. Without this test
    // they would match shared pointers that are still null, and a new view would claim maps it has
    // not been asked to publish.
    if (old1 || old2 || old3D) {
        repoint(zorvControl::depthMap_1, old1, m_depthMap1.data());
        repoint(zorvControl::depthMap_2, old2, m_depthMap2.data());
        repoint(zorvControl::depthMap3D, old3D, m_depthMap.data());
    }
}

void zorvRender3D::buildPrograms()
{
    m_registerDepthShader = zorvManagementShader::fromResources(":/register_depth_vert", ":/register_depth_frag");
    m_colorCubeShader = zorvManagementShader::fromResources(":/position_is_color_vert", ":/position_is_color_frag");
    m_raycastShader = zorvManagementShader::fromResourcesWithCommon(
        ":/raytrace_vert", ":/raytrace_with_planar_clipping_frag", ":/raytrace_common_frag");
    m_resultShader = zorvManagementShader::fromResources(":/drawresult_vert", ":/drawresult_frag");
    m_raycastCropShader = zorvManagementShader::fromResourcesWithCommon(":/raytrace_crop_vert", ":/raytrace_crop_frag",
                                                                        ":/raytrace_common_frag");
    m_cursorShader = zorvManagementShader::fromResources(":/cursor3D_vert", ":/cursor3D_frag");
    m_strokeShader = zorvManagementShader::fromResources(":/line_cursor3D_vert", ":/line_cursor3D_frag");
    m_cursorDepthShader = zorvManagementShader::fromResources(":/position_is_color_vert", ":/cursor3D_depth_frag");
    m_meshDepthShader = zorvManagementShader::fromResources(":/raytrace_vert", ":/mesh_depth_frag");
    logGLError("-glGetError m_RenderMesh:");
    m_RenderMesh = zorvManagementShader::fromResources(":/mesh_vert", ":/mesh_frag");
    logGLError("--glGetError m_RenderMesh:");
}

void zorvRender3D::createGeometry()
{
    createFrameGeometry();
    // The ray casting draws a full-viewport quad of its own.
    m_raycastPlane = makeViewportQuad();
    m_cube = std::make_unique<zorvClipCube>();
    // The new cube has no vertices of the current box yet; the flag makes the next initDrawCube
    // upload them.
    m_cubeChanged = true;
    initMesh();
}

void zorvRender3D::resize(int width, int height)
{
    m_w = width;
    m_h = height;
    if (!m_initialized) {
        initialize();
    }
    // Runs after initialize, and on each resize. The framebuffers and the depth maps have to
    // change size together, since the read-backs write m_depthMapWidth x m_depthMapHeight floats
    // into the maps.
    resizeFBO(width, height);
    m_textRenderer->setGrid(static_cast<unsigned short>(std::max(0, width)),
                            static_cast<unsigned short>(std::max(0, height)));
}

void zorvRender3D::resizeFBO(int width, int height)
{
    createFrameBuffers(width, height);
    m_fboHeight = height;
    m_fboWidth = width;
    createDepthMaps(width, height);
}

void zorvRender3D::setClippingValues(float xLeft, float xRight, float yBottom, float yTop, float zFront, float zBack)
{
    // With co-registration the reference volume's view is the source of the shared clip box. The
    // view of the floating volume ignores the limits passed to it and derives its own from the
    // shared ones, so the reference view must have set its box first.
    if (zorvControl::m_coregister_ok) {
        if (!showsFloatingVolume()) {
            // The shared minimum takes left, bottom and front, the maximum right, top and back.
            // The pairing goes by argument, not by size: for the full volume the front is 1 and
            // the back -1.
            zorvControl::m_clipping_min = zorvControl::toCoordTex(Vector3(xLeft, yBottom, zFront));
            zorvControl::m_clipping_max = zorvControl::toCoordTex(Vector3(xRight, yTop, zBack));
        } else {
            const float* s = zorvControl::m_reg_ref_scale;
            const Vector3& low = zorvControl::m_clipping_min;
            const Vector3& high = zorvControl::m_clipping_max;
            xLeft = zorvControl::toCoordVert(low.x) * s[0];
            xRight = zorvControl::toCoordVert(high.x) * s[0];
            yBottom = zorvControl::toCoordVert(low.y) * s[1];
            yTop = zorvControl::toCoordVert(high.y) * s[1];
            zFront = zorvControl::toCoordVert(low.z) * s[2];
            zBack = zorvControl::toCoordVert(high.z) * s[2];
            zorvControl::m_clipping_min_float = zorvControl::toCoordTex(Vector3(xLeft, yBottom, zFront));
            zorvControl::m_clipping_max_float = zorvControl::toCoordTex(Vector3(xRight, yTop, zBack));
        }
    }
    // The shared corners above hold the exact limits; only this view's own box is widened. The
    // flag is needed because initDrawCube otherwise keeps the vertices already uploaded.
    m_clip = zorvClipBox::widened({xLeft, xRight, yBottom, yTop, zFront, zBack});
    m_cubeChanged = true;
}

void zorvRender3D::coordinateTransformationMatrices()
{
    // Taken before the shared scale replaces m_scaleMatrix below; surfaceMVP draws the surfaces
    // with this copy.
    m_viewScaleMatrix = m_scaleMatrix;
    if (!zorvControl::m_coregister_ok) {
        return;
    }
    // The scale is fetched anew on every call. That is what keeps the registration matrix
    // multiplied in below from piling up frame after frame.
    m_scaleMatrix = zorvControl::m_coordinated_scalationMatrix;
    // The view that made the last change already holds the newest translation and rotation, so it
    // keeps its own; the other views take over the shared ones.
    if (getId() != zorvControl::m_coordinated_matrices_last_change_render_3d_id) {
        m_translationMatrix = zorvControl::m_coordinated_translationMatrix;
        m_rotationMatrix = zorvControl::m_coordinated_rotationMatrix;
    }
    // For the floating volume the registration matrix is folded into the scale matrix, so each
    // model matrix built from it carries the registration. The scale factors are set to 1 at the
    // same time, here and in zorvControl, because render published the old ones just before this
    // call.
    if (showsFloatingVolume()) {
        m_scaleFactors = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        zorvControl::m_scaleFactorsModel = Vector3(1.0f, 1.0f, 1.0f);
        m_scaleMatrix = m_scaleMatrix * zorvControl::m_new_registrationMatrix3D;
    }
}

// Builds a model matrix that looks along the reslicing plane's normal. The normal becomes the
// third row of a frame (u, v, n), where u is the x axis made perpendicular to n and v = n x u. It
// returns false and leaves *model untouched when the direction is too short to normalise, and the
// caller then uses the view's own rotation.
bool zorvRender3D::planeModelMatrix(const Vector3& direction, const Matrix& scale, Matrix* model)
{
    // Below this squared length a vector gives no direction in float.
    constexpr float kDegenerate = 1e-12f;
    if (direction.lengthSq() <= kDegenerate) {
        return false;
    }
    const Vector3 n = normalized(direction);
    Vector3 u;
    Vector3 v;
    Matrix second;
    if (n.x != 0.0f) {
        // This is the x axis minus its part along n; its squared length is 1 - n.x^2, which
        // vanishes as n turns towards x. For n = (1, 0, 0) the branch below gives u = (0, 1, 0)
        // and v = (0, 0, 1), so y runs across the view and z up it.
        const Vector3 xAlong(1.0f - n.x * n.x, -n.x * n.y, -n.x * n.z);
        if (xAlong.lengthSq() <= kDegenerate) {
            // A normal along x: the y axis made perpendicular to it serves as
            // the view's horizontal, and the plain rotation turning the
            // normal towards the viewer is the model.
            u = normalized(Vector3(-n.y * n.x, 1.0f - n.y * n.y, -n.y * n.z));
            v = normalized(n.crossProduct(u));
            *model = rowsMatrix(u, v, n) * scale;
            return true;
        }
        u = normalized(xAlong);
        v = normalized(n.crossProduct(u));
        // For n = (0.6, 0, 0.8), u is (0.8, 0, -0.6) and v is (0, 1, 0). The columns taken next
        // are k0 = (0.8, 0, 0.6) and k2 = (-0.6, 0, 0.8).
        const Matrix first = rowsMatrix(u, v, n);
        const Vector3 k0 = column(first, 0);
        const Vector3 k2 = column(first, 2);
        Vector3 r2(k2.x, 0.0f, k2.z);
        // For a normal in the xy plane that vector vanishes; its limit from
        // a positive z component is (-n.x, 0, sqrt(1 - n.x^2)).
        r2 = r2.lengthSq() <= kDegenerate ? Vector3(-n.x, 0.0f, std::sqrt(1.0f - n.x * n.x)) : normalized(r2);
        // The first two rows are the unit x and y axes, as k0.x = sqrt(1 - n.x^2) is positive
        // here. The position on screen therefore comes from the first matrix alone, and this one
        // changes only the depth. In the example its last row is (-0.6, 0, 0.8), which makes the
        // depth equal to the scaled model z.
        second = rowsMatrix(normalized(Vector3(k0.x, 0.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), r2);
        *model = second * first * scale;
        return true;
    }
    if (n.y != 0.0f) {
        u = Vector3(1.0f, 0.0f, 0.0f);
        v = normalized(n.crossProduct(u));
        const Matrix first = rowsMatrix(u, v, n);
        const Vector3 k1 = column(first, 1);
        const Vector3 k2 = column(first, 2);
        second = rowsMatrix(Vector3(1.0f, 0.0f, 0.0f), normalized(Vector3(0.0f, k1.y, k1.z)),
                            normalized(Vector3(0.0f, k2.y, k2.z)));
        *model = second * first * scale;
        return true;
    }
    // Only z is left, so n is (0, 0, 1) or (0, 0, -1). For the first, both factors are the
    // identity and the model is the scale alone.
    const Matrix first = rowsMatrix(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), n);
    const Vector3 k0 = column(first, 0);
    const Vector3 k1 = column(first, 1);
    second = rowsMatrix(normalized(Vector3(k0.x, k0.y, 0.0f)), normalized(Vector3(k1.x, k1.y, 0.0f)),
                        Vector3(0.0f, 0.0f, 1.0f));
    *model = second * first * scale;
    return true;
}

void zorvRender3D::updateModelAndProjection()
{
    // Depth is squeezed to a hundredth so that the near and far planes cannot cut a rotated or
    // moved volume: z = 1.7 becomes -0.017. The minus sign makes points nearer to the viewer, with
    // larger z, get the smaller depth.
    m_projectionMatrix = squareProjection(-0.01f, 0.0f);
    // In plane mode the model matrix leaves out the view's translation and rotation. If the
    // direction is degenerate, the call fails and the usual product below is used.
    if (zorvControl::m_stateClipPlane && planeModelMatrix(zorvControl::direction, m_scaleMatrix, &m_modelMatrix)) {
        return;
    }
    m_modelMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
}

vmath::Vector4<float> zorvRender3D::computeClippingPlane() const
{
    if (!zorvControl::m_stateClipPlane) {
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const Vector3& pMean = zorvControl::p_mean;
    Vector3 normal = zorvControl::direction;
    Vector3 point = pMean;
    if (showsFloatingVolume()) {
        const Matrix& inverse = zorvControl::m_new_inv_registrationMatrix3D;
        // The shared plane is given in the reference volume's space. The point is taken into the
        // floating volume by the inverse registration, its linear part first and its translation
        // added after.
        point = inverse * pMean + inverse.getTranslation();
        const Matrix& m = zorvControl::m_new_registrationMatrix3D;
        // When points go through the inverse of m, a plane's normal goes through the transpose of
        // m. Appending 1 to the normal brings in the bottom row of m, and the next line takes the
        // h.w multiple of that row away; for an affine matrix its first three entries are zero and
        // nothing changes.
        const Vector4 h = m.transpose() * Vector4(normal, 1.0f);
        normal = Vector3(h.x, h.y, h.z) - Vector3(m.at(0, 3), m.at(1, 3), m.at(2, 3)) * h.w;
    }
    // Model coordinates run from -s to s per axis and texture coordinates from 0 to 1. With s =
    // 0.5, a point at 0.25 gives 0.25 / 1 + 0.5 = 0.75. The fourth component returned is chosen so
    // that the plane equation is zero at q.
    const Vector3 q = point / (m_scaleFactors.xyz() * 2.0f) + 0.5f;
    return Vector4(normal.x, normal.y, normal.z, -normal.dotProduct(q));
}

// The surface builder unprojects its grid points the same way.
void zorvRender3D::glhfUnproject(float x, float y, float z, const Matrix& m, const int* viewport, float* out)
{
    zorvSurfaceBuilder::glhfUnproject(x, y, z, m, viewport, out);
}

void zorvRender3D::setNoiseThreshold(int threshold)
{
    // The raw value is remembered even without a volume. m_noiseThreshold, which the shaders get,
    // stays as it was in that case, because normalising needs the volume.
    m_threshold = threshold;
    zorvAcquisition* record = volume();
    if (!record) {
        return;
    }
    record->setThreshold(threshold);
    m_noiseThreshold = normalizedNoise(*record, threshold);
}

void zorvRender3D::render()
{
    // A paint served by a progress dialog's event processing can come before
    // the view's first initialisation; there is nothing to draw with yet.
    if (!m_initialized) {
        return;
    }
    // The shared factors may be those of another view that was drawn or loaded since, so this view
    // puts its own back first. coordinateTransformationMatrices may then replace them, and both
    // steps must come before the model matrix and the clip box are worked out.
    zorvControl::m_scaleFactorsModel = m_scaleFactors.xyz();
    coordinateTransformationMatrices();
    updateModelAndProjection();
    const Matrix mvp = m_projectionMatrix * m_modelMatrix;
    clipBoxAtCursor(zorvControl::m_scaleFactorsModel);
    preRender(mvp, m_scaleFactors);
    // A slider at 7 with 5 layers gives layer 4, a negative one layer 0. The inner maximum keeps
    // the upper bound from falling below the lower one when there are no layers, which std::clamp
    // does not allow. Both layer maps are drawn before the rays that read them.
    if (zorvControl::m_status_crop) {
        // The layers filled are the only ones a slider value may name.
        const int layer = std::clamp(zorvControl::slider_crop, 0, std::max(0, zorvControl::size_mesh_displaced - 1));
        frontVolumeMesh(layer);
        backVolumeMesh(layer);
        raycastingCrop();
    } else {
        const std::vector<zorvHalfMesh*>& meshes = zorvControl::meshes;
        // Only the view that shows the surfaces, the one painted on, draws
        // their maps: the zip reads them there, at that view's size.
        if (meshes.size() >= 2 && getId() == 0) {
            // The two surfaces added last are the ones mapped, whatever came before them in the
            // list. The pointers are published after both maps are filled.
            getDepthMap(meshes[meshes.size() - 2], m_depthMap1.data());
            getDepthMap(meshes.back(), m_depthMap2.data());
            zorvControl::depthMap_1 = m_depthMap1.data();
            zorvControl::depthMap_2 = m_depthMap2.data();
        }
        // The surfaces go over the finished volume picture with the depth test off, so drawing
        // them first would let the picture cover them.
        raycasting();
        if (!meshes.empty() && getId() == 0) {
            renderSurfaces();
        }
    }
    if (zorvControl::m_status_paint) {
        // Both calls draw into framebuffers the ray casting uses, which is possible here because
        // this frame's picture is already on the view. The stroke is drawn on the view itself, and
        // so comes last.
        prepareCropProgram();
        readDepthMap();
        renderLines();
    }
    if (zorvControl::m_state_cursor) {
        // This replaces m_modelMatrix by the view's own transforms. The stroke's depth map above
        // needs the matrix the frame was drawn with, so it has to be read before this.
        drawCursor3D();
    }
    if (!zorvControl::zip_finished && !zorvControl::meshes.empty()) {
        qCDebug(zorvRendererStudyLog, "draw front_1");
        renderFrontMesh(zorvControl::meshes.front(), zorvControl::front_1, -3);
        renderFrontMesh(zorvControl::meshes.front(), zorvControl::front_2, -1);
    }
    renderText();
}

void zorvRender3D::initDrawCube()
{
    const zorvClipCube::Corners faces =
        zorvClipCube::faces(m_clip[0], m_clip[1], m_clip[2], m_clip[3], m_clip[4], m_clip[5]);
    // This copy is refreshed on every call; only the upload to the GPU waits for m_cubeChanged.
    std::copy(faces.begin(), faces.end(), m_cubeVertices);
    if (!m_cubeChanged) {
        return;
    }
    m_cubeChanged = false;
    zorvClipCube::Corners uploaded = faces;
    if (showsFloatingVolume()) {
        // The floating volume's box placed on the reference volume, kept
        // inside its own texture.
        for (Vector3& corner : uploaded) {
            const Vector3 moved = (zorvControl::m_new_inv_registrationMatrix3D * Vector4(corner, 1.0f)).xyz();
            corner = Vector3(std::clamp(moved.x, -1.0f, 1.0f), std::clamp(moved.y, -1.0f, 1.0f),
                             std::clamp(moved.z, -1.0f, 1.0f));
        }
    }
    m_cube->upload(uploaded);
}

zorvRender3D::VolumeTextures zorvRender3D::bindVolumeTextures(zorvGLStateGuard& state, zorvManagementShader& program,
                                                              bool withTable) const
{
    auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    // Without an acquisition the id is -1, which turns into 65535 here.
    const auto id = static_cast<unsigned short>(volumeId());
    VolumeTextures textures = {0, manager->get3DTexture(id, ZORV_RESOURCE_VOLUME)};
    if (withTable) {
        textures.transferFunction = manager->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
        state.bindTexture(0, GL_TEXTURE_1D, textures.transferFunction);
        program.setUniform("transferfunction", 0);
    }
    state.bindTexture(1, GL_TEXTURE_3D, textures.volume);
    program.setUniform("volumetexture", 1);
    return textures;
}

// The brick flags of the volume and its transfer function on `unit`, off
// while either texture is missing.
void zorvRender3D::bindEmptySpace(zorvGLStateGuard& state, zorvManagementShader& program,
                                  const VolumeTextures& textures, int unit)
{
    // The callers reach this only with a volume present, as the record is used without a test.
    // When a texture is missing the brick flags are not updated either, but bind is still called
    // so that the program learns they are off.
    const zorvAcquisition* record = volume();
    const bool valid = textures.volume != 0 && textures.transferFunction != 0 &&
                       m_brickFlags->update(static_cast<unsigned short>(volumeId()), m_noiseThreshold, unit);
    const int dimensions[3] = {static_cast<int>(record->getDimensions(0)), static_cast<int>(record->getDimensions(1)),
                               static_cast<int>(record->getDimensions(2))};
    m_brickFlags->bind(state, program, valid, unit, dimensions);
}

// What both ray-casting programs take alike: the volume's size, the sample
// count, the volume and its transfer function (units 1 and 0), the brick
// flags, the threshold and the reslicing plane.
void zorvRender3D::setRayUniforms(zorvGLStateGuard& state, zorvManagementShader& program, const zorvAcquisition& record,
                                  int brickUnit)
{
    // The program must be bound already, since these uniforms go to it. brickUnit must be a
    // texture unit the caller leaves free: raycasting uses 3 and 4 itself and passes 5,
    // castCropRays uses 2 to 5 and passes 6.
    program.setUniform("width", static_cast<int>(record.getDimensions(0)));
    program.setUniform("height", static_cast<int>(record.getDimensions(1)));
    program.setUniform("depth", static_cast<int>(record.getDimensions(2)));
    program.setUniform("steps_mode", stepsMode());
    const VolumeTextures textures = bindVolumeTextures(state, program, true);
    bindEmptySpace(state, program, textures, brickUnit);
    program.setUniform("noise_threshold", m_noiseThreshold);
    // Worked out again for every pass, because the shared plane, the registration and the scale
    // factors can all change between frames.
    m_clippingPlane = computeClippingPlane();
    program.setUniform("clipping_plane", m_clippingPlane);
}

void zorvRender3D::raycasting()
{
    {
        // The inner block ends the guard's life before resultPass, so that pass starts from the GL
        // state found on entry. Without a volume no rays are cast, but the pass is still begun and
        // its result shown.
        zorvGLStateGuard state;
        beginRayCastPass(state, kBackground, drawnWidth(), drawnHeight());
        const zorvAcquisition* record = volume();
        if (record && m_raycastShader->binding()) {
            zorvManagementShader& program = *m_raycastShader;
            setRayUniforms(state, program, *record, 5);
            setDrawnExtent(program);
            state.bindTexture(3, GL_TEXTURE_2D, m_backFacesFBO->getTexture());
            program.setUniform("backface_fbo", 3);
            state.bindTexture(4, GL_TEXTURE_2D, m_frontFacesFBO->getTexture());
            program.setUniform("frontface_fbo", 4);
            m_raycastPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_raycastShader->releasing();
        }
    }
    resultPass();
}

void zorvRender3D::drawCursor3D()
{
    m_modelMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    Matrix model = m_modelMatrix;
    if (showsFloatingVolume()) {
        // The floating volume's model matrix contains the registration through m_scaleMatrix. The
        // inverse cancels it, which leaves a matrix for points given in the reference volume's
        // space, as the shared cursor is.
        model = m_modelMatrix * zorvControl::m_new_inv_registrationMatrix3D;
    }
    float zMax = 0.0f;
    float zMin = 0.0f;
    DisplacementToCameraFront(model, &zMax, &zMin);
    const Matrix toFront = Matrix::createTranslation(0.0f, 0.0f, -zMax);
    // Spreads the range from zMax to zMin over the whole depth range, which the squeezed
    // projection of the frame would not. With zMax = 1.5 and zMin = -1.5, z = 1.5 goes to -1, z =
    // 0 to 0 and z = -1.5 to 1. The two limits must differ.
    const Matrix mvp = squareProjection(-2.0f / (zMax - zMin), -1.0f) * toFront * model;
    drawCursorDepth(mvp);
    drawCursorCross(mvp, kCursorArmEnd);
}

// The window depth of the visible volume surface behind the cursor, into
// the window-size framebuffer; the culling of the face passes carries over.
void zorvRender3D::drawCursorDepth(const Matrix& mvp)
{
    zorvGLStateGuard state;
    state.bindFramebuffer(m_DepthFBO->getFbo());
    state.disable(GL_BLEND);
    state.disable(GL_DEPTH_TEST);
    state.enable(GL_CULL_FACE);
    state.cullFace(GL_BACK);
    // Only the pixels under the cross are needed. A clear obeys the scissor as well, so setting it
    // first limits both the clear and the ray work to that small area.
    scissorToCursorCross(state, mvp, kCursorArmEnd);
    clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    state.viewport(centredSquare());
    if (!m_cursorDepthShader->binding()) {
        return;
    }
    zorvManagementShader& program = *m_cursorDepthShader;
    program.setUniform("mvp_matrix", mvp);
    program.setUniform("scaleFactors", m_scaleFactors);
    program.setUniform("viewMatrixInv", m_modelMatrix.inverse());
    program.setUniform("fparam", Vector4(0.01f, m_noiseThreshold, 0.0f, 0.0f));
    bindVolumeTextures(state, program, false);
    initDrawCube();
    drawCube();
    m_cursorDepthShader->releasing();
}

// --- curvilinear reformatting -----------------------------------------------

void zorvRender3D::initMesh()
{
    m_meshArray = std::make_unique<zorvVertexArray>();
    m_meshBuffer = std::make_unique<zorvBufferObject>(GL_ARRAY_BUFFER);
}

// The buffer takes the size of the data: surfaces, layers, walls and fronts
// have no fixed bound.
void zorvRender3D::drawVertices(const std::vector<float>& data, int components, GLenum mode)
{
    if (data.empty()) {
        return;
    }
    // One buffer and one vertex array serve strokes, surfaces, layers, walls and fronts, so each
    // draw uploads its data and sets the attribute again, as the component count varies between 3
    // and 4. Nine floats with 3 components make 3 vertices. The caller has the program bound.
    m_meshBuffer->allocate(data.data(), static_cast<GLsizeiptr>(data.size() * sizeof(float)), GL_DYNAMIC_DRAW);
    m_meshArray->setAttribute(ZORV_ATTRIBUTE_POSITION, *m_meshBuffer, components);
    m_meshArray->drawArrays(mode, 0, static_cast<GLsizei>(data.size() / static_cast<std::size_t>(components)));
}

// Pixels of the stroke (rows from the bottom) in the centred square.
void zorvRender3D::renderLines()
{
    const int count = std::min(zorvControl::m_size_points, zorvControl::kMaxPaintPoints);
    // The count is tested first, so an empty stroke returns without binding the program and there
    // is nothing to release. A single point gets through, but a line strip of one vertex draws
    // nothing.
    if (count < 1 || !m_strokeShader->binding()) {
        return;
    }
    const std::array<int, 4> square = centredSquare();
    std::vector<float> points;
    points.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        const vmath::Vector3<float>& p = zorvControl::m_points_paint[i];
        // Takes a window pixel to clip space inside the square. With a square starting at 100 and
        // 400 wide, pixel 300 gives 200 / 400 * 2 - 1 = 0, the middle.
        points.push_back(static_cast<float>(static_cast<int>(p.x) - square[0]) / static_cast<float>(square[2]) * 2.0f -
                         1.0f);
        points.push_back(static_cast<float>(static_cast<int>(p.y) - square[1]) / static_cast<float>(square[3]) * 2.0f -
                         1.0f);
        points.push_back(0.0f);
    }
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    state.viewport(square[0], square[1], square[2], square[3]);
    drawVertices(points, 3, GL_LINE_STRIP);
    m_strokeShader->releasing();
}

// The window depth of the first sample at or above the threshold along each
// pixel's ray, in an orthographic frame spanning the volume's depth, read
// back into the window-size map with the frame's matrices.
void zorvRender3D::readDepthMap()
{
    const zorvAcquisition* record = volume();
    if (!record) {
        return;
    }
    float zMax = 0.0f;
    float zMin = 0.0f;
    DisplacementToCameraFront(m_modelMatrix, &zMax, &zMin);
    // The near plane lies at the volume's foremost depth and the far plane at its rearmost, so the
    // stored depths use the full range from 0 to 1.
    const Matrix mvp =
        Matrix::createOrtho(-kViewHalfExtent, kViewHalfExtent, -kViewHalfExtent, kViewHalfExtent, 0.0f, zMax - zMin) *
        Matrix::createTranslation(0.0f, 0.0f, -zMax) * m_modelMatrix;
    {
        zorvGLStateGuard state;
        state.disable(GL_BLEND);
        state.disable(GL_CULL_FACE);
        state.disable(GL_DEPTH_TEST);
        // First pass: the depths are written as colours at the ray casting's own size. The second
        // pass below stretches them into the centred square of a window-size framebuffer. The
        // clear to 1 marks pixels whose ray finds nothing.
        state.bindFramebuffer(m_raycastFBO->getFbo());
        state.viewport(0, 0, scaledWidth(), scaledHeight());
        clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        if (m_meshDepthShader->binding()) {
            zorvManagementShader& program = *m_meshDepthShader;
            program.setUniform("width", static_cast<int>(record->getDimensions(0)));
            program.setUniform("height", static_cast<int>(record->getDimensions(1)));
            program.setUniform("depth", static_cast<int>(record->getDimensions(2)));
            program.setUniform("steps_mode", m_steps * 100);
            bindVolumeTextures(state, program, false);
            state.bindTexture(3, GL_TEXTURE_2D, m_backFacesFBO->getTexture());
            program.setUniform("backface_fbo", 3);
            state.bindTexture(4, GL_TEXTURE_2D, m_frontFacesFBO->getTexture());
            program.setUniform("frontface_fbo", 4);
            program.setUniform("scaleFactors", m_scaleFactors);
            program.setUniform("noise_threshold", m_noiseThreshold);
            program.setUniform("mvp_matrix", mvp);
            m_raycastPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_meshDepthShader->releasing();
        }
    }
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    state.bindFramebuffer(m_DepthFBO->getFbo());
    clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    const std::array<int, 4> square = centredSquare();
    state.viewport(square[0], square[1], square[2], square[3]);
    // The viewport, the matrices and the map are published together because they describe one
    // frame. Turning a stroke pixel and its depth back into a model point gives a wrong place if
    // one of them is from another frame.
    std::copy(square.begin(), square.end(), zorvControl::viewportMesh);
    zorvControl::mvpMesh = mvp;
    zorvControl::model_mesh = m_modelMatrix;
    zorvControl::depthMap3D = m_depthMap.data();
    if (m_resultShader->binding()) {
        state.bindTexture(0, GL_TEXTURE_2D, m_raycastFBO->getTexture());
        m_resultShader->setUniform("raycast_fbo", 0);
        m_resultPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
        m_resultShader->releasing();
    }
    // The depth was drawn as a colour, hence GL_RED and not the depth component that getDepthMap
    // reads. Pixels outside the square keep the 1 from the clear.
    m_DepthFBO->readPixels(m_depthMapWidth, m_depthMapHeight, GL_RED, GL_FLOAT, m_depthMap.data(), 4);
}

// Without co-registration the frame's own matrices; with it the transforms
// another view published last, and this view's own scale.
Matrix zorvRender3D::surfaceMVP() const
{
    // Both the surfaces on screen and their depth maps go through this matrix and the same centred
    // square, so a pixel of a map and the same pixel of the view show the same surface point.
    if (!zorvControl::m_coregister_ok) {
        return m_projectionMatrix * m_modelMatrix;
    }
    const bool own = getId() == zorvControl::m_coordinated_matrices_last_change_render_3d_id;
    const Matrix& translation = own ? m_translationMatrix : zorvControl::m_coordinated_translationMatrix;
    const Matrix& rotation = own ? m_rotationMatrix : zorvControl::m_coordinated_rotationMatrix;
    return m_projectionMatrix * translation * rotation * m_viewScaleMatrix;
}

Matrix zorvRender3D::layerMVP() const
{
    const Matrix mvp = m_projectionMatrix * m_modelMatrix;
    // The layers are placed in the reference volume's space. In the floating volume's view the
    // inverse cancels the registration contained in m_modelMatrix.
    return showsFloatingVolume() ? mvp * zorvControl::m_new_inv_registrationMatrix3D : mvp;
}

void zorvRender3D::renderTrianglesMesh(zorvHalfMesh* mesh, int flag)
{
    if (!mesh || !m_RenderMesh->binding()) {
        return;
    }
    std::vector<long> faces;
    mesh->getAllFaces(&faces);
    std::vector<float> corners;
    // Three corners of four floats for each face; 100 faces take 1200 floats. Vertices are
    // repeated instead of indexed, and the list is built again on every draw, so edits to the mesh
    // show at once.
    corners.reserve(faces.size() * 12);
    std::vector<long> ids;
    for (long face : faces) {
        ids.clear();
        mesh->getFVertices(face, &ids);
        const zorvEntities::Point3D* p[3] = {nullptr, nullptr, nullptr};
        for (std::size_t k = 0; k < ids.size() && k < 3; ++k) {
            p[k] = static_cast<const zorvEntities::Point3D*>(mesh->getVGeomPtr(ids[k]));
        }
        // A face with a corner missing is left out whole, so that the later
        // faces keep their own corners.
        if (!p[0] || !p[1] || !p[2]) {
            continue;
        }
        for (const zorvEntities::Point3D* corner : p) {
            corners.insert(corners.end(), {corner->x, corner->y, corner->z, 1.0f});
        }
    }
    zorvGLStateGuard state;
    // Back faces are dropped, so the corner order of a face decides from which side it is seen.
    state.enable(GL_CULL_FACE);
    state.cullFace(GL_BACK);
    m_RenderMesh->setUniform("type", flag);
    m_RenderMesh->setUniform("mvp_matrix", surfaceMVP());
    drawVertices(corners, 4, GL_TRIANGLES);
    m_RenderMesh->releasing();
}

// While a zip is under way only the first surface is drawn.
void zorvRender3D::renderSurfaces()
{
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.disable(GL_DEPTH_TEST);
    state.viewport(centredSquare());
    state.polygonMode(GL_FILL);
    // The caller makes sure that the list is not empty; front() has no defined result otherwise.
    if (!zorvControl::zip_finished) {
        renderTrianglesMesh(zorvControl::meshes.front(), 0);
        return;
    }
    for (std::size_t i = 0; i < zorvControl::meshes.size(); ++i) {
        // The lowest bit alternates the type: surfaces 0, 2, 4 get 0 and surfaces 1, 3, 5 get 1.
        renderTrianglesMesh(zorvControl::meshes[i], static_cast<int>(i & 1));
    }
}

void zorvRender3D::getDepthMap(zorvHalfMesh* mesh, float* out)
{
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.enable(GL_DEPTH_TEST);
    state.depthFunc(GL_LEQUAL);
    // Clearing the depth buffer obeys the depth mask, so writing has to be on before clearTo.
    // Otherwise depths from an earlier use of this framebuffer would remain.
    state.depthMask(true);
    state.bindFramebuffer(m_DepthFBO->getFbo());
    const std::array<int, 4> square = centredSquare();
    state.viewport(square[0], square[1], square[2], square[3]);
    state.clearDepth(1.0);
    clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    renderTrianglesMesh(mesh, 0);
    // out must hold m_depthMapWidth x m_depthMapHeight floats. With a null mesh nothing is drawn
    // and the map is 1 everywhere. m_DepthFBO also serves the cursor and the stroke, so its
    // contents have to be fetched before the next pass.
    m_DepthFBO->readPixels(m_depthMapWidth, m_depthMapHeight, GL_DEPTH_COMPONENT, GL_FLOAT, out, 4);
}

void zorvRender3D::renderFrontMesh(zorvHalfMesh* mesh, const std::vector<long>& ids, int type)
{
    if (!mesh || !m_RenderMesh->binding()) {
        return;
    }
    std::vector<float> points;
    points.reserve(ids.size() * 4);
    for (long id : ids) {
        // An id without geometry in the mesh is passed over, and the other points are still drawn.
        if (const auto* p = static_cast<const zorvEntities::Point3D*>(mesh->getVGeomPtr(id))) {
            points.insert(points.end(), {p->x, p->y, p->z, 1.0f});
        }
    }
    zorvGLStateGuard state;
    state.disable(GL_DEPTH_TEST);
    // While the program sets the point size, GL ignores the one given by the state. Turning that
    // off makes the 6 pixels below take effect.
    state.disable(GL_PROGRAM_POINT_SIZE);
    state.viewport(centredSquare());
    state.pointSize(6.0f);
    m_RenderMesh->setUniform("type", type);
    m_RenderMesh->setUniform("mvp_matrix", m_projectionMatrix * m_modelMatrix);
    drawVertices(points, 4, GL_POINTS);
    m_RenderMesh->releasing();
}

void zorvRender3D::renderTrianglesMesh(int layer)
{
    if (!m_RenderMesh->binding()) {
        return;
    }
    // layer must be a valid index into mesh_displaced; render clamps it. No state is set here, as
    // layerDepthMap has prepared the depth test, target and viewport around this call. The
    // vertices have three components, and GL fills in w = 1.
    m_RenderMesh->setUniform("type", 0);
    m_RenderMesh->setUniform("mvp_matrix", layerMVP());
    drawVertices(zorvControl::mesh_displaced[layer], 3, GL_TRIANGLES);
    m_RenderMesh->releasing();
}

// The wall joining the rim of layer 0 to the rim of the chosen layer.
void zorvRender3D::renderBoundaryMesh(int layer)
{
    const std::vector<float> wall = boundaryWall(zorvControl::mesh_boundary[0], zorvControl::mesh_boundary[layer]);
    // An empty wall is noticed before the program is bound, so this early return leaves nothing to
    // release.
    if (wall.empty() || !m_RenderMesh->binding()) {
        return;
    }
    m_RenderMesh->setUniform("type", 2);
    m_RenderMesh->setUniform("mvp_matrix", layerMVP());
    drawVertices(wall, 3, GL_TRIANGLES);
    m_RenderMesh->releasing();
}

void zorvRender3D::renderVolumeMeshFront(int layer)
{
    // The front map holds layer 0 and the wall, the back map the chosen layer and the same wall.
    // The shared wall closes the region sideways, so rays that enter or leave through its side
    // also find a depth there.
    renderTrianglesMesh(0);
    renderBoundaryMesh(layer);
}

void zorvRender3D::renderVolumeMeshBack(int layer)
{
    renderTrianglesMesh(layer);
    renderBoundaryMesh(layer);
}

void zorvRender3D::layerDepthMap(zorvFrameBufferObject& target, int width, int height,
                                 const std::function<void()>& draw)
{
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    // Layers and walls can be seen from either side, so no face may be culled; the depth test then
    // keeps the nearest one at each pixel. Pixels that none covers hold the cleared depth 1.
    state.disable(GL_CULL_FACE);
    state.enable(GL_DEPTH_TEST);
    state.depthFunc(GL_LEQUAL);
    state.depthMask(true);
    state.bindFramebuffer(target.getFbo());
    state.viewport(0, 0, width, height);
    state.polygonMode(GL_FILL);
    state.clearDepth(1.0);
    clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // The guard is still alive here, so whatever draw renders goes to the target with this state.
    // draw binds its own program.
    draw();
}

void zorvRender3D::frontVolumeMesh(int layer)
{
    layerDepthMap(*m_meshFrontDepthFBO, scaledWidth(), scaledHeight(), [&] { renderVolumeMeshFront(layer); });
}

void zorvRender3D::backVolumeMesh(int layer)
{
    layerDepthMap(*m_meshBackDepthFBO, scaledWidth(), scaledHeight(), [&] { renderVolumeMeshBack(layer); });
}

// The ray casting with the two layer depth maps: the region between them is
// skipped and the volume right behind the chosen layer shown.
void zorvRender3D::raycastingCrop()
{
    // Reads the two layer maps as they stand, so frontVolumeMesh and backVolumeMesh must have run
    // with this frame's matrices before.
    castCropRays(scaledWidth(), scaledHeight());
    resultPass();
}

// A driver may compile a program's pipeline only at its first draw, which
// would make the Crop click wait for it: the first painting frame draws a
// layer depth map of one point-sized triangle and casts the crop rays once,
// into one pixel of framebuffers the crop frames draw again.
void zorvRender3D::prepareCropProgram()
{
    if (m_cropProgramPrepared) {
        return;
    }
    layerDepthMap(*m_meshFrontDepthFBO, 1, 1, [&] {
        if (m_RenderMesh->binding()) {
            m_RenderMesh->setUniform("type", 0);
            m_RenderMesh->setUniform("mvp_matrix", layerMVP());
            // Nine zeros are three corners at one point: a real draw call that covers no pixel.
            // The vertices are made up here because the displaced layers may still be empty while
            // the user is painting.
            drawVertices(std::vector<float>(9, 0.0f), 3, GL_TRIANGLES);
            m_RenderMesh->releasing();
        }
    });
    castCropRays(1, 1);
    // Set after the first attempt whether or not the programs could be bound, so the warm-up is
    // not repeated on later painting frames.
    m_cropProgramPrepared = true;
}

void zorvRender3D::castCropRays(int width, int height)
{
    {
        zorvGLStateGuard state;
        // The size comes from the caller: the full scaled size for a crop frame, a single pixel
        // for the warm-up.
        beginRayCastPass(state, kBackground, width, height);
        const zorvAcquisition* record = volume();
        if (record && m_raycastCropShader->binding()) {
            zorvManagementShader& program = *m_raycastCropShader;
            // Units 0 to 5 are taken: the bricks go to the next.
            setRayUniforms(state, program, *record, 6);
            // The depth textures of the layer framebuffers are sampled, not their colours, so
            // those framebuffers must not be the target of this pass.
            state.bindTexture(2, GL_TEXTURE_2D, m_meshBackDepthFBO->getDepthTexture());
            program.setUniform("depth_mesh_back", 2);
            state.bindTexture(3, GL_TEXTURE_2D, m_meshFrontDepthFBO->getDepthTexture());
            program.setUniform("depth_mesh_front", 3);
            state.bindTexture(4, GL_TEXTURE_2D, m_backFacesFBO->getTexture());
            program.setUniform("backface_fbo", 4);
            state.bindTexture(5, GL_TEXTURE_2D, m_frontFacesFBO->getTexture());
            program.setUniform("frontface_fbo", 5);
            // The frame's matrices, the ones the layer maps were drawn under. Casting with others
            // would compare the samples with depths from a different view.
            program.setUniform("mvp_matrix", m_projectionMatrix * m_modelMatrix);
            program.setUniform("scaleFactors", m_scaleFactors);
            m_raycastPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_raycastCropShader->releasing();
        }
    }
}
