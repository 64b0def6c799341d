/*
 * Ray casts two volumes blended into one 3D view, after finding or loading the matrix that relates
 * them. initialize() builds the programs and geometry, then clears the background of a working
 * copy of both volumes using depth maps drawn on the GPU, and hands the copies to the registration
 * engine unless a matrix was loaded. The accepted matrix and its inverse go to zorvControl, where
 * the ray casting reads the inverse at every frame. render() takes over the shared
 * transformations, settles the view and the clip box, casts the rays, and draws cursor and text
 * last. The pair must be set before initialize() for the registration to run.
 */
#include "zorvRenderRegistration3D.h"

#include "zorvAcquisition.h"
#include "zorvBackgroundClearing.h"
#include "zorvBrickFlagsTexture.h"
#include "zorvClipBox.h"
#include "zorvClipCube.h"
#include "zorvControl.h"
#include "zorvCoregistrationCheck.h"
#include "zorvCoregistrationForms.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvRegistration.h"
#include "zorvRendererRegistrationBlendedViewsLog.h"
#include "zorvTextRenderer.h"

#include <QGLContext>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

using Matrix = vmath::Matrix4<float>;
using Vector3 = vmath::Vector3<float>;
using Vector4 = vmath::Vector4<float>;

// Half the side of the square the orthographic projections show, in model units. A box reaching
// from -1 to 1 thus keeps a margin of 0.3 on each side when unrotated.
constexpr float kViewHalfExtent = 1.3f;
// The cursor cross's arms reach from 0.05 to this many model units around
// the point.
constexpr float kCursorArmEnd = 0.1f;
// Ordered as first and second value for x, y and z. The z pair runs from 1 down to -1, the same
// order setClippingValues() receives for an uncut box.
const std::array<float, 6> kWholeBox = {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};

// The fourth component is 1 so that the sizes can be handed to the programs as a Vector4.
Vector4 dimensionsOf(const zorvAcquisition& volume)
{
    return Vector4(volume.getDimensions(0), volume.getDimensions(1), volume.getDimensions(2), 1.0f);
}

Vector4 scaleOf(const zorvAcquisition& volume)
{
    return Vector4(zorvCoregistrationForms::scaleFactors(volume), 1.0f);
}

} // namespace

// One of the three depth maps of the background removal: the map spans axes
// u and v of the volume and looks along axis w from one side; the preset
// turns the box so that the viewed side faces the viewer.
struct zorvRenderRegistration3D::DepthPass {
    // u, v and w are indices into the volume's dimensions and scale factors. For a 512 x 512 x 100
    // volume the pass with u = 0, v = 2, w = 1 draws a map of 512 x 100 pixels.
    int u;
    int v;
    int w;
    float degrees[3];
    zorvBackgroundClearing::Pass clearing;
};

namespace {

// Pass 0 along z from the first slice, passes 1 and 2 along y from the last
// and the first row.
const zorvRenderRegistration3D::DepthPass* depthPasses()
{
    // The order matters: filtering() draws and clears in this order, and the clearing value of an
    // entry must describe the same side its angles turn to the viewer.
    static const zorvRenderRegistration3D::DepthPass passes[3] = {
        {0, 1, 2, {0.0f, 180.0f, 0.0f}, zorvBackgroundClearing::AlongZ},
        {0, 2, 1, {270.0f, 180.0f, 0.0f}, zorvBackgroundClearing::AlongYFromLastRow},
        {0, 2, 1, {90.0f, 0.0f, 0.0f}, zorvBackgroundClearing::AlongYFromFirstRow},
    };
    return passes;
}

} // namespace

// Creates no GL object here; programs, geometry and buffers wait for initialize() and resize().
// The scale and dimension vectors start at zero with w = 1 and get their values when the pair is
// set.
zorvRenderRegistration3D::zorvRenderRegistration3D()
    : m_reference(nullptr)
    , m_floating(nullptr)
    , m_listener(nullptr)
    , m_refScale(0.0f, 0.0f, 0.0f, 1.0f)
    , m_refDimensions(0.0f, 0.0f, 0.0f, 1.0f)
    , m_floatDimensions(0.0f, 0.0f, 0.0f, 1.0f)
    , m_referenceNoise(0.0f)
    , m_blendingFactor(0.5f)
    , m_initialized(false)
    , m_clip(kWholeBox)
    , m_clippingPlane(0.0f, 0.0f, 0.0f, 0.0f)
    , m_clippedAtCursor(false)
{
}

// Defaulted in this source file because the types behind the unique_ptr members are complete here.
zorvRenderRegistration3D::~zorvRenderRegistration3D() = default;

// A single volume is ignored; the pair comes through the overload with two volumes.
void zorvRenderRegistration3D::setAcquisition(zorvAcquisitionAbstract*)
{
}

zorvAcquisitionAbstract* zorvRenderRegistration3D::getAcquisition()
{
    return m_reference;
}

// Ignored: bindVolumes() looks up the tables of both volumes in the shared texture manager by
// volume id, so none has to be handed over.
void zorvRenderRegistration3D::setTransferFunction(zorvTFBuffer*)
{
}

