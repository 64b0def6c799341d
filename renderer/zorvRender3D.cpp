/*
 * Draws a volume in 3D by casting rays on the GPU. Each frame render() first takes over the
 * matrices shared through zorvControl, builds model and projection and settles the clip box; the
 * box's faces then go into two framebuffers, raycasting() reads these with the volume and
 * transfer-function textures into a third, and resultPass() puts that image on the view. In cursor
 * mode the surface depth and the shared 3D cursor follow, and the texts come last. Nothing is
 * drawn before initialize(), which resize() runs when needed; both need a current GL context. Clip
 * ranges, cursor, model scale and depth-map pointers live in zorvControl, so views influence each
 * other through them.
 */
#include "zorvRender3D.h"

#include "QManagementResource.h"
#include "zorvAcquisition.h"
#include "zorvClipCube.h"
#include "zorvControl.h"
#include "zorvEmptySpaceMap.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvTextRenderer.h"
#include "zorvTexture.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

using Matrix = vmath::Matrix4<float>;
using Vector3 = vmath::Vector3<float>;
using Vector4 = vmath::Vector4<float>;

// The framebuffers are built at this size until the view reports its own.
constexpr int kInitialSize = 400;
// The 3D views project the square [-1.3, 1.3] so that a rotated volume stays
// inside the view.
constexpr float kViewHalfExtent = 1.3f;
// Both the ray-cast image and the window are cleared to this colour, so the margins beside the
// centred square match the background inside it.
const Vector4 kBackground(0.5f, 0.5f, 0.5f, 1.0f);

// A view of size 0 still gets framebuffers of one pixel.
int atLeastOne(int value)
{
    return std::max(1, value);
}

// GL applies these parameters to the texture bound to target on the active unit, so the call has
// to come after the bind.
void setLinearFilter(GLenum target)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

std::unique_ptr<zorvFrameBufferObject> makeFrameBuffer(int width, int height)
{
    return std::make_unique<zorvFrameBufferObject>(atLeastOne(width), atLeastOne(height), GL_TEXTURE_2D,
                                                   zorvFrameBufferObject::NoAttachment);
}

// Works on a copy, so the caller's vector keeps its length. planeModelMatrix() tests for near-zero
// lengths before it divides by them here.
Vector3 normalized(Vector3 v)
{
    v.normalize();
    return v;
}

// The rotation whose rows are r0, r1, r2.
Matrix rowsMatrix(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    Matrix m;
    const Vector3 rows[3] = {r0, r1, r2};
    // at() takes the column first, then the row. Only the upper 3 by 3 part is written, so the
    // fourth row and column have to come from the default constructor as identity.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.at(column, row) = rows[row][column];
        }
    }
    return m;
}

// The upper three entries of column c; the fourth row is left out.
Vector3 column(const Matrix& m, int c)
{
    return Vector3(m.at(c, 0), m.at(c, 1), m.at(c, 2));
}

// Orthographic projection of the square [-1.3, 1.3] with the given depth
// scale and offset.
Matrix squareProjection(float depthScale, float depthOffset)
{
    // A model coordinate of 1.3 lands on 1, the edge of the viewport, and depth becomes depthScale
    // * z + depthOffset. There is no aspect ratio here: the square viewport of the final passes
    // takes care of that.
    Matrix p;
    p.at(0, 0) = 1.0f / kViewHalfExtent;
    p.at(1, 1) = 1.0f / kViewHalfExtent;
    p.at(2, 2) = depthScale;
    p.at(3, 2) = depthOffset;
    return p;
}

// glClear ignores the viewport and fills the whole framebuffer bound at that moment, so callers
// bind their target first and may set the viewport afterwards.
void clearTo(const Vector4& colour)
{
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Repoints a shared depth-map pointer that referred to a buffer being
// replaced, so that nothing keeps reading freed memory.
void repoint(float*& shared, const float* old, float* replacement)
{
    // The comparison keeps a view from redirecting a pointer that currently names another view's
    // map.
    if (shared == old) {
        shared = replacement;
    }
}

void printGLError(const char* label)
{
    std::cout << label << glGetError() << std::endl;
}

} // namespace

zorvRender3D::zorvRender3D()
    : m_enabledThreshold(false),
      m_acquisition(nullptr),
      m_transferFunction(nullptr),
      m_initialized(false),
      m_fboHeight(0),
      m_fboWidth(0),
      m_steps(0),
      m_fixedLowSteps(false),
      m_enableFixedLowSteps(false),
      m_enableProgressiveRefinement(false),
      m_fboScale(1.0f),
      m_clipXLeft(0.0f),
      m_clipXRight(0.0f),
      m_clipYTop(0.0f),
      m_clipYBottom(0.0f),
      m_clipZFront(0.0f),
      m_clipZBack(0.0f),
      m_noiseThreshold(0.0f),
      m_threshold(0),
      m_stateCursor3D(false),
      m_emptySpaceVolume(0),
      m_emptySpaceTable(0),
      m_emptySpaceThreshold(-1.0f),
      m_cubeChanged(true),
      m_w(0),
      m_h(0),
      m_zoom(1.0f),
      m_widget(nullptr),
      m_textRenderer(std::make_unique<zorvTextRenderer>()),
      m_depthMapWidth(0),
      m_depthMapHeight(0)
{
    // Framebuffers, programs and geometry wait for initialize(). The two shared pointers are taken
    // over without a test, so they name the maps of the view constructed last; depthMap3D is left
    // as it is.
    createDepthMaps(kInitialSize, kInitialSize);
    zorvControl::depthMap_1 = m_depthMap1.data();
    zorvControl::depthMap_2 = m_depthMap2.data();
}