void zorvRenderRegistration3D::setAcquisition(zorvAcquisitionAbstract* referenceVolume,
                                              zorvAcquisitionAbstract* floatingVolume)
{
    // The casts give null for a null pointer or another kind of acquisition. render() then draws
    // nothing and initialize() skips the registration, while the scale and sizes of the earlier
    // volume stay as they were.
    m_reference = dynamic_cast<zorvAcquisition*>(referenceVolume);
    m_floating = dynamic_cast<zorvAcquisition*>(floatingVolume);
    if (m_reference) {
        m_refScale = scaleOf(*m_reference);
        m_refDimensions = dimensionsOf(*m_reference);
    }
    if (m_floating) {
        m_floatDimensions = dimensionsOf(*m_floating);
    }
}

// --- set-up --------------------------------------------------------------------

void zorvRenderRegistration3D::initialize()
{
    // resizeFBO() calls this too when a resize comes first, so a second call has to be harmless.
    if (m_initialized) {
        return;
    }
    setUp();
    // Set before the registration: the listener processes events, and a
    // nested initialisation must not run the engine again.
    m_initialized = true;
    if (m_reference && m_floating) {
        coregister();
    }
}

void zorvRenderRegistration3D::setUp()
{
    setUpFrame();
    m_clip = {-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    // The depth program must exist before coregister(), because the background removal draws with
    // it.
    buildPrograms();
    createGeometry();
    m_textRenderer->initialize();
    setText();
}

void zorvRenderRegistration3D::buildPrograms()
{
    m_depthShader = zorvManagementShader::fromResources(":/register_depth_vert", ":/register_depth_frag");
    m_colorCubeShader = zorvManagementShader::fromResources(":/position_is_color_vert", ":/position_is_color_frag");
    m_raycastShader = zorvManagementShader::fromResourcesWithCommon(
        ":/raytrace_vert", ":/castregister_with_planar_clipping_frag", ":/raytrace_common_frag");
    m_raycastCropShader = zorvManagementShader::fromResourcesWithCommon(
        ":/raytrace_crop_reg_vert", ":/raytrace_crop_reg_frag", ":/raytrace_common_frag");
    m_surfaceShader = zorvManagementShader::fromResources(":/mesh_vert", ":/mesh_frag");
    m_resultShader = zorvManagementShader::fromResources(":/drawresult_vert", ":/drawresult_frag");
    m_cursorDepthShader = zorvManagementShader::fromResources(":/position_is_color_vert", ":/cursor3D_depth_frag");
    m_cursorShader = zorvManagementShader::fromResources(":/cursor3D_vert", ":/cursor3D_frag");
}

void zorvRenderRegistration3D::createGeometry()
{
    createFrameGeometry();
    m_cube = std::make_unique<zorvClipCube>();
    m_referenceBricks = std::make_unique<zorvBrickFlagsTexture>();
    // Forces the first initDrawCube() to upload the faces, as the new cube holds none yet.
    m_cubeChanged = true;
    m_surface = std::make_unique<zorvGeometryBuffer>();
}

// --- the co-registration ---------------------------------------------------------

void zorvRenderRegistration3D::coregister()
{
    // Loaded parameters bring their own thresholds in zorvControl, which must not be overwritten
    // with those of the volumes. Without them the volumes' current thresholds become the
    // registration's.
    const bool loaded = zorvControl::m_state_load_reg_parameters;
    if (!loaded) {
        zorvControl::threshold_noise_ref = m_reference->getThreshold();
        zorvControl::threshold_noise_float = m_floating->getThreshold();
    }
    m_referenceNoise = normalizedNoise(*m_reference, zorvControl::threshold_noise_ref);
    const float floatingNoise = normalizedNoise(*m_floating, zorvControl::threshold_noise_float);
    qCDebug(zorvRendererRegistrationBlendedViewsLog, "m_RefData->getThreshold() = %d; m_FloatData->getThreshold() = %d",
            m_reference->getThreshold(), m_floating->getThreshold());
    qCDebug(zorvRendererRegistrationBlendedViewsLog, "m_refNoise = %g; m_floatNoise = %g", m_referenceNoise,
            floatingNoise);
    // Whatever fails here leaves the study unregistered: the volume tabs go
    // on as they were and the main window tells the user.
    try {
        // adopt() comes last in this call, so an exception from the clearing, the engine or the
        // matrix check leaves the shared matrices and m_coregister_ok untouched.
        filtering_volumes(m_referenceNoise, floatingNoise);
    } catch (const std::exception& error) {
        m_registrationError = error.what();
        qCWarning(zorvRendererRegistrationBlendedViewsLog, "zorvRenderRegistration3D::initialize -> %s",
                  m_registrationError.c_str());
    }
}

void zorvRenderRegistration3D::filtering_volumes(float referenceNoise, float floatingNoise)
{
    auto* textures = zorvOpenGLSharedTextureManager::getInstance();
    std::unique_ptr<unsigned char[]> referenceCopy;
    std::unique_ptr<unsigned char[]> floatingCopy;
    // The record describes the working copy that referenceCopy owns, so the owner has to outlive
    // every use of the record, up to the end of the engine's run.
    ImgFormat referenceRecord = zorvBackgroundClearing::describe(*m_reference, referenceCopy);
    filtering(referenceRecord,
              textures->get3DTexture(static_cast<unsigned short>(m_reference->id), ZORV_RESOURCE_VOLUME),
              referenceNoise);
    ImgFormat floatingRecord = zorvBackgroundClearing::describe(*m_floating, floatingCopy);
    filtering(floatingRecord, textures->get3DTexture(static_cast<unsigned short>(m_floating->id), ZORV_RESOURCE_VOLUME),
              floatingNoise);

    if (zorvControl::m_state_load_reg_parameters) {
        // Nothing reads the cleaned copies of a loaded co-registration.
        referenceCopy.reset();
        floatingCopy.reset();
        // The check of a matrix covers the inverse the views take of it.
        const Matrix loaded = zorvControl::m_registration_matrix;
        // Throws before adopt() is reached, so a refused matrix never enters the shared state.
        refuseUnlessAdoptable(loaded);
        adopt(loaded, loaded.inverse());
        return;
    }
    // The listener's dialog processes events while the engine runs, and a
    // paint of another view makes that view's context current.
    const QGLContext* context = QGLContext::currentContext();
    // The engine writes both directions in double precision and in its own layout;
    // storedFromEngine() turns them into the layout zorvControl keeps.
    double forward[4][4];
    double inverse[4][4];
    zorvRegistration().registering(&referenceRecord, &floatingRecord, forward, inverse, m_listener);
    // The engine released both copies.
    referenceCopy.release();
    // release() gives up ownership without freeing. With reset(), or with the pointers left as
    // they were, the memory the engine has already released would be freed a second time.
    floatingCopy.release();
    // The GL work that follows belongs to this view's context, so it is made current again if the
    // engine's event processing switched it. The const_cast is needed because currentContext()
    // returns a const pointer and makeCurrent() is not const.
    if (context && QGLContext::currentContext() != context) {
        const_cast<QGLContext*>(context)->makeCurrent();
    }
    const Matrix engineForward = zorvCoregistrationForms::storedFromEngine(forward);
    const Matrix engineInverse = zorvCoregistrationForms::storedFromEngine(inverse);
    // Both directions are checked before either is stored, so the shared pair never mixes a new
    // matrix with an old inverse.
    refuseUnlessAdoptable(engineForward);
    refuseUnlessAdoptable(engineInverse);
    adopt(engineForward, engineInverse);
}

// The matrix file's reader asks the same: what it accepts is adopted here.
void zorvRenderRegistration3D::refuseUnlessAdoptable(const Matrix& stored)
{
    // An empty reason means the matrix is accepted. Otherwise the text travels in the exception to
    // coregister(), which keeps it in m_registrationError.
    const std::string reason = zorvCoregistrationCheck::refusal(&stored.data[0]);
    if (!reason.empty()) {
        throw std::runtime_error(reason);
    }
}

// A loaded matrix is kept in zorvControl's layout; its inverse is taken in
// the same layout, which is the inverse's transpose as well.
void zorvRenderRegistration3D::adopt(const Matrix& forward, const Matrix& inverse)
{
    // Callers check the matrices first; nothing is verified here. The success flag is raised after
    // both matrices are in place.
    zorvControl::m_registration_matrix = forward;
    zorvControl::m_registration_matrix_inv = inverse;
    zorvControl::m_coregister_ok = true;
    zorvCoregistrationForms::setSharedRegisterData(*m_reference, *m_floating);
}

// --- background removal --------------------------------------------------------

namespace {

// The proxy box of one volume: 24 corners, six faces of four wound
// counter-clockwise seen from outside; (position, texture coordinate) per
// corner, the position being the corner times the scale factors.
std::vector<GLfloat> proxyBox(const Vector4& s)
{
    static const float corners[24][3] = {
        {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
        {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
        {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1},
    };
    std::vector<GLfloat> vertices;
    for (const auto& corner : corners) {
        for (int axis = 0; axis < 3; ++axis) {
            // The position is scaled while the texture coordinate stays the plain corner. With
            // scale factors (1, 1, 0.5), corner (1, 0, 1) gives the six values 1, 0, 0.5, 1, 0, 1.
            // The 24 corners make 144 floats.
            vertices.push_back(corner[axis] * s[axis]);
        }
        vertices.insert(vertices.end(), corner, corner + 3);
    }
    return vertices;
}

} // namespace

namespace {

// The float target of one depth map: a rectangle texture of the map's size.
// A float format: an unsized RGB texture would quantise the depths to 1/255,
// about a voxel of a 256-voxel axis.
const zorvFrameBufferObject::ColourFormat kDepthMapFormat = {GL_TEXTURE_RECTANGLE, GL_RGB32F, GL_RGB, GL_FLOAT,
                                                             GL_NEAREST};

// The map drawn last, row 0 at the bottom, column fastest; waits for the
// drawing to end.
void readDepthMap(const zorvFrameBufferObject& target, std::vector<float>& depth)
{
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    depth.resize(static_cast<std::size_t>(target.width()) * target.height());
    // The red channel alone is read, one float per pixel, which is what the buffer was sized for;
    // the target itself stores three channels.
    target.readPixels(target.width(), target.height(), GL_RED, GL_FLOAT, depth.data(), 1);
}

} // namespace

// Draws one map on its own, outside the registration, and leaves the volume's data alone: the
// working copy made by describe() is freed on return. The pass number is clamped, so 7 draws pass
// 2 and -1 draws pass 0. The depth program must already be built.
std::vector<float> zorvRenderRegistration3D::depthMap(zorvAcquisition& volume, int pass, float noise)
{
    std::unique_ptr<unsigned char[]> copy;
    const ImgFormat record = zorvBackgroundClearing::describe(volume, copy);
    const GLuint texture = zorvOpenGLSharedTextureManager::getInstance()->get3DTexture(
        static_cast<unsigned short>(volume.id), ZORV_RESOURCE_VOLUME);
    const zorvFrameBufferObject target =
        desenheMapaProfundidade(depthPasses()[std::clamp(pass, 0, 2)], record, texture, noise);
    std::vector<float> depth;
    readDepthMap(target, depth);
    return depth;
}

void zorvRenderRegistration3D::filtering(ImgFormat& volume, GLuint texture, float noise)
{
    // glGetError() hands back one recorded error at a time, so it is called until none is left.
    // This drops errors from earlier calls; the loop at the end does the same for those raised by
    // the passes.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::vector<float> drawn;
    std::vector<float> previous;
    for (int pass = 0; pass < 3; ++pass) {
        // Drawing and clearing overlap by one pass. Pass 0 draws map 0 and reads it; pass 1 starts
        // map 1, clears with map 0, then reads map 1; pass 2 starts map 2, clears with map 1, then
        // reads map 2. Map 2 is left for the clearing after the loop.
        const zorvFrameBufferObject target = desenheMapaProfundidade(depthPasses()[pass], volume, texture, noise);
        // The voxels in front of the previous map are cleared while the
        // driver's threads draw this one: the passes read the volume
        // texture, never the working copy.
        if (pass > 0) {
            zorvBackgroundClearing::clear(volume, previous, depthPasses()[pass - 1].clearing);
        }
        readDepthMap(target, drawn);
        // The map just read becomes the one to clear with in the next turn. Swapping moves no
        // pixels, and the old buffer is reused by the next read, which resizes it because the
        // passes differ in size.
        std::swap(previous, drawn);
    }
    // The loop clears one pass behind the drawing, so the last map still has to be applied here.
    // Without it the third side would keep its background.
    zorvBackgroundClearing::clear(volume, previous, depthPasses()[2].clearing);
    while (glGetError() != GL_NO_ERROR) {
    }
}

zorvFrameBufferObject zorvRenderRegistration3D::desenheMapaProfundidade(const DepthPass& pass, const ImgFormat& volume,
                                                                        GLuint texture, float noise)
{
    // One pixel per voxel column along w, so a map pixel can be matched to a column of voxels
    // without resampling.
    const int width = volume.dimensions[pass.u];
    const int height = volume.dimensions[pass.v];
    zorvFrameBufferObject target(width, height, kDepthMapFormat);

    const Vector4 s(zorvCoregistrationForms::scaleFactors(volume), 1.0f);
    const Vector4 h(s.x / 2.0f, s.y / 2.0f, s.z / 2.0f, 1.0f);
    // A margin of one ten-thousandth of the depth keeps the faces that lie exactly on the near and
    // far planes from being clipped. With s[w] = 1 the planes are at -1.0001 and 0.0001, which
    // encloses a box standing between z = 0 and z = 1.
    const float delta = static_cast<float>(1e-4 * s[pass.w]);
    const Matrix projection = Matrix::createOrtho(0.0f, s[pass.u], 0.0f, s[pass.v], -s[pass.w] - delta, delta);
    // Read from right to left: the box centre goes to the origin, the box is turned, and its
    // centre goes to half the viewed extents. For scale factors (1, 1, 0.5) and pass 1 the centre
    // lands at (0.5, 0.25, 0.5), so the turned box fills 1 x 0.5 x 1 from the origin, exactly the
    // projection's window.
    const Matrix view = Matrix::createTranslation(h[pass.u], h[pass.v], h[pass.w]) *
                        Matrix::createRotationAroundAxis(pass.degrees[0], pass.degrees[1], pass.degrees[2]) *
                        Matrix::createTranslation(-h.x, -h.y, -h.z);

    zorvGeometryBuffer box;
    const std::vector<GLfloat> vertices = proxyBox(s);
    static const GLushort indices[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                         12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    box.setVertices(vertices.data(), static_cast<GLsizeiptr>(vertices.size() * sizeof(GLfloat)), GL_STATIC_DRAW);
    // Position and texture coordinate are interleaved: six floats per corner, with the texture
    // coordinate starting after the first three.
    box.setAttribute(ZORV_ATTRIBUTE_POSITION, 3, 6 * sizeof(GLfloat), 0);
    box.setAttribute(ZORV_ATTRIBUTE_TEXCOORD, 3, 6 * sizeof(GLfloat), 3 * sizeof(GLfloat));
    box.setIndices(indices, 24, GL_STATIC_DRAW);

    // Only the faces turned towards the viewer: each march starts where the
    // line of sight enters the box.
    zorvGLStateGuard state;
    state.enable(GL_CULL_FACE);
    state.cullFace(GL_BACK);
    state.disable(GL_DEPTH_TEST);
    state.disable(GL_BLEND);
    state.polygonMode(GL_FILL);
    state.viewport(0, 0, width, height);
    state.bindFramebuffer(target.getFbo());
    // White leaves 1.0 in the red channel of pixels the program doesn't write.
    state.clearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m_depthShader->binding()) {
        zorvManagementShader& program = *m_depthShader;
        program.setUniform("viewMatrix", view);
        program.setUniform("projMatrix", projection);
        program.setUniform("viewMatrixInv", view.inverse());
        program.setUniform("fparam", vmath::Vector2<float>(0.005f, noise));
        program.setUniform("scaleFactors", s);
        state.bindTexture(0, GL_TEXTURE_3D, texture);
        program.setUniform("VOLUME", 0);
        // Each face is a fan of its own. One fan over all 24 indices would join every later corner
        // to corner 0 and draw triangles through the box.
        for (int face = 0; face < 6; ++face) {
            box.drawElements(GL_TRIANGLE_FAN, 4, static_cast<std::size_t>(face) * 4);
        }
        m_depthShader->releasing();
    }
    // The driver's threads draw the map from here on.
    glFlush();
    m_projectionMatrix = projection;
    m_viewMatrix = view;
    return target;
}

// --- sizes and settings -----------------------------------------------------------

void zorvRenderRegistration3D::resize(int width, int height)
{
    m_w = width;
    m_h = height;
    m_projectionMatrix =
        Matrix::createOrtho(-kViewHalfExtent, kViewHalfExtent, -kViewHalfExtent, kViewHalfExtent, -100.0f, 100.0f);
    resizeFBO(width, height);
    // Negative sizes are raised to 0 before the cast, since -1 as an unsigned short would become
    // 65535.
    m_textRenderer->setGrid(static_cast<unsigned short>(std::max(0, width)),
                            static_cast<unsigned short>(std::max(0, height)));
}

void zorvRenderRegistration3D::resizeFBO(int width, int height)
{
    // A resize can arrive before the set-up, and the frame buffers are created only after it has
    // run.
    if (!m_initialized) {
        initialize();
    }
    createFrameBuffers(width, height);
    m_fboWidth = width;
    m_fboHeight = height;
}

void zorvRenderRegistration3D::setClippingValues(float xFirst, float xSecond, float yFirst, float ySecond, float zFirst,
                                                 float zSecond)
{
    // The shared limits take the values as given, converted to texture coordinates, while m_clip
    // holds the widened box the cube is built from. The cube is merely marked as changed, so this
    // needs no GL context; initDrawCube() uploads the faces later.
    zorvControl::m_clipping_min = zorvControl::toCoordTex(Vector3(xFirst, yFirst, zFirst));
    zorvControl::m_clipping_max = zorvControl::toCoordTex(Vector3(xSecond, ySecond, zSecond));
    m_clip = zorvClipBox::widened({xFirst, xSecond, yFirst, ySecond, zFirst, zSecond});
    m_cubeChanged = true;
}

// --- the frame ---------------------------------------------------------------------

void zorvRenderRegistration3D::coordinateTransformationMatrices()
{
    // The view that made the last change already holds these matrices. The other views copy them
    // here at each frame, which keeps them turning together.
    if (getId() == zorvControl::m_coordinated_matrices_last_change_render_3d_id) {
        return;
    }
    m_translationMatrix = zorvControl::m_coordinated_translationMatrix;
    m_scaleMatrix = zorvControl::m_coordinated_scalationMatrix;
    m_rotationMatrix = zorvControl::m_coordinated_rotationMatrix;
}

bool zorvRenderRegistration3D::planeView(const Vector3& direction, const Matrix& scale, Matrix* view)
{
    // Written as a negated comparison so that a NaN direction is refused too. The limit is on the
    // squared length, so directions up to 1e-6 long count as zero; *view then stays untouched.
    if (!(direction.lengthSq() > 1e-12f)) {
        return false;
    }
    Vector3 n = direction;
    n.normalize();
    const Vector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // Picks the axis least aligned with n. The smallest component of a unit vector is at most
    // about 0.577, so the part of that axis perpendicular to n is at least about 0.816 long and
    // can be normalised without trouble.
    int helper = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::fabs(n[axis]) < std::fabs(n[helper])) {
            helper = axis;
        }
    }
    // Removes the share along n, leaving a vector in the plane. For direction (0, 0, 2), n is (0,
    // 0, 1), the tie between x and y keeps x, u is (1, 0, 0) and v is (0, 1, 0), so the rotation
    // is the identity.
    Vector3 u = axes[helper] - n * n.dotProduct(axes[helper]);
    u.normalize();
    const Vector3 v = n.crossProduct(u);
    Matrix rotation;
    const Vector3 rows[3] = {u, v, n};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // at() takes the column first. With u, v and n as rows the matrix carries n onto the z
            // axis, so the plane lies parallel to the screen.
            rotation.at(column, row) = rows[row][column];
        }
    }
    *view = rotation * scale;
    return true;
}