// The maps are still alive in the destructor's body, as members are destroyed after it, so their
// addresses can be compared here. Pointers that name another view's maps stay untouched.
zorvRender3D::~zorvRender3D()
{
    repoint(zorvControl::depthMap_1, m_depthMap1.data(), nullptr);
    repoint(zorvControl::depthMap_2, m_depthMap2.data(), nullptr);
    repoint(zorvControl::depthMap3D, m_depthMap.data(), nullptr);
}

// Null both when no acquisition is set and when it is of another kind, so callers test the result
// before reading dimensions or spacings.
zorvAcquisition* zorvRender3D::volume() const
{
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

// Truncates the same way as createFrameBuffers() and has the same minimum of one pixel, so the
// viewport covers exactly the texture it draws into: a width of 401 at scale 0.25 gives 100 in
// both places. m_fboWidth itself stays unscaled.
int zorvRender3D::scaledWidth() const
{
    return atLeastOne(static_cast<int>(m_fboWidth * m_fboScale));
}

int zorvRender3D::scaledHeight() const
{
    return atLeastOne(static_cast<int>(m_fboHeight * m_fboScale));
}

// The low setting needs both flags: setFixedLowSteps() raises only the first, and the second must
// have been enabled as well. Otherwise m_steps counts in hundreds, so 3 gives 300 and the initial
// 0 gives 0.
int zorvRender3D::stepsMode() const
{
    return (m_fixedLowSteps && m_enableFixedLowSteps) ? 50 : m_steps * 100;
}

// The largest square that fits, centred: a view of 800 by 600 gets a 600 by 600 viewport starting
// at x = 100.
void zorvRender3D::centredSquareViewport() const
{
    if (m_w < m_h) {
        glViewport(0, (m_h - m_w) / 2, m_w, m_w);
    } else {
        glViewport((m_w - m_h) / 2, 0, m_h, m_h);
    }
}

void zorvRender3D::setAcquisition(zorvAcquisitionAbstract* acquisition)
{
    m_acquisition = acquisition;
    const zorvAcquisition* record = volume();
    // The new pointer is kept even so, but the scale factors stay those of the previous volume.
    if (!record) {
        return;
    }
    float extents[3];
    for (unsigned short axis = 0; axis < 3; ++axis) {
        extents[axis] = static_cast<float>(record->getDimensions(axis) * record->getPixelSpacing(axis));
        std::cout << "data->getPixelSpacing(" << axis << "): " << record->getPixelSpacing(axis) << std::endl;
    }
    const float largest = std::max({extents[0], extents[1], extents[2]});
    std::cout << "max dim:" << largest << std::endl;
    // Dimensions times spacing give the physical extents. With extents 256, 256 and 200 the
    // factors are 1, 1 and 0.78, so the longest axis keeps its full length and the others shrink
    // in proportion.
    m_scaleFactors = Vector4(extents[0] / largest, extents[1] / largest, extents[2] / largest, 1.0f);
    zorvControl::m_scaleFactorsModel = m_scaleFactors.xyz();
    std::cout << "zorvControl::m_scaleFactorsModel: " << zorvControl::m_scaleFactorsModel.toString() << std::endl;
}

zorvAcquisitionAbstract* zorvRender3D::getAcquisition()
{
    return m_acquisition;
}

void zorvRender3D::setTransferFunction(zorvTFBuffer* transferFunction)
{
    m_transferFunction = transferFunction;
}

// Does its work once. m_initialized is set at the very end, so createFrameBuffers() still sees it
// false during this run and prints the GL error state, and render() stays idle until programs and
// geometry exist.
void zorvRender3D::initialize()
{
    if (m_initialized) {
        return;
    }
    m_fboScale = 1.0f;
    createFrameBuffers(kInitialSize, kInitialSize);
    m_fboHeight = kInitialSize;
    m_fboWidth = kInitialSize;
    // The whole volume. Along z the front is +1 and the back -1, the reverse of the low-to-high
    // order of x and y. In a co-registered study this also writes or reads the shared clip range.
    setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    m_steps = 0;
    m_enableFixedLowSteps = false;
    m_enableProgressiveRefinement = false;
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

void zorvRender3D::createFrameBuffers(int width, int height)
{
    // The ray-cast and face targets follow m_fboScale, while the cursor's depth target keeps the
    // full size because it is sampled while drawing at window resolution. Replacing the objects
    // frees the old textures, so the passes ask for the texture names anew in each frame.
    const int scaledW = static_cast<int>(width * m_fboScale);
    const int scaledH = static_cast<int>(height * m_fboScale);
    m_backFacesFBO = makeFrameBuffer(scaledW, scaledH);
    m_frontFacesFBO = makeFrameBuffer(scaledW, scaledH);
    m_raycastFBO = makeFrameBuffer(scaledW, scaledH);
    if (!m_initialized) {
        printGLError("-glGetError m_DepthFBO:");
    }
    m_DepthFBO = makeFrameBuffer(width, height);
    if (!m_initialized) {
        printGLError("--glGetError m_DepthFBO:");
    }
    m_meshFrontDepthFBO = makeFrameBuffer(scaledW, scaledH);
    m_meshBackDepthFBO = makeFrameBuffer(scaledW, scaledH);
}

void zorvRender3D::createDepthMaps(int width, int height)
{
    // Widening before the multiplication keeps the product out of int range limits; negative sizes
    // count as 0 and give empty maps.
    const std::size_t size = static_cast<std::size_t>(std::max(0, width)) * std::max(0, height);
    // Taken before the swaps below, which free the old storage at the end of each statement. From
    // then on these addresses serve for comparison only and must not be read.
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
    // On the first call, from the constructor, all three are null. Repointing then would match a
    // shared pointer that is still null and claim it for this view, so the constructor assigns the
    // two pointers it wants itself.
    if (old1 || old2 || old3D) {
        repoint(zorvControl::depthMap_1, old1, m_depthMap1.data());
        repoint(zorvControl::depthMap_2, old2, m_depthMap2.data());
        repoint(zorvControl::depthMap3D, old3D, m_depthMap.data());
    }
}

// No result is checked here. raycasting(), resultPass() and the cursor passes test binding() and
// leave out their drawing when it fails.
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
    printGLError("-glGetError m_RenderMesh:");
    m_RenderMesh = zorvManagementShader::fromResources(":/mesh_vert", ":/mesh_frag");
    printGLError("--glGetError m_RenderMesh:");
}

void zorvRender3D::createGeometry()
{
    // Full-viewport quad: (x, y, s, t) per corner, drawn as a triangle fan.
    static const GLfloat quad[16] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f,
                                     1.0f,  1.0f,  1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f};
    // As a fan, the corners form the triangles 0, 1, 2 and 0, 2, 3. Each corner takes 16 bytes,
    // with the texture coordinate starting at byte 8.
    static const GLushort quadIndices[4] = {0, 1, 2, 3};
    for (auto* plane : {&m_raycastPlane, &m_resultPlane}) {
        *plane = std::make_unique<zorvGeometryBuffer>();
        (*plane)->setVertices(quad, sizeof(quad), GL_STATIC_DRAW);
        (*plane)->setAttribute(ZORV_ATTRIBUTE_POSITION, 2, 4 * sizeof(GLfloat), 0);
        (*plane)->setAttribute(ZORV_ATTRIBUTE_TEXCOORD, 2, 4 * sizeof(GLfloat), 2 * sizeof(GLfloat));
        (*plane)->setIndices(quadIndices, 4, GL_STATIC_DRAW);
    }
    m_cube = std::make_unique<zorvClipCube>();
    // The new cube holds no corners yet; the flag makes the next initDrawCube() upload them.
    m_cubeChanged = true;
    initCursor();
}