// A zero normal keeps the ordinary view.
void zorvRenderRegistration3D::updateView()
{
    // Facing the clip plane replaces the user's translation and rotation; the scale alone is kept.
    if (zorvControl::m_stateClipPlane && planeView(zorvControl::direction, m_scaleMatrix, &m_viewMatrix)) {
        return;
    }
    // The scale applies first, then the rotation, then the translation, so the model turns about
    // its own origin and is moved afterwards.
    m_viewMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
}

// Cursor clipping: with the cursor on and the slices synchronised with the
// clip box, the box is cut at the cursor on the focused slice's axis.
// A box cut at the cursor opens again when the cursor is turned off.
void zorvRenderRegistration3D::clipAtCursor()
{
    if (zorvControl::m_state_cursor) {
        m_clippedAtCursor = clipBoxAtCursor(m_refScale.xyz());
    } else if (m_clippedAtCursor && !zorvControl::m_stateClipPlane && zorvControl::m_synchronize2D3DClip) {
        // The flag limits this to a box that the cursor had cut. Without it, limits set in another
        // way would be opened at every frame with the cursor off.
        setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
        m_clippedAtCursor = false;
    }
}

void zorvRenderRegistration3D::render()
{
    if (!m_initialized || !m_reference || !m_floating) {
        // A paint served while the view is not set up yet draws nothing.
        return;
    }
    // This is shared state, so it is set again at each frame to the registration's reference scale
    // and not left as another view may have set it.
    zorvControl::m_scaleFactorsModel =
        Vector3(zorvControl::m_reg_ref_scale[0], zorvControl::m_reg_ref_scale[1], zorvControl::m_reg_ref_scale[2]);
    // The shared matrices must be copied before updateView() combines them, and the view must be
    // ready before the product with the projection is taken for preRender().
    coordinateTransformationMatrices();
    updateView();
    const Matrix mvp = m_projectionMatrix * m_viewMatrix;
    clipAtCursor();
    preRender(mvp, m_refScale);
    if (zorvControl::m_status_crop) {
        // Both depth images must be drawn before raycastingCrop(), which samples them to find
        // where the cropped part begins and ends.
        layerDepth(*m_meshFrontDepthFBO, zorvControl::slider_crop, true);
        layerDepth(*m_meshBackDepthFBO, zorvControl::slider_crop, false);
        raycastingCrop();
    } else {
        raycasting();
    }
    // Comes after the ray casting because drawCursor3D() rebuilds m_viewMatrix, which the passes
    // above still need as updateView() left it.
    if (zorvControl::m_state_cursor) {
        drawCursor3D();
    }
    renderText();
}