void zorvRender3D::initCursor()
{
    static const GLushort indices[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    m_cursor = std::make_unique<zorvGeometryBuffer>();
    // Reserves room for 25 points, though drawCursor() fills 12 of them, which the indices pair
    // into six line segments. An update must not exceed this size.
    m_cursor->setVertices(nullptr, 25 * 3 * sizeof(GLfloat), GL_DYNAMIC_DRAW);
    m_cursor->setAttribute(ZORV_ATTRIBUTE_POSITION, 3, 0, 0);
    m_cursor->setIndices(indices, 12, GL_STATIC_DRAW);
}

void zorvRender3D::setText()
{
    m_textRenderer->setDefaultSize(15, 6);
    m_textRenderer->addText("3D view");
    m_textRenderer->setTextOrigin(5, 5, -1);
    m_textRenderer->rightAligneText(-1, 5);
}

void zorvRender3D::resize(int width, int height)
{
    m_w = width;
    m_h = height;
    // This has to precede resizeFBO(), as initialize() builds its framebuffers at the initial size
    // and would otherwise replace those made for the real one.
    if (!m_initialized) {
        initialize();
    }
    resizeFBO(width, height);
    m_textRenderer->setGrid(static_cast<unsigned short>(std::max(0, width)),
                            static_cast<unsigned short>(std::max(0, height)));
}

void zorvRender3D::resizeFBO(int width, int height)
{
    createFrameBuffers(width, height);
    // The unscaled size is stored; m_fboScale is applied when the framebuffers are made and again
    // in scaledWidth() and scaledHeight(), so storing a scaled size would shrink the image twice.
    m_fboHeight = height;
    m_fboWidth = width;
    createDepthMaps(width, height);
}

// In a co-registered study the view of the reference volume publishes its range in texture
// coordinates, and the view of the floating volume ignores the values passed in and derives its
// box from that range. The reference view therefore has to run first for the other to see a new
// range. Outside such a study the arguments are used directly.
void zorvRender3D::setClippingValues(float xLeft, float xRight, float yBottom, float yTop, float zFront,
                                     float zBack)
{
    if (zorvControl::m_coregister_ok) {
        if (!showsFloatingVolume()) {
            // The z component of the shared minimum is the front value, so for the full box it
            // comes from +1 and that of the maximum from -1. The floating branch reads them back
            // in the same order.
            zorvControl::m_clipping_min = zorvControl::toCoordTex(Vector3(xLeft, yBottom, zFront));
            zorvControl::m_clipping_max = zorvControl::toCoordTex(Vector3(xRight, yTop, zBack));
        } else {
            const float* s = zorvControl::m_reg_ref_scale;
            const Vector3& low = zorvControl::m_clipping_min;
            const Vector3& high = zorvControl::m_clipping_max;
            // Back from texture to vertex coordinates, then times the reference volume's scale,
            // since the floating view draws with scale factors of 1. The floating volume's own
            // shared range is published from the results.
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
    // An empty slab would let no ray through.
    if (xLeft == xRight) {
        // A cursor at the low x end gives xLeft = xRight = -1, and the box becomes -1.01 to -1.
        // Only this view's box is widened; the shared ranges were written above and keep the equal
        // values.
        xLeft -= 0.01f;
    }
    if (yBottom == yTop) {
        yBottom -= 0.01f;
    }
    if (zFront == zBack) {
        zFront -= 0.01f;
    }
    m_clipXLeft = xLeft;
    m_clipXRight = xRight;
    m_clipYBottom = yBottom;
    m_clipYTop = yTop;
    m_clipZFront = zFront;
    m_clipZBack = zBack;
    m_cubeChanged = true;
}

void zorvRender3D::clipAtCursor()
{
    // Outside cursor mode the box stays as last set.
    if (!zorvControl::m_state_cursor) {
        return;
    }
    // With the oblique plane active the plane does the cutting, so the box opens to the whole
    // volume; the same happens when the cursor is not meant to clip the 3D view.
    if (zorvControl::m_stateClipPlane || !zorvControl::m_synchronize2D3DClip) {
        setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
        return;
    }
    // The cursor is in model coordinates, -s to s per axis, and the box runs from -1 to 1, hence
    // the division: p.z = 0.39 with s.z = 0.78 puts the front at 0.5 and removes all that lies
    // nearer.
    const Vector3& p = zorvControl::m_position_mouse3D;
    const Vector3& s = zorvControl::m_scaleFactorsModel;
    // The values 1, 2 and 3 cut along z, x and y, the order of the slice views' axes 0, 1 and 2.
    // Other values leave the box unchanged.
    switch (zorvControl::m_lastFocus) {
    case 1:
        setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, p.z / s.z, -1.0f);
        break;
    case 2:
        setClippingValues(-1.0f, p.x / s.x, -1.0f, 1.0f, 1.0f, -1.0f);
        break;
    case 3:
        setClippingValues(-1.0f, 1.0f, p.y / s.y, 1.0f, 1.0f, -1.0f);
        break;
    default:
        break;
    }
}

void zorvRender3D::coordinateTransformationMatrices()
{
    m_viewScaleMatrix = m_scaleMatrix;
    if (!zorvControl::m_coregister_ok) {
        return;
    }
    // Starts from the shared matrix in every frame, so the registration multiplied in below does
    // not pile up from one frame to the next.
    m_scaleMatrix = zorvControl::m_coordinated_scalationMatrix;
    // The view that changed the shared matrices last already holds the newest ones, and the others
    // copy them.
    if (getId() != zorvControl::m_coordinated_matrices_last_change_render_3d_id) {
        m_translationMatrix = zorvControl::m_coordinated_translationMatrix;
        m_rotationMatrix = zorvControl::m_coordinated_rotationMatrix;
    }
    if (showsFloatingVolume()) {
        // Replaces the factors from setAcquisition(), also in the shared copy that render() has
        // just written. Face passes and clipping plane then work with 1, and the size comes from
        // the registration matrix at the right end of the scale.
        m_scaleFactors = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        zorvControl::m_scaleFactorsModel = Vector3(1.0f, 1.0f, 1.0f);
        m_scaleMatrix = m_scaleMatrix * zorvControl::m_new_registrationMatrix3D;
    }
}

// Builds the model matrix for a view along the shared plane's normal. The rows u, v and n form a
// right-handed frame, so u and v become the screen's horizontal and vertical. Returns false and
// leaves *model untouched when direction is too short to normalise.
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
        // The x axis minus its part along n. For n = (0.6, 0, 0.8) this is (0.64, 0, -0.48), and u
        // becomes (0.8, 0, -0.6).
        const Vector3 xAlong(1.0f - n.x * n.x, -n.x * n.y, -n.x * n.z);
        if (xAlong.lengthSq() <= kDegenerate) {
            // A normal along x: the y axis made perpendicular to it serves as
            // the view's horizontal, and the plain rotation turning the
            // normal towards the viewer is the model.
            u = normalized(Vector3(-n.y * n.x, 1.0f - n.y * n.y, -n.y * n.z));
            // For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1): y runs across the screen and z
            // up.
            v = normalized(n.crossProduct(u));
            *model = rowsMatrix(u, v, n) * scale;
            return true;
        }
        u = normalized(xAlong);
        v = normalized(n.crossProduct(u));
        const Matrix first = rowsMatrix(u, v, n);
        const Vector3 k0 = column(first, 0);
        const Vector3 k2 = column(first, 2);
        Vector3 r2(k2.x, 0.0f, k2.z);
        // For a normal in the xy plane that vector vanishes; its limit from
        // a positive z component is (-n.x, 0, sqrt(1 - n.x^2)).
        r2 = r2.lengthSq() <= kDegenerate ? Vector3(-n.x, 0.0f, std::sqrt(1.0f - n.x * n.x)) : normalized(r2);
        // Its first two rows are (1, 0, 0) and (0, 1, 0), as k0.x is positive here, so the screen
        // position from the first matrix is kept and only the depth row changes. With n = (0.6, 0,
        // 0.8), r2 is (-0.6, 0, 0.8) and the depth row of the product becomes (0, 0, 1).
        second = rowsMatrix(normalized(Vector3(k0.x, 0.0f, 0.0f)), Vector3(0.0f, 1.0f, 0.0f), r2);
        *model = second * first * scale;
        return true;
    }
    if (n.y != 0.0f) {
        // With n.x exactly 0 the x axis is already perpendicular to n and needs no projecting.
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
    // Here n is (0, 0, 1) or (0, 0, -1). For the first, both matrices are the identity and the
    // model is the scale alone.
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
    // The small factor keeps rotated corners well within the depth range, z = 1 giving -0.01, and
    // its sign makes larger z nearer to the viewer.
    m_projectionMatrix = squareProjection(-0.01f, 0.0f);
    // In plane mode the view's own rotation and translation are left out. A degenerate direction
    // falls through to the ordinary model below.
    if (zorvControl::m_stateClipPlane && planeModelMatrix(zorvControl::direction, m_scaleMatrix, &m_modelMatrix)) {
        return;
    }
    m_modelMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
}

// The plane as (normal, d) in the volume's texture coordinates, or all zeros when plane clipping
// is off. It reads m_scaleFactors, so coordinateTransformationMatrices() must have run in this
// frame.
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
        // The multiplication by a three-component vector covers rotation and scale only, so the
        // translation is added separately.
        point = inverse * pMean + inverse.getTranslation();
        const Matrix& m = zorvControl::m_new_registrationMatrix3D;
        // A normal moves to the other space by the transpose of the forward matrix, not by the
        // inverse that moves the point. With a last row of (0, 0, 0, 1) the subtraction below
        // takes away nothing.
        const Vector4 h = m.transpose() * Vector4(normal, 1.0f);
        normal = Vector3(h.x, h.y, h.z) - Vector3(m.at(0, 3), m.at(1, 3), m.at(2, 3)) * h.w;
    }
    // Maps -s to s onto 0 to 1: with s = 0.5, p = 0.25 gives 0.75. The fourth component -normal·q
    // then makes the plane pass through q.
    const Vector3 q = point / (m_scaleFactors.xyz() * 2.0f) + 0.5f;
    return Vector4(normal.x, normal.y, normal.z, -normal.dotProduct(q));
}