void zorvRenderRegistration3D::initDrawCube()
{
    // Faces are uploaded when the box has changed since the last upload, so callers can ask before
    // each drawing at no cost.
    if (!m_cubeChanged) {
        return;
    }
    m_cubeChanged = false;
    m_cube->upload(zorvClipCube::faces(m_clip[0], m_clip[1], m_clip[2], m_clip[3], m_clip[4], m_clip[5]));
}

// The reference pair on units 0 and 1, the floating pair on the given units.
void zorvRenderRegistration3D::bindVolumes(zorvGLStateGuard& state, zorvManagementShader& program, int floatingTF,
                                           int floatingVolume) const
{
    // The program must be bound already, since the sampler uniforms go to it. The floating units
    // are parameters because the crop needs units 2 and 3 for its depth images.
    auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    const auto referenceId = static_cast<unsigned short>(m_reference->id);
    const auto floatingId = static_cast<unsigned short>(m_floating->id);
    state.bindTexture(0, GL_TEXTURE_1D, manager->get1DTexture(referenceId, ZORV_RESOURCE_TRANSFER_FUNCTION));
    program.setUniform("ref_transferfunction", 0);
    state.bindTexture(1, GL_TEXTURE_3D, manager->get3DTexture(referenceId, ZORV_RESOURCE_VOLUME));
    program.setUniform("ref_volumetexture", 1);
    state.bindTexture(floatingTF, GL_TEXTURE_1D, manager->get1DTexture(floatingId, ZORV_RESOURCE_TRANSFER_FUNCTION));
    program.setUniform("float_transferfunction", floatingTF);
    state.bindTexture(floatingVolume, GL_TEXTURE_3D, manager->get3DTexture(floatingId, ZORV_RESOURCE_VOLUME));
    program.setUniform("float_volumetexture", floatingVolume);
}

void zorvRenderRegistration3D::setRayUniforms(zorvGLStateGuard& state, zorvManagementShader& program) const
{
    program.setUniform("width", static_cast<int>(m_reference->getDimensions(0)));
    program.setUniform("height", static_cast<int>(m_reference->getDimensions(1)));
    program.setUniform("depth", static_cast<int>(m_reference->getDimensions(2)));
    program.setUniform("steps_mode", stepsMode());
    // Units 6 and 7 are the same for both ray casting programs; units chosen by the callers have
    // to stay clear of them.
    state.bindTexture(6, GL_TEXTURE_2D, m_backFacesFBO->getTexture());
    program.setUniform("backface_fbo", 6);
    state.bindTexture(7, GL_TEXTURE_2D, m_frontFacesFBO->getTexture());
    program.setUniform("frontface_fbo", 7);
    program.setUniform("inv_registration_matrix", zorvControl::m_registration_matrix_inv, true);
    // Filled from getDimensions(), so for the reference these are the same numbers as width,
    // height and depth above, as floats.
    program.setUniform("ref_phyDimensions", m_refDimensions);
    program.setUniform("float_phyDimensions", m_floatDimensions);
    program.setUniform("noise_threshold", m_referenceNoise);
    program.setUniform("blending_factor", m_blendingFactor);
    program.setUniform("clipping_plane", m_clippingPlane);
}