void zorvRender3D::DisplacementToCameraFront(const Matrix& m, float* zMax, float* zMin)
{
    Vector3 corners[8];
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so corner 5 is (1, -1, 1).
        const Vector4 p(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f, 1.0f);
        corners[corner] = (m * p).xyz();
    }
    DisplacementToCameraFront(corners, zMax, zMin);
}

// Finds the largest and smallest z of exactly eight corners. The start values of -100 and 100
// assume coordinates within that range.
void zorvRender3D::DisplacementToCameraFront(const Vector3* corners, float* zMax, float* zMin)
{
    *zMax = -100.0f;
    *zMin = 100.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const float z = corners[corner].z;
        if (*zMax < z) {
            *zMax = z;
        }
        if (z < *zMin) {
            *zMin = z;
        }
    }
}

void zorvRender3D::glhfUnproject(float x, float y, float z, const Matrix& m, const int* viewport, float* out)
{
    // Window to normalised device coordinates: x = 100 in a viewport 400 wide from 0 gives -0.5. y
    // counts upwards from the viewport's bottom, and the viewport's width and height must not be
    // 0.
    const double nx = (x - viewport[0]) / static_cast<double>(viewport[2]) * 2.0 - 1.0;
    const double ny = (y - viewport[1]) / static_cast<double>(viewport[3]) * 2.0 - 1.0;
    const double nz = 2.0 * z - 1.0;
    const Vector4 r = m.inverse() * Vector4(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz), 1.0f);
    // A zero w yields the origin. Otherwise the result is not divided by w, which suits affine
    // matrices, where w stays 1.
    if (r.w == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

void zorvRender3D::setNoiseThreshold(int threshold)
{
    m_threshold = threshold;
    zorvAcquisition* record = volume();
    if (!record) {
        return;
    }
    record->setThreshold(threshold);
    if (!record->equalizationMap || record->equalizationMapSize == 0) {
        m_noiseThreshold = 0.0f;
        return;
    }
    // The threshold serves as an index into the equalization map, so it is clamped to the table.
    // The entry is scaled by the largest stored value: with 8 bits an entry of 51 gives 51 / 255 =
    // 0.2. Without a map the threshold is 0.
    const int entry = std::clamp(threshold, 0, record->equalizationMapSize - 1);
    const double levels = std::pow(2.0, record->getBitsAllocated()) - 1.0;
    m_noiseThreshold = static_cast<float>(record->equalizationMap[entry] / levels);
}

void zorvRender3D::setFixedLowSteps()
{
    m_fixedLowSteps = true;
    if (m_enableProgressiveRefinement) {
        // Each call multiplies the scale, so it has to be paired with unsetFixedLowSteps() while
        // m_enableProgressiveRefinement keeps its value. A 400 pixel wide view at scale 1 is cast
        // at 100 meanwhile.
        m_fboScale *= 0.25f;
        resize(m_fboWidth, m_fboHeight);
    }
}

void zorvRender3D::unsetFixedLowSteps()
{
    m_fixedLowSteps = false;
    if (m_enableProgressiveRefinement) {
        m_fboScale *= 4.0f;
        resize(m_fboWidth, m_fboHeight);
    }
}

void zorvRender3D::setFBOSize(int index)
{
    // Sets the scale outright: index 3 is full size, 2 half and 4 double. The view's own size does
    // not change, so resizeFBO() is enough.
    m_fboScale = static_cast<float>(std::pow(2.0, index - 3));
    resizeFBO(m_fboWidth, m_fboHeight);
}

void zorvRender3D::render()
{
    // A paint served by a progress dialog's event processing can come before
    // the view's first initialisation; there is nothing to draw with yet.
    if (!m_initialized) {
        return;
    }
    // Other views write this shared value too, so it is set again before clipAtCursor() divides by
    // it.
    zorvControl::m_scaleFactorsModel = m_scaleFactors.xyz();
    coordinateTransformationMatrices();
    updateModelAndProjection();
    const Matrix mvp = m_projectionMatrix * m_modelMatrix;
    // Has to come before preRender(), which turns the box into the cube's corners.
    clipAtCursor();
    preRender(mvp);
    raycasting();
    if (zorvControl::m_state_cursor) {
        drawCursor3D();
    }
    renderText();
}

void zorvRender3D::initDrawCube()
{
    const zorvClipCube::Corners faces =
        zorvClipCube::faces(m_clipXLeft, m_clipXRight, m_clipYBottom, m_clipYTop, m_clipZFront, m_clipZBack);
    // Keeps the box as clipped, before the placement of the floating volume below, which affects
    // only the uploaded corners.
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

void zorvRender3D::drawCube() const
{
    m_cube->draw();
}

void zorvRender3D::preRender(const Matrix& mvp)
{
    initDrawCube();
    // raycasting() reads both targets at this same scaled size, so each pixel of the ray-cast
    // image finds its own pair of face positions.
    m_cube->drawFaces(*m_colorCubeShader, mvp, m_scaleFactors, *m_backFacesFBO, *m_frontFacesFBO, scaledWidth(), scaledHeight());
}

// Puts the transfer function on unit 0 and the volume on unit 1; units 3 to 5 are left for the
// face textures and the brick flags. Both callers bind the program first. Without the table its
// texture name stays 0.
zorvRender3D::VolumeTextures zorvRender3D::bindVolumeTextures(zorvManagementShader& program, bool withTable) const
{
    auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    const auto id = static_cast<unsigned short>(volumeId());
    VolumeTextures textures = {0, manager->get3DTexture(id, ZORV_RESOURCE_VOLUME)};
    if (withTable) {
        textures.transferFunction = manager->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
        zorvTexture::bindToUnit(0, GL_TEXTURE_1D, textures.transferFunction);
        program.setUniform("transferfunction", 0);
    }
    zorvTexture::bindToUnit(1, GL_TEXTURE_3D, textures.volume);
    setLinearFilter(GL_TEXTURE_3D);
    program.setUniform("volumetexture", 1);
    return textures;
}

// Keeps the brick flags in step with the data the texture manager last
// recorded for the volume and its transfer function, and with the
// threshold; the manager's generations tell when either changed and its host
// copies give the data, so no texture is read back.
bool zorvRender3D::updateEmptySpace(const VolumeTextures& textures)
{
    // A false result only turns the skipping of empty bricks off; the volume is still cast.
    if (!volume() || textures.volume == 0 || textures.transferFunction == 0) {
        return false;
    }
    const auto* manager = zorvOpenGLSharedTextureManager::getInstance();
    const auto id = static_cast<unsigned short>(volumeId());
    const zorvEmptySpaceMap* bricks = manager->get3DTextureBricks(id, ZORV_RESOURCE_VOLUME);
    const std::vector<unsigned char>& table = manager->get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    if (bricks == nullptr || !bricks->hasVolume() || table.empty()) {
        return false;
    }
    const unsigned int volumeGeneration = manager->get3DTextureGeneration(id, ZORV_RESOURCE_VOLUME);
    const unsigned int tableGeneration = manager->get1DTextureGeneration(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // The threshold belongs to the test because the flags depend on it as much as on the data and
    // the table.
    if (m_brickTexture && volumeGeneration == m_emptySpaceVolume && tableGeneration == m_emptySpaceTable &&
        m_noiseThreshold == m_emptySpaceThreshold) {
        return true;
    }
    // The table has four bytes per entry, so 1024 bytes make 256 entries.
    const std::vector<unsigned char> flags =
        bricks->flags(table.data(), static_cast<int>(table.size() / 4), m_noiseThreshold);
    if (!m_brickTexture) {
        m_brickTexture = std::make_unique<zorvTexture>(GL_TEXTURE_3D);
    }
    m_brickTexture->bindToUnit(5);
    // The flags are single bytes without row padding. With GL's default alignment of 4, a row of 5
    // bricks would be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_R8UI, bricks->bricks(0), bricks->bricks(1), bricks->bricks(2), 0,
                 GL_RED_INTEGER, GL_UNSIGNED_BYTE, flags.data());
    // Integer textures cannot be filtered linearly and would count as incomplete, so nearest
    // sampling is required.
    m_brickTexture->setSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    // Recorded after the upload, so the early return above refers to flags that are really in the
    // texture.
    m_emptySpaceVolume = volumeGeneration;
    m_emptySpaceTable = tableGeneration;
    m_emptySpaceThreshold = m_noiseThreshold;
    return true;
}

// Called from raycasting() after it has checked the volume and bound the program; record is used
// here without a test.
void zorvRender3D::bindEmptySpace(bool valid)
{
    zorvManagementShader& program = *m_raycastShader;
    program.setUniform("skip_empty_space", valid ? 1 : 0);
    zorvTexture::bindToUnit(5, GL_TEXTURE_3D, valid ? m_brickTexture->name() : 0);
    program.setUniform("brick_flags", 5);
    const zorvAcquisition* record = volume();
    const float brick = static_cast<float>(zorvEmptySpaceMap::kBrick);
    // A brick's extent in texture coordinates: voxels per brick over voxels per axis.
    program.setUniform("brick_size", Vector3(brick / record->getDimensions(0), brick / record->getDimensions(1),
                                             brick / record->getDimensions(2)));
}

void zorvRender3D::raycasting()
{
    {
        // resultPass() binds no framebuffer itself, so this guard has to leave its scope first and
        // restore the one that was bound before.
        zorvGLStateGuard state;
        state.disable(GL_BLEND);
        state.disable(GL_CULL_FACE);
        state.disable(GL_DEPTH_TEST);
        state.bindFramebuffer(m_raycastFBO->getFbo());
        // Comes before the test for a volume, so a view without one shows plain background instead
        // of an old image.
        clearTo(kBackground);
        state.viewport(0, 0, scaledWidth(), scaledHeight());
        const zorvAcquisition* record = volume();
        if (record && m_raycastShader->binding()) {
            zorvManagementShader& program = *m_raycastShader;
            program.setUniform("width", static_cast<int>(record->getDimensions(0)));
            program.setUniform("height", static_cast<int>(record->getDimensions(1)));
            program.setUniform("depth", static_cast<int>(record->getDimensions(2)));
            program.setUniform("steps_mode", stepsMode());
            const VolumeTextures textures = bindVolumeTextures(program, true);
            bindEmptySpace(updateEmptySpace(textures));
            zorvTexture::bindToUnit(3, GL_TEXTURE_2D, m_backFacesFBO->getTexture());
            program.setUniform("backface_fbo", 3);
            zorvTexture::bindToUnit(4, GL_TEXTURE_2D, m_frontFacesFBO->getTexture());
            program.setUniform("frontface_fbo", 4);
            program.setUniform("noise_threshold", m_noiseThreshold);
            m_clippingPlane = computeClippingPlane();
            program.setUniform("clipping_plane", m_clippingPlane);
            m_raycastPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
            m_raycastShader->releasing();
        }
    }
    resultPass();
}

void zorvRender3D::resultPass()
{
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    clearTo(kBackground);
    // The projection has no aspect ratio, so in a view of 800 by 600 the ray-cast image is
    // stretched to 800 across. Drawing it into the centred 600 by 600 square undoes that stretch.
    centredSquareViewport();
    if (!m_resultShader->binding()) {
        return;
    }
    zorvTexture::bindToUnit(0, GL_TEXTURE_2D, m_raycastFBO->getTexture());
    // The ray-cast image may be smaller or larger than the square, depending on m_fboScale, and is
    // interpolated to fit.
    setLinearFilter(GL_TEXTURE_2D);
    m_resultShader->setUniform("raycast_fbo", 0);
    m_resultPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
    m_resultShader->releasing();
}

void zorvRender3D::drawCursor3D()
{
    // Plane mode may have put planeModelMatrix()'s result here; the cursor is drawn with the
    // view's ordinary matrices. drawCursorDepth() also uses this member, for its inverse.
    m_modelMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    Matrix model = m_modelMatrix;
    if (showsFloatingVolume()) {
        // The scale of a floating view ends in the registration matrix; multiplying by the inverse
        // cancels it, as the cursor is kept in the reference volume's coordinates.
        model = m_modelMatrix * zorvControl::m_new_inv_registrationMatrix3D;
    }
    float zMax = 0.0f;
    float zMin = 0.0f;
    DisplacementToCameraFront(model, &zMax, &zMin);
    // Moves the nearest corner to z = 0, after which the projection spreads the cube over the full
    // depth range. With zMax = 1.5 and zMin = -1.5, the nearest corner goes to 0 and depth -1, the
    // farthest to -3 and depth 1.
    const Matrix toFront = Matrix::createTranslation(0.0f, 0.0f, -zMax);
    const Matrix mvp = squareProjection(-2.0f / (zMax - zMin), -1.0f) * toFront * model;
    // Must run first, as the cursor program samples the depth texture it fills.
    drawCursorDepth(mvp);

    if (!m_cursorShader->binding()) {
        return;
    }
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    centredSquareViewport();
    m_cursorShader->setUniform("mvp_matrix", mvp);
    zorvTexture::bindToUnit(0, GL_TEXTURE_2D, m_DepthFBO->getTexture());
    m_cursorShader->setUniform("depthmap", 0);
    drawCursor(zorvControl::m_position_mouse3D);
    m_cursorShader->releasing();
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
    // White is depth 1, the far end, and remains wherever no surface is written.
    clearTo(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    centredSquareViewport();
    if (!m_cursorDepthShader->binding()) {
        return;
    }
    zorvManagementShader& program = *m_cursorDepthShader;
    program.setUniform("mvp_matrix", mvp);
    program.setUniform("scaleFactors", m_scaleFactors);
    program.setUniform("viewMatrixInv", m_modelMatrix.inverse());
    program.setUniform("fparam", Vector4(0.01f, m_noiseThreshold, 0.0f, 0.0f));
    bindVolumeTextures(program, false);
    // Within render(), preRender() has already uploaded this box and cleared the flag, so this
    // repeats no upload.
    initDrawCube();
    drawCube();
    m_cursorDepthShader->releasing();
}

void zorvRender3D::drawCursor(const float* p)
{
    // On each axis two arms from 0.05 to 0.075 model units around the point,
    // leaving the cursor itself free.
    GLfloat points[12][3];
    for (int axis = 0; axis < 3; ++axis) {
        // Consecutive entries make one segment: for a cursor at the origin the first axis gets
        // -0.05 to -0.075 and 0.05 to 0.075. The order has to match GL_LINES, which joins points 0
        // and 1, 2 and 3, and so on.
        const float offsets[4] = {-0.05f, -0.075f, 0.05f, 0.075f};
        for (int k = 0; k < 4; ++k) {
            GLfloat* point = points[axis * 4 + k];
            std::copy(p, p + 3, point);
            point[axis] += offsets[k];
        }
    }
    m_cursor->updateVertices(points, sizeof(points));
    m_cursor->drawElements(GL_LINES, 12, 0);
}

void zorvRender3D::renderText()
{
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    // The texts use the whole window, not the centred square of the volume, in line with the grid
    // that resize() sets.
    state.viewport(0, 0, m_w, m_h);
    m_textRenderer->render();
    // Leaves unit 0 active for later code that binds textures without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}