// A blended sample's opacity is the smaller of the two volumes', and its
// compositing starts at the reference's threshold: where the reference's
// table shows nothing the sample adds nothing, whatever the floating volume
// holds there, so the reference's bricks alone tell what can be passed over.
void zorvRenderRegistration3D::bindReferenceBricks(zorvGLStateGuard& state, zorvManagementShader& program, int unit)
{
    const auto id = static_cast<unsigned short>(m_reference->id);
    auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    // The brick flags are updated only when both the volume and its table have a texture.
    // Otherwise the evaluation stops early and bind() is told that the flags are not valid.
    const bool valid = manager->get3DTexture(id, ZORV_RESOURCE_VOLUME) != 0 &&
                       manager->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION) != 0 &&
                       m_referenceBricks->update(id, m_referenceNoise, unit);
    const int dimensions[3] = {static_cast<int>(m_reference->getDimensions(0)),
                               static_cast<int>(m_reference->getDimensions(1)),
                               static_cast<int>(m_reference->getDimensions(2))};
    m_referenceBricks->bind(state, program, valid, unit, dimensions);
}

// The ray casting clears to black: a ray that meets nothing shows the
// background grey the programs write.
void zorvRenderRegistration3D::raycasting()
{
    {
        // The guard lives in its own block so that the GL state is restored before resultPass()
        // runs.
        zorvGLStateGuard state;
        beginRayCastPass(state, Vector4(0.0f, 0.0f, 0.0f, 1.0f), drawnWidth(), drawnHeight());
        // Taken from the volume at every frame, so a changed threshold shows at once. It must
        // precede setRayUniforms() and bindReferenceBricks(), which both read the member.
        m_referenceNoise = normalizedNoise(*m_reference, m_reference->getThreshold());
        if (zorvControl::m_stateClipPlane) {
            const Vector3& n = zorvControl::direction;
            const Vector3& p = zorvControl::p_mean;
            double d = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                // Computes d of the plane n.x + d = 0 in texture coordinates. The point goes from
                // model space, -scale to scale, to 0 to 1: with scale 0.5 and p = 0.25 it is 0.25
                // / 1 + 0.5 = 0.75, so n = (0, 0, 1) gives d = -0.75.
                d -= static_cast<double>(n[axis]) * (p[axis] / (2.0 * m_refScale[axis]) + 0.5);
            }
            m_clippingPlane = Vector4(n.x, n.y, n.z, static_cast<float>(d));
        } else {
            // Resets the member, or the plane of an earlier frame would still be passed to the
            // program.
            m_clippingPlane = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        }
        if (m_raycastShader->binding()) {
            zorvManagementShader& program = *m_raycastShader;
            // Units in this pass: 0 and 1 reference, 3 and 4 floating, 5 brick flags, 6 and 7 box
            // faces.
            bindVolumes(state, program, 3, 4);
            setRayUniforms(state, program);
            setDrawnExtent(program);
            bindReferenceBricks(state, program, 5);
            m_resultPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_raycastShader->releasing();
        }
    }
    resultPass();
}

void zorvRenderRegistration3D::raycastingCrop()
{
    {
        zorvGLStateGuard state;
        beginRayCastPass(state, Vector4(0.0f, 0.0f, 0.0f, 1.0f), scaledWidth(), scaledHeight());
        m_referenceNoise = normalizedNoise(*m_reference, m_reference->getThreshold());
        // The clip plane isn't applied while cropping, so the plane left by raycasting() is
        // cleared.
        m_clippingPlane = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        if (m_raycastCropShader->binding()) {
            zorvManagementShader& program = *m_raycastCropShader;
            // The floating pair moves up to units 4 and 5, because 2 and 3 carry the two mesh
            // depth images.
            bindVolumes(state, program, 4, 5);
            setRayUniforms(state, program);
            state.bindTexture(2, GL_TEXTURE_2D, m_meshBackDepthFBO->getDepthTexture());
            program.setUniform("depth_mesh_back", 2);
            state.bindTexture(3, GL_TEXTURE_2D, m_meshFrontDepthFBO->getDepthTexture());
            program.setUniform("depth_mesh_front", 3);
            program.setUniform("scaleFactors", m_refScale);
            program.setUniform("mvp_matrix", m_projectionMatrix * m_viewMatrix);
            m_resultPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_raycastCropShader->releasing();
        }
    }
    resultPass();
}

// --- surface layers of the crop ------------------------------------------------------

void zorvRenderRegistration3D::drawSurface(const std::vector<float>& vertices, int type)
{
    // Fewer than nine floats don't make a triangle. The size is tested first, so an empty surface
    // returns without binding the program.
    if (vertices.size() < 9 || !m_surfaceShader->binding()) {
        return;
    }
    m_surface->setVertices(vertices.data(), static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), GL_DYNAMIC_DRAW);
    m_surface->setAttribute(ZORV_ATTRIBUTE_POSITION, 3, 0, 0);
    zorvManagementShader& program = *m_surfaceShader;
    program.setUniform("type", type);
    program.setUniform("mvp_matrix", m_projectionMatrix * m_viewMatrix);
    m_surface->bind();
    // Three floats per vertex: 18 floats are 6 vertices, or two triangles.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
    m_surfaceShader->releasing();
}

// The front image holds the nearer of the first surface and the wall, the
// back image the nearer of the chosen layer and the wall.
void zorvRenderRegistration3D::layerDepth(zorvFrameBufferObject& target, int layer, bool front)
{
    // The layer indexes the shared mesh arrays below, so it is checked before anything is drawn or
    // cleared.
    if (layer < 0 || layer >= zorvControl::kMaxCropLayers) {
        return;
    }
    zorvGLStateGuard state;
    // The surfaces are open meshes seen from either side as the user turns the view, so neither
    // side may be culled.
    state.disable(GL_CULL_FACE);
    state.enable(GL_DEPTH_TEST);
    state.depthFunc(GL_LEQUAL);
    state.bindFramebuffer(target.getFbo());
    state.viewport(0, 0, scaledWidth(), scaledHeight());
    state.polygonMode(GL_FILL);
    clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    // The front image takes surface 0 and the back image the chosen layer; the wall between their
    // boundaries goes into both. With layer 0 the two images are drawn from the same surface.
    drawSurface(zorvControl::mesh_displaced[front ? 0 : layer], 0);
    drawSurface(boundaryWall(zorvControl::mesh_boundary[0], zorvControl::mesh_boundary[layer]), 2);
}

// --- cursor and text ------------------------------------------------------------------

void zorvRenderRegistration3D::drawCursor3D()
{
    m_viewMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    float nearest = 0.0f;
    float farthest = 0.0f;
    DisplacementToCameraFront(m_viewMatrix, &nearest, &farthest);
    Matrix toFront;
    Matrix projection;
    // The box lies on both sides of the eye plane. It is pushed back by its nearest depth so that
    // it starts at 0: with nearest 0.8 and farthest -0.8 it moves by -0.8 and the projection
    // covers depths 0 to 1.6.
    if (nearest > 0.0f && farthest < 0.0f) {
        toFront = Matrix::createTranslation(0.0f, 0.0f, -nearest);
        projection = Matrix::createOrtho(-kViewHalfExtent, kViewHalfExtent, -kViewHalfExtent, kViewHalfExtent, 0.0f,
                                         nearest - farthest);
    } else {
        projection = Matrix::createOrtho(-kViewHalfExtent, kViewHalfExtent, -kViewHalfExtent, kViewHalfExtent, nearest,
                                         farthest);
    }
    const Matrix mvp = projection * toFront * m_viewMatrix;
    {
        zorvGLStateGuard state;
        state.disable(GL_BLEND);
        state.disable(GL_CULL_FACE);
        state.disable(GL_DEPTH_TEST);
        state.bindFramebuffer(m_DepthFBO->getFbo());
        // Set before the clear, because glClear obeys the scissor but not the viewport. Clearing
        // and drawing are thus confined to the pixels around the cross.
        scissorToCursorCross(state, mvp, kCursorArmEnd);
        clearTo(state, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        state.viewport(centredSquare());
        if (m_cursorDepthShader->binding()) {
            zorvManagementShader& program = *m_cursorDepthShader;
            program.setUniform("mvp_matrix", mvp);
            program.setUniform("scaleFactors", m_refScale);
            program.setUniform("viewMatrixInv", m_viewMatrix.inverse());
            program.setUniform("fparam", Vector4(0.01f, 0.01f, 0.01f, 0.01f));
            auto* manager = zorvOpenGLSharedTextureManager::getInstance();
            const auto id = static_cast<unsigned short>(m_reference->id);
            state.bindTexture(0, GL_TEXTURE_1D, manager->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION));
            state.bindTexture(1, GL_TEXTURE_3D, manager->get3DTexture(id, ZORV_RESOURCE_VOLUME));
            program.setUniform("volumetexture", 1);
            // Uploads the box if it changed, so the depths are drawn for the current clipping.
            initDrawCube();
            drawCube();
            m_cursorDepthShader->releasing();
        }
    }
    // Runs after the block so that the depth image is complete and the guard has restored the
    // state. It gets the same matrix and arm length as the depth pass, which keeps the cross
    // inside the area drawn there.
    drawCursorCross(mvp, kCursorArmEnd);
}
