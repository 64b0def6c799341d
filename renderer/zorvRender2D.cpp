/*
 * Draws one axial, sagittal or coronal slice of a volume as a textured quad, with overlay texts, a
 * cross-shaped cursor and the trace of the reslicing plane. Set the axis and volume before
 * initialize(), which starts on the middle slice; render() then settles the slice, rebuilds the
 * quad and draws the overlays on top. Views work together through zorvControl: the focused view
 * writes the cursor and plane from the mouse, and the others read them and move to the slice they
 * pass through. Views of a co-registered floating volume instead sample the plane that the
 * reference volume's views publish.
 */
#include "zorvRender2D.h"

#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvTextRenderer.h"
#include "zorvTexture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// View axes, which are not volume axes: see slicedVolumeAxis(). zorvControl::m_slice is indexed by
// these numbers, and last_focus_cursor3D holds one of them plus 1.
constexpr int kAxial = 0;
constexpr int kSagittal = 1;
constexpr int kCoronal = 2;

// Below this a component counts as zero.
constexpr float kTiny = 4.37114e-05f;

constexpr GLushort kPlaneIndices[4] = {0, 1, 2, 3};
// Drawn as separate lines: points 0 and 1 are the ends of the plane's trace, points 2 and 3 its
// centre and the tip of the tick.
constexpr GLushort kLineIndices[4] = {0, 1, 2, 3};
// Two triangles for each of the four cursor bars. Vertices 0 to 3 are the bar above the centre, 4
// to 7 below, 8 to 11 left and 12 to 15 right, the order in which drawCursor() fills them.
constexpr GLushort kCursorIndices[24] = {0, 2, 1, 2, 3, 1, 5, 7, 4, 7, 6, 4,
                                         11, 10, 9, 10, 8, 9, 12, 14, 15, 15, 13, 12};

static_assert(sizeof(vmath::Vector3<float>) == 3 * sizeof(float), "vertex arrays are uploaded as packed floats");

// A vertex array of packed 3-float positions (followed by 3-float texture
// coordinates when `withTexCoords`) and its fixed indices.
std::unique_ptr<zorvGeometryBuffer> makeGeometry(const void* vertices, GLsizeiptr bytes, const GLushort* indices,
                                                 GLsizei count, bool withTexCoords)
{
    auto geometry = std::make_unique<zorvGeometryBuffer>();
    // Null vertices reserve the storage without filling it. The size is final: updateVertices()
    // later overwrites the data in place and does not enlarge it.
    geometry->setVertices(vertices, bytes, GL_DYNAMIC_DRAW);
    // With texture coordinates a vertex takes 24 bytes and the coordinates start at byte 12;
    // without them it takes 12 bytes.
    const GLsizei stride = (withTexCoords ? 6 : 3) * sizeof(float);
    geometry->setAttribute(ZORV_ATTRIBUTE_POSITION, 3, stride, 0);
    if (withTexCoords) {
        geometry->setAttribute(ZORV_ATTRIBUTE_TEXCOORD, 3, stride, 3 * sizeof(float));
    }
    geometry->setIndices(indices, count, GL_STATIC_DRAW);
    return geometry;
}

// Texture coordinates of the quad corners (right top, left top, left
// bottom, right bottom) for slice coordinate t. In radiological order the
// patient's right is on the screen's left in axial and coronal views; in
// neurological order the image is mirrored and the sagittal slices count
// from the other side.
void quadTexCoords(int axis, bool neurological, float t, float out[4][3])
{
    // The coordinate counted from the far side. Coronal slices use it in both orders, because they
    // are numbered against the y axis: slice 1 of 100 has t = 0.005 and is sampled at y = 0.995.
    const float u = 1.0f - t;
    const float table[3][2][4][3] = {
        {// axial
         {{1, 0, t}, {0, 0, t}, {0, 1, t}, {1, 1, t}},
         {{0, 0, t}, {1, 0, t}, {1, 1, t}, {0, 1, t}}},
        {// sagittal
         {{t, 1, 1}, {t, 0, 1}, {t, 0, 0}, {t, 1, 0}},
         {{u, 0, 1}, {u, 1, 1}, {u, 1, 0}, {u, 0, 0}}},
        {// coronal
         {{1, u, 1}, {0, u, 1}, {0, u, 0}, {1, u, 0}},
         {{0, u, 1}, {1, u, 1}, {1, u, 0}, {0, u, 0}}},
    };
    // Copies the 12 floats of one corner set. The flag serves as index 0 or 1, and the axis must
    // be 0 to 2.
    std::copy(&table[axis][neurological][0][0], &table[axis][neurological][0][0] + 12, &out[0][0]);
}

// q = m x (x, y, z, 1), divided by q.w unless that is 0 or 1.
vmath::Vector3<float> transformHomogeneous(const vmath::Matrix4<float>& m, float x, float y, float z)
{
    vmath::Vector4<float> q = m * vmath::Vector4<float>(x, y, z, 1.0f);
    // Affine matrices leave w at 1 and need no division; a w of 0 has no finite point and is
    // passed on undivided.
    if (q.w != 0.0f && q.w != 1.0f) {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
    }
    return vmath::Vector3<float>(q.x, q.y, q.z);
}

} // namespace

zorvRender2D::zorvRender2D()
    : m_sliceCount(0.0f),
      m_acquisition(nullptr),
      m_transferFunction(nullptr),
      m_scaleFactors{1.0f, 1.0f, 1.0f, 1.0f},
      m_viewport{0, 0, 0, 0},
      m_mousePosition{0, 0},
      m_previousMousePosition{0, 0},
      m_cursorMode(false),
      m_mouseMoved(false),
      m_text(std::make_unique<zorvTextRenderer>()),
      m_slice(1),
      m_axis(kAxial),
      m_voxelOrder(0),
      m_windowSize{0, 0},
      m_lineColor{0.0f, 0.0f, 0.0f, 0.0f},
      m_initialized(false)
{
}

zorvRender2D::~zorvRender2D() = default;

void zorvRender2D::initialize()
{
    m_sliceShader = zorvManagementShader::fromResources(":/simple_vert", ":/slicing_frag");
    m_cursorShader = zorvManagementShader::fromResources(":/cursor_vert", ":/cursor_frag");
    m_lineShader = zorvManagementShader::fromResources(":/line_vert", ":/line_frag");
    createBuffers();

    m_text->initialize();
    // Adds the overlay items, which must exist before setSliced() below: that calls updateText(),
    // which changes items by their number.
    setText();

    zorvControl::p_mean = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
    refreshSliceCount();
    // 120 slices start on slice 60. The lower bound of 1 covers a volume of one slice and a view
    // without a volume.
    setSliced(std::max(1, dimension(slicedVolumeAxis()) / 2));
    setLineDefaults();
    initLine();
    initCursor();

    // Every slice view starting up resets the shared reslicing plane.
    zorvControl::direction = vmath::Vector3<float>(-4.37114e-05f, -0.70710677f, 0.70710677f);
    m_cursorMode = false;
    zorvControl::p_mean = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
    m_mousePosition[0] = m_mousePosition[1] = 0;
    m_previousMousePosition[0] = m_previousMousePosition[1] = 0;
    m_initialized = true;
}

void zorvRender2D::render()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Clearing ignores the viewport, so the bands beside the square image area turn black too.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    updateViewport();
    if (!m_initialized || m_acquisition == nullptr) {
        return;
    }

    // Read from right to left: a point is scaled, then rotated, then moved. The mouse conversions
    // below use these matrices, so they are refreshed before the cursor is handled.
    m_modelViewMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    m_mvpMatrix = m_projectionMatrix * m_modelViewMatrix;

    {
        zorvGLStateGuard state;
        state.disable(GL_CULL_FACE);
        state.disable(GL_BLEND);
        state.disable(GL_DEPTH_TEST);
        // The cursor settles this view's slice first, so that the slice
        // drawn, its label and the published slice agree in this frame.
        float cursor[3] = {0.0f, 0.0f, 0.0f};
        const bool withCursor = zorvControl::m_state_cursor;
        if (withCursor) {
            focusCursor(cursor);
        }
        const bool bound = m_sliceShader->binding();
        if (bound) {
            zorvOpenGLSharedTextureManager* textures = zorvOpenGLSharedTextureManager::getInstance();
            const auto id = static_cast<unsigned short>(m_acquisition->id);
            zorvTexture::bindToUnit(0, GL_TEXTURE_1D, textures->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION));
            m_sliceShader->setUniform("transferfunction", 0);
            zorvTexture::bindToUnit(1, GL_TEXTURE_3D, textures->get3DTexture(id, ZORV_RESOURCE_VOLUME));
            m_sliceShader->setUniform("volumetexture", 1);
            // Leaves unit 0 active, so that later texture calls that name no unit do not disturb
            // the volume's unit.
            glActiveTexture(GL_TEXTURE0);
        }
        // The slice geometry also publishes the slice state, drawn or not.
        ItlRenderSingleSlice();
        if (bound) {
            // Uniforms go to the current program, so this has to stay between binding() and
            // releasing().
            m_sliceShader->setUniform("mvp_matrix", m_mvpMatrix);
            drawPlane();
            m_sliceShader->releasing();
        }

        if (withCursor) {
            drawCursor(cursor);
        }
        if (zorvControl::m_stateClipPlane) {
            drawMPRPlane();
        }
    }
    renderText();
}

void zorvRender2D::resize(int width, int height)
{
    m_windowSize[0] = width;
    m_windowSize[1] = height;
    updateViewport();
    // The projection passes x and y through and flips z. Model coordinates from -1 to 1 therefore
    // fill the square viewport, and no aspect ratio is needed here.
    m_projectionMatrix.identity();
    m_projectionMatrix.at(2, 2) = -1.0f;
    m_text->setGrid(static_cast<unsigned short>(width), static_cast<unsigned short>(height));
    updateText();
}

// Uses the largest centred square of the window, so that the slice is never stretched. A window of
// 800 by 600 gets a square of side 600 starting at x = 100; a tall window gets its bands above and
// below.
void zorvRender2D::updateViewport()
{
    const int w = m_windowSize[0];
    const int h = m_windowSize[1];
    if (w >= h) {
        m_viewport[0] = (w - h) / 2;
        m_viewport[1] = 0;
        m_viewport[2] = m_viewport[3] = h;
    } else {
        m_viewport[0] = 0;
        m_viewport[1] = (h - w) / 2;
        m_viewport[2] = m_viewport[3] = w;
    }
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
}

void zorvRender2D::setAcquisition(zorvAcquisitionAbstract* acquisition)
{
    // The cast is unchecked, so the argument must be a zorvAcquisition or null.
    m_acquisition = static_cast<zorvAcquisition*>(acquisition);
    if (m_acquisition == nullptr) {
        return;
    }
    float extents[3];
    for (unsigned short i = 0; i < 3; ++i) {
        extents[i] = static_cast<float>(m_acquisition->getDimensions(i) * m_acquisition->getPixelSpacing(i));
    }
    const float largest = std::max({extents[0], extents[1], extents[2]});
    for (int i = 0; i < 3; ++i) {
        // The longest side becomes 1 and the others keep their physical proportion. Sides of 256,
        // 256 and 128 mm give 1, 1 and 0.5. These are half extents: the volume spans -factor to
        // +factor in model space.
        m_scaleFactors[i] = extents[i] / largest;
    }
    m_scaleFactors[3] = 1.0f;
    refreshSliceCount();
}

zorvAcquisitionAbstract* zorvRender2D::getAcquisition() { return m_acquisition; }

void zorvRender2D::setTransferFunction(zorvTFBuffer* transferFunction) { m_transferFunction = transferFunction; }

void zorvRender2D::setAxis(int axis)
{
    m_axis = axis;
    refreshSliceCount();
}

void zorvRender2D::setSliced(int slice)
{
    const int count = static_cast<int>(m_sliceCount);
    // Slices count from 1, so a request for 0 shows slice 1 and one past the end shows the last.
    // Without a slice count the number is stored as given, since std::clamp needs a lower bound
    // that is not above the upper one.
    m_slice = count > 0 ? std::clamp(slice, 1, count) : slice;
    updateText();
}

void zorvRender2D::setVoxelOrder(int order)
{
    // Order 0 is radiological and other values are neurological. The shared value is written even
    // when this view's order is unchanged, as another view may have set it differently.
    const bool changed = order != m_voxelOrder;
    m_voxelOrder = order;
    zorvControl::m_VoxelOrder = order;
    if (changed) {
        updateText();
    }
}

unsigned short zorvRender2D::dimension(int volumeAxis) const
{
    return m_acquisition != nullptr ? m_acquisition->getDimensions(static_cast<unsigned short>(volumeAxis)) : 0;
}

// Axial views cut along volume axis 2 (z), sagittal along 0 (x) and coronal along 1 (y).
// Dimensions, spacings, scale factors and voxel steps are indexed by this volume axis, not by
// m_axis.
int zorvRender2D::slicedVolumeAxis() const
{
    switch (m_axis) {
    case kSagittal:
        return 0;
    case kCoronal:
        return 1;
    default:
        return 2;
    }
}

void zorvRender2D::refreshSliceCount() { m_sliceCount = dimension(slicedVolumeAxis()); }

// The centre of the slice's voxel layer, not its edge: slice 1 of 100 gives 1 / 200 = 0.005 and
// slice 100 gives 0.995. The slice count must not be zero.
float zorvRender2D::sliceTexCoord() const { return (2.0f * m_slice - 1.0f) / (2.0f * m_sliceCount); }

// ---------------------------------------------------------------------------
// The slice quad

void zorvRender2D::createBuffers()
{
    // Room for four corners of six floats each. The contents arrive with initPlane(), which runs
    // for each frame that shows a volume.
    m_plane = makeGeometry(nullptr, 4 * 6 * sizeof(float), kPlaneIndices, 4, true);
}

// The -1 of a view without a volume matches no co-registered volume, because those tests refuse
// negative ids.
short zorvRender2D::volumeId() const { return m_acquisition != nullptr ? m_acquisition->id : -1; }

bool zorvRender2D::isFloatingVolume() const { return zorvControl::isCoregisteredFloatingVolume(volumeId()); }

void zorvRender2D::ItlRenderSingleSlice()
{
    const bool floating = isFloatingVolume();
    if (floating) {
        // Carries the reference volume's three slice coordinates into the floating volume's
        // texture space. The label below takes the component along this view's volume axis.
        zorvControl::m_slice_tex_float =
            transformHomogeneous(zorvControl::m_new_registrationMatrix2D, zorvControl::m_reg_x_axis_slice_tex,
                                 zorvControl::m_reg_y_axis_slice_tex, zorvControl::m_reg_z_axis_slice_tex);
    }

    switch (m_axis) {
    case kSagittal:
        ItlRenderSingleSliceX();
        break;
    case kCoronal:
        ItlRenderSingleSliceY();
        break;
    default:
        ItlRenderSingleSliceZ();
        break;
    }

    if (zorvControl::m_coregister_ok) {
        if (floating) {
            // The floating view is labelled with the slice that holds the
            // reference's slice plane: the voxel containing the mapped
            // coordinate, counted from 1.
            const double c = zorvControl::m_slice_tex_float[slicedVolumeAxis()];
            // With 100 slices, c = 0.5 gives floor(50) + 1 = 51. The value is tested for being
            // finite and clamped while still a double, as converting a NaN or an outsized value to
            // int is undefined.
            const double slice = std::floor(c * m_sliceCount) + 1.0;
            if (std::isfinite(slice)) {
                setSliced(static_cast<int>(std::clamp(slice, 1.0, static_cast<double>(std::max(1.0f, m_sliceCount)))));
            }
        }
        // A reference view publishes the coordinate of its own axis alone, so the three views
        // together supply the full set. Floating views read the values left by the latest drawing
        // of each.
        if (zorvControl::isCoregisteredReferenceVolume(volumeId())) {
            const float t = sliceTexCoord();
            const auto n = static_cast<unsigned short>(m_slice);
            switch (m_axis) {
            case kSagittal:
                zorvControl::m_reg_x_axis_slice_tex = t;
                zorvControl::m_reg_x_axis_slice = n;
                break;
            case kCoronal:
                zorvControl::m_reg_y_axis_slice_tex = t;
                zorvControl::m_reg_y_axis_slice = n;
                break;
            default:
                zorvControl::m_reg_z_axis_slice_tex = t;
                zorvControl::m_reg_z_axis_slice = n;
                break;
            }
        }
    }
    if (m_axis >= 0 && m_axis < 3) {
        zorvControl::m_slice[m_axis] = m_slice;
    }
}

void zorvRender2D::ItlRenderSingleSliceX()
{
    // Checked anew on each call, so a view switches between its own slice and the registered one
    // as soon as a co-registration is set or forgotten.
    if (isFloatingVolume()) {
        renderRegisterSingleSliceX();
    } else {
        fillSingleSlice(kSagittal, false);
    }
}

void zorvRender2D::ItlRenderSingleSliceY()
{
    if (isFloatingVolume()) {
        renderRegisterSingleSliceY();
    } else {
        fillSingleSlice(kCoronal, false);
    }
}

void zorvRender2D::ItlRenderSingleSliceZ()
{
    if (isFloatingVolume()) {
        renderRegisterSingleSliceZ();
    } else {
        fillSingleSlice(kAxial, false);
    }
}

void zorvRender2D::renderRegisterSingleSliceX() { fillSingleSlice(kSagittal, true); }

void zorvRender2D::renderRegisterSingleSliceY() { fillSingleSlice(kCoronal, true); }

void zorvRender2D::renderRegisterSingleSliceZ() { fillSingleSlice(kAxial, true); }

// A registered slice samples the floating volume on the reference volume's
// slice plane: the reference's extent and slice coordinate, each corner
// mapped through the slice form of the co-registration matrix.
void zorvRender2D::fillSingleSlice(int axis, bool registered)
{
    float t = sliceTexCoord();
    if (registered) {
        // This replaces the view's own factors, so slicePosition() and sliceThrough() work with
        // the reference extents from here on too.
        std::copy(zorvControl::m_reg_ref_scale, zorvControl::m_reg_ref_scale + 3, m_scaleFactors);
        t = axis == kSagittal ? zorvControl::m_reg_x_axis_slice_tex
            : axis == kCoronal ? zorvControl::m_reg_y_axis_slice_tex
                               : zorvControl::m_reg_z_axis_slice_tex;
    }

    // Horizontal and vertical half extents of the quad on the screen.
    const float h = axis == kSagittal ? m_scaleFactors[1] : m_scaleFactors[0];
    // Axial views show x across and y up and down, coronal views x and z, sagittal views y and z.
    const float v = axis == kAxial ? m_scaleFactors[1] : m_scaleFactors[2];
    const float corners[4][2] = {{h, v}, {-h, v}, {-h, -v}, {h, -v}};
    float texCoords[4][3];
    quadTexCoords(axis, m_voxelOrder != 0, t, texCoords);

    for (int i = 0; i < 4; ++i) {
        m_planePositions[i] = vmath::Vector3<float>(corners[i][0], corners[i][1], 0.0f);
        m_planeTexCoords[i] = vmath::Vector3<float>(texCoords[i][0], texCoords[i][1], texCoords[i][2]);
        // The corners are mapped one by one because a rotation can tilt the plane: its third
        // coordinate then differs between corners, and GL interpolates the oblique cut across the
        // quad.
        if (registered) {
            m_planeTexCoords[i] = transformHomogeneous(zorvControl::m_new_registrationMatrix2D, texCoords[i][0],
                                                       texCoords[i][1], texCoords[i][2]);
        }
    }
    initPlane();
}

void zorvRender2D::initPlane()
{
    float vertices[4][6];
    for (int i = 0; i < 4; ++i) {
        // Interleaves position and texture coordinate, as the attribute offsets of makeGeometry()
        // expect. Reading three floats from the address of x relies on the packed layout asserted
        // at the top.
        std::copy(&m_planePositions[i].x, &m_planePositions[i].x + 3, vertices[i]);
        std::copy(&m_planeTexCoords[i].x, &m_planeTexCoords[i].x + 3, vertices[i] + 3);
    }
    if (m_plane) {
        m_plane->updateVertices(vertices, sizeof vertices);
    }
}

void zorvRender2D::drawPlane()
{
    // The fan gives the triangles 0-1-2 and 0-2-3, so the corners must be stored in order around
    // the quad.
    m_plane->drawElements(GL_TRIANGLE_FAN, 4, 0);
}

// ---------------------------------------------------------------------------
// Overlay texts

namespace {

const char* viewName(int axis)
{
    switch (axis) {
    case kSagittal:
        return "Sagittal view";
    case kCoronal:
        return "Coronal view";
    default:
        return "Axial view";
    }
}

const char* viewSuffix(int axis)
{
    switch (axis) {
    case kSagittal:
        return "SAG";
    case kCoronal:
        return "COR";
    default:
        return "AXI";
    }
}

// The letters at the left and right edge of the view.
void orientationLetters(int axis, bool neurological, const char** left, const char** right)
{
    // Must agree with the mirroring in quadTexCoords(). In radiological order axial and coronal
    // views have R at the left and L at the right, and sagittal views A at the left and P at the
    // right; neurological order swaps each pair.
    const bool sagittal = axis == kSagittal;
    const char* first = sagittal ? "A" : "R";
    const char* second = sagittal ? "P" : "L";
    *left = neurological ? second : first;
    *right = neurological ? first : second;
}

} // namespace

void zorvRender2D::setText()
{
    // Items are numbered from 0 in the order of the addText() calls, and both the calls below and
    // updateText() use those numbers. An item inserted in the middle would shift the ones after
    // it.
    m_text->setDefaultSize(15, 6);

    const zorvAcquisition* volume = m_acquisition;
    // Calls the given getter on the volume, or yields an empty text without one, so that each item
    // is still added and the numbering holds.
    auto text = [volume](std::string (zorvAcquisition::*getter)() const) {
        return volume != nullptr ? (volume->*getter)() : std::string();
    };
    const char* left = nullptr;
    const char* right = nullptr;
    orientationLetters(m_axis, m_voxelOrder != 0, &left, &right);
    const double spacing =
        volume != nullptr ? volume->getPixelSpacing(static_cast<unsigned short>(slicedVolumeAxis())) : 0.0;
    // Bounded: a spacing too wide for the item is cut short, never overrun.
    char slab[30];
    std::snprintf(slab, sizeof slab, "Slab: %.3fmm", spacing);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};

    m_text->addText("Im: 0/0");
    m_text->setTextOrigin(20, 5, 0);
    m_text->setTextColor(green[0], green[1], green[2], green[3], 0);
    m_text->addText(left);
    m_text->setTextColor(yellow[0], yellow[1], yellow[2], yellow[3], 1);
    m_text->addText(right);
    m_text->setTextColor(yellow[0], yellow[1], yellow[2], yellow[3], 2);
    m_text->addText(slab);
    m_text->addText(text(&zorvAcquisition::getInstitutionName).c_str());
    m_text->setTextOrigin(20, 0, 4);
    m_text->rightAligneText(4, 0);
    m_text->addText(text(&zorvAcquisition::getManufacturesModel).c_str());
    m_text->setTextOrigin(35, 0, 5);
    m_text->rightAligneText(5, 5);
    m_text->addText(text(&zorvAcquisition::getSeriesDescription).c_str());
    m_text->setTextOrigin(35, 5, 6);
    m_text->addText(("ID: " + text(&zorvAcquisition::getPatientID)).c_str());
    m_text->addText(("Birth: " + text(&zorvAcquisition::getPatientBirthDate)).c_str());
    m_text->addText(("Study: " + text(&zorvAcquisition::getStudyDescription)).c_str());
    m_text->setTextOrigin(5, 5, 9);
    m_text->addText(viewName(m_axis));
    m_text->setTextOrigin(5, 0, 10);
    m_text->rightAligneText(10, 5);
}

void zorvRender2D::updateText()
{
    char label[50];
    // For an axial view on slice 60 of 120 this gives "Im: 60/120 AXI". getSliceLabel() reads the
    // same item back.
    std::snprintf(label, sizeof label, "Im: %i/%i %s", m_slice, static_cast<int>(m_sliceCount), viewSuffix(m_axis));
    m_text->changeText(label, 0);
    const char* left = nullptr;
    const char* right = nullptr;
    orientationLetters(m_axis, m_voxelOrder != 0, &left, &right);
    m_text->changeText(left, 1);
    m_text->changeText(right, 2);

    // Positions that depend on the window are set here and not in setText(), as the size is still
    // 0 before the first resize(), which calls this method again. The first argument of
    // setTextOrigin() is vertical and the second horizontal.
    const auto width = static_cast<unsigned short>(m_windowSize[0]);
    const auto height = static_cast<unsigned short>(m_windowSize[1]);
    m_text->setTextOrigin(static_cast<unsigned short>(height / 2), 5, 1);
    m_text->setTextOrigin(static_cast<unsigned short>(height / 2), static_cast<unsigned short>(width - 10), 2);
    m_text->setTextOrigin(static_cast<unsigned short>(height - 20), 5, 3);
    m_text->setTextOrigin(static_cast<unsigned short>(height - 35), 5, 7);
    m_text->rightAligneText(7, 5);
    m_text->setTextOrigin(static_cast<unsigned short>(height - 20), 5, 8);
    m_text->rightAligneText(8, 5);
}

std::string zorvRender2D::getSliceLabel() const
{
    const zorvTextRenderer::_text_info* label = m_text->getTextInfo(0);
    return label != nullptr && label->text != nullptr ? std::string(label->text) : std::string();
}

void zorvRender2D::renderText()
{
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    // Texts are laid out over the whole window, so they may stand in the bands beside the square
    // viewport of the slice.
    state.viewport(0, 0, m_windowSize[0], m_windowSize[1]);
    m_text->render();
}

// ---------------------------------------------------------------------------
// Mouse, projections and the conversions between slices and model space

void zorvRender2D::setMousePosition(int x, int y)
{
    // One earlier position is kept, so that a drag can be measured as a step. The flag lets
    // focusCursor() take the new position once.
    m_previousMousePosition[0] = m_mousePosition[0];
    m_previousMousePosition[1] = m_mousePosition[1];
    m_mousePosition[0] = x;
    m_mousePosition[1] = y;
    m_mouseMoved = true;
}

// A cursor turned on starts on the slice this view shows, so that the view
// does not move to wherever the cursor was left.
void zorvRender2D::setStateCursor2D(bool on)
{
    // Only the change from off to on places the cursor; repeated calls with true leave it where
    // the user put it.
    const bool turnedOn = on && !m_cursorMode;
    m_cursorMode = on;
    zorvControl::m_state_cursor = on;
    if (turnedOn) {
        placeCursorOnSlice();
    }
}

void zorvRender2D::setMouseInitPosition(int x, int y)
{
    // Makes the shared cursor's place on the screen the previous mouse position, so that the first
    // step of a drag is measured from the cursor and not from an old mouse position.
    const vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    vmath::Matrix4<float> projection = m_projectionMatrix;
    // Turns the z flip of resize() back, on a copy. In coronal and sagittal views z is the
    // vertical coordinate and has to keep its sign.
    projection.at(2, 2) = -projection.at(2, 2);
    float c[3];
    glhProjectf(m_voxelOrder == 0 ? cursor.x : -cursor.x, -cursor.y, cursor.z, m_modelViewMatrix, projection,
                m_viewport, c);

    const double a = m_axis == kSagittal ? c[1] : c[0];
    const double b = m_axis == kAxial ? c[1] : c[2];
    const double vx0 = m_viewport[0];
    const double vy0 = m_viewport[1];
    const double vw = m_viewport[2];
    const double vh = m_viewport[3];
    m_previousMousePosition[0] = static_cast<int>((a * 0.5 + 0.5) * vw + vx0);
    // GL counts y from the bottom and the mouse from the top. In a wide window with a square of
    // side 600 at y = 0, b = 0.5 lies 450 above the bottom, which is mouse row 150.
    m_previousMousePosition[1] = static_cast<int>((vh + vy0) - ((b * 0.5 + 0.5) * vh + vy0));
    m_mousePosition[0] = x;
    m_mousePosition[1] = y;
    m_mouseMoved = true;
}

int zorvRender2D::glhProjectf(float x, float y, float z, vmath::Matrix4<float> modelview,
                              vmath::Matrix4<float> projection, int* /*viewport*/, float* out) const
{
    // The result stays in clip space with no division by w, so it equals device coordinates only
    // while the matrices keep w at 1.
    const vmath::Vector4<float> clip = projection * modelview * vmath::Vector4<float>(x, y, z, 1.0f);
    out[0] = clip.x;
    out[1] = clip.y;
    out[2] = clip.z;
    return 1;
}

void zorvRender2D::glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, int* viewport,
                                 float* out) const
{
    const double dx = 2.0 * (winx - viewport[0]) / viewport[2] - 1.0;
    const double dy = 2.0 * (winy - viewport[1]) / viewport[3] - 1.0;
    const double dz = 2.0 * winz - 1.0;
    // Only one scale is undone, the same for each axis, so the result holds for a matrix that
    // scales x and y equally and neither turns nor shifts. At three quarters of the width dx is
    // 0.5; with a zoom of 2, k is 0.5 and the model x is 0.25.
    const double k = m.inverse().at(0, 0);
    out[0] = static_cast<float>(k * dx);
    out[1] = static_cast<float>(k * dy);
    out[2] = static_cast<float>(k * dz);
}

void zorvRender2D::unprojectMouse(const int* mouse, float* out) const
{
    // Turns the mouse row, counted from the top, into a height counted from the bottom.
    const auto winy = static_cast<float>((m_viewport[1] + m_viewport[3]) - mouse[1]);
    // Copied because glhfUnproject() takes a non-const pointer, which a const method cannot give
    // to its own member.
    int viewport[4] = {m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
    glhfUnproject(static_cast<float>(mouse[0]), winy, 1.0f, m_mvpMatrix, viewport, out);
}

void zorvRender2D::voxelStep(float* voxel) const
{
    // The step is half a voxel's width in model space, since the longest side spans 2 units there.
    // With a longest side of 256 mm and a spacing of 0.5 mm the step is 0.5 / 256, and a voxel
    // covers twice that. A volume must be set.
    float largest = 0.0f;
    for (unsigned short i = 0; i < 3; ++i) {
        largest = std::max(largest, static_cast<float>(dimension(i) * m_acquisition->getPixelSpacing(i)));
    }
    for (unsigned short i = 0; i < 3; ++i) {
        voxel[i] = static_cast<float>(m_acquisition->getPixelSpacing(i) / largest);
    }
}

bool zorvRender2D::isMaster() const
{
    // The focus value is the view axis plus 1: 1 axial, 2 sagittal, 3 coronal. A floating view is
    // never master, as its slice is derived from the reference volume.
    return m_axis + 1 == zorvControl::last_focus_cursor3D && !isFloatingVolume();
}

bool zorvRender2D::followsMaster() const
{
    // Other focus values, such as the initial -1, name no slice view, and a floating view then
    // keeps to its own axis.
    const int master = zorvControl::last_focus_cursor3D;
    return isFloatingVolume() && master >= 1 && master <= 3;
}

int zorvRender2D::followedAxis() const { return followsMaster() ? zorvControl::last_focus_cursor3D - 1 : m_axis; }

// Slice n covers the model range from (2n - 2) v - s to 2n v - s and is
// drawn at its voxel centre, (2n - 1) v - s; counted from the other side the
// signs flip.
float zorvRender2D::slicePosition(const float* voxel, int volumeAxis, bool fromOtherSide) const
{
    // With 100 slices, a step of 0.01 and a factor of 1, slice 1 lies at -0.99 and slice 100 at
    // 0.99; from the other side slice 1 lies at 0.99.
    const float position = (2.0f * m_slice - 1.0f) * voxel[volumeAxis] - m_scaleFactors[volumeAxis];
    return fromOtherSide ? -position : position;
}

// The inverse of slicePosition(): it finds the slice whose range holds p. With a step of 0.01, a
// factor of 1 and p = 0.505 it computes floor(1.505 / 0.02) + 1 = 76. Positions outside the volume
// give the first or last slice, and a value that is not finite gives 1. Pass the same
// fromOtherSide for an axis as slicePosition() gets, or the slice is counted from the wrong end.
int zorvRender2D::sliceThrough(const float* voxel, int volumeAxis, double p, bool fromOtherSide) const
{
    const double q = fromOtherSide ? -p : p;
    const double slice = std::floor((q + m_scaleFactors[volumeAxis]) / (2.0 * voxel[volumeAxis])) + 1.0;
    const double last = std::max<double>(1.0, dimension(volumeAxis));
    if (!std::isfinite(slice)) {
        return 1;
    }
    return static_cast<int>(std::clamp(slice, 1.0, last));
}

// ---------------------------------------------------------------------------
// The shared cursor

void zorvRender2D::drawFocus()
{
    float cursor[3];
    // render() calls these two steps apart, because the slice itself has to be drawn between them.
    focusCursor(cursor);
    drawCursor(cursor);
}

void zorvRender2D::focusCursor(float* cursor2D)
{
    float voxel[3];
    voxelStep(voxel);
    // Drawing the focus implies that the cursor is on, also for a caller that did not switch it on
    // beforehand.
    zorvControl::m_state_cursor = true;
    // The dragged view puts the cursor under the mouse once per mouse step;
    // between steps it follows the cursor like the others, so that a slice
    // control moving the cursor along another axis is not undone from a
    // mouse position of the past.
    if (isMaster() && m_mouseMoved) {
        float point[3];
        unprojectMouse(m_mousePosition, point);
        updateMasterFocus(voxel, point, cursor2D);
        m_mouseMoved = false;
    } else {
        updateSlaveFocus(voxel, cursor2D);
    }
}

// The cursor has to move along with the slice: otherwise updateSlaveFocus() would set the view
// back to the cursor's old slice in the next frame. The slice is clamped first, so the cursor
// stays inside the volume.
void zorvRender2D::setCursorSlice(int slice)
{
    setSliced(slice);
    placeCursorOnSlice();
}

// The same positions the dragged view gives the cursor along its own axis,
// so that every view maps the cursor back to this slice.
void zorvRender2D::placeCursorOnSlice()
{
    if (m_acquisition == nullptr) {
        return;
    }
    float voxel[3];
    voxelStep(voxel);
    vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    // Only the coordinate along this view's axis changes; the other two keep the cursor's place
    // within the slice. The direction flags match those in updateSlaveFocus().
    switch (m_axis) {
    case kSagittal:
        cursor.x = slicePosition(voxel, 0, m_voxelOrder != 0);
        break;
    case kCoronal:
        cursor.y = slicePosition(voxel, 1, true);
        break;
    default:
        cursor.z = slicePosition(voxel, 2, false);
        break;
    }
}

// Turns a mouse point into the shared 3D cursor. The two coordinates within the slice come from
// the mouse, with x or y mirrored in neurological order, and the third from the current slice. The
// slice numbers that the point selects on the three axes are published as well.
void zorvRender2D::updateMasterFocus(float* voxel, float* point, float* cursor2D)
{
    vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    const double mx = point[0];
    const double my = point[1];
    const bool neurological = m_voxelOrder != 0;
    int index[3];
    switch (m_axis) {
    case kCoronal:
        cursor.x = static_cast<float>(neurological ? -mx : mx);
        cursor.y = slicePosition(voxel, 1, true);
        cursor.z = static_cast<float>(my);
        // Takes the unmirrored mouse x on purpose. In neurological order both the cursor's x and
        // the counting of sagittal slices are reversed, and the two cancel.
        index[0] = sliceThrough(voxel, 0, mx, false);
        index[1] = m_slice;
        index[2] = sliceThrough(voxel, 2, my, false);
        break;
    case kSagittal:
        cursor.x = slicePosition(voxel, 0, neurological);
        cursor.y = static_cast<float>(neurological ? -mx : mx);
        cursor.z = static_cast<float>(my);
        index[0] = m_slice;
        index[1] = sliceThrough(voxel, 1, cursor.y, true);
        index[2] = sliceThrough(voxel, 2, my, false);
        break;
    default:
        cursor.x = static_cast<float>(neurological ? -mx : mx);
        cursor.y = static_cast<float>(-my);
        cursor.z = slicePosition(voxel, 2, false);
        index[0] = sliceThrough(voxel, 0, mx, false);
        // The cursor's y is -my and coronal slices count against y, so the signs cancel and my can
        // be used directly.
        index[1] = sliceThrough(voxel, 1, my, false);
        index[2] = m_slice;
        break;
    }
    zorvControl::m_reg_x_axis_slice = static_cast<unsigned short>(index[0]);
    zorvControl::m_reg_y_axis_slice = static_cast<unsigned short>(index[1]);
    zorvControl::m_reg_z_axis_slice = static_cast<unsigned short>(index[2]);
    // The cross is drawn where the mouse is. The third component is not used by drawCursor().
    cursor2D[0] = point[0];
    cursor2D[1] = point[1];
    cursor2D[2] = 0.0f;
}

// Moves this view to the slice that holds the shared cursor and gives the cursor's place on the
// screen, undoing the sign changes of updateMasterFocus(). For example, the axial case stores y as
// -my there and shows -cursor.y here.
void zorvRender2D::updateSlaveFocus(float* voxel, float* cursor2D)
{
    const vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    const bool neurological = m_voxelOrder != 0;
    const float x = neurological ? -cursor.x : cursor.x;
    // A floating view takes the master's case, whatever its own axis. The slice set here is then
    // replaced in the same frame by ItlRenderSingleSlice(), from the mapped coordinate when that
    // is finite.
    switch (followedAxis()) {
    case kSagittal:
        setSliced(sliceThrough(voxel, 0, cursor.x, neurological));
        cursor2D[0] = neurological ? -cursor.y : cursor.y;
        cursor2D[1] = cursor.z;
        cursor2D[2] = cursor.x;
        break;
    case kCoronal:
        setSliced(sliceThrough(voxel, 1, cursor.y, true));
        cursor2D[0] = x;
        cursor2D[1] = cursor.z;
        cursor2D[2] = cursor.y;
        break;
    default:
        setSliced(sliceThrough(voxel, 2, cursor.z, false));
        cursor2D[0] = x;
        cursor2D[1] = -cursor.y;
        cursor2D[2] = cursor.z;
        break;
    }
}

void zorvRender2D::drawCursor(float* cursor2D)
{
    const float x = cursor2D[0];
    const float y = cursor2D[1];
    const float halfWidth = 0.009f;
    const float gap = 0.08f;
    const float end = 0.12f;
    // Four bars around an open centre, each 0.018 thick and reaching from 0.08 to 0.12 away from
    // it. The vertex order belongs to kCursorIndices; change both together.
    const float bars[16][2] = {
        {x - halfWidth, y + gap}, {x - halfWidth, y + end}, {x + halfWidth, y + gap}, {x + halfWidth, y + end},
        {x - halfWidth, y - gap}, {x - halfWidth, y - end}, {x + halfWidth, y - gap}, {x + halfWidth, y - end},
        {x - gap, y - halfWidth}, {x - end, y - halfWidth}, {x - gap, y + halfWidth}, {x - end, y + halfWidth},
        {x + gap, y - halfWidth}, {x + end, y - halfWidth}, {x + gap, y + halfWidth}, {x + end, y + halfWidth},
    };
    for (int i = 0; i < 16; ++i) {
        m_cursorVertices[i] = vmath::Vector3<float>(bars[i][0], bars[i][1], -1.0f);
    }
    if (!m_cursorShader->binding()) {
        return;
    }
    m_cursor->updateVertices(m_cursorVertices, sizeof m_cursorVertices);
    m_cursor->drawElements(GL_TRIANGLES, 24, 0);
    m_cursorShader->releasing();
}

// ---------------------------------------------------------------------------
// The reslicing plane

void zorvRender2D::setLineDefaults()
{
    const float diagonal = 0.70710677f;
    const float tick = 0.14142136f;
    const bool sagittal = m_axis == kSagittal;
    const float color[3][4] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}};
    // An axis outside the three views takes the axial colour, in line with the default cases
    // elsewhere, and cannot read past the table.
    const int colorIndex = m_axis == kSagittal || m_axis == kCoronal ? m_axis : kAxial;
    std::copy(color[colorIndex], color[colorIndex] + 4, m_lineColor);
    // These match the plane direction that initialize() sets, in radiological order: its normal
    // has almost no x part, so the trace is horizontal in axial and coronal views and runs at 45
    // degrees in the sagittal view.
    m_linePoints[0] = sagittal ? vmath::Vector3<float>(-diagonal, diagonal, 0) : vmath::Vector3<float>(-1, 0, 0);
    m_linePoints[1] = sagittal ? vmath::Vector3<float>(diagonal, -diagonal, 0) : vmath::Vector3<float>(1, 0, 0);
    m_linePoints[2] = vmath::Vector3<float>(0, 0, 0);
    m_linePoints[3] = sagittal ? vmath::Vector3<float>(tick, tick, 0) : vmath::Vector3<float>(0, tick, 0);
}

// Builds the line in which the reslicing plane cuts this view. (a, b) is the plane's normal as
// seen on the screen, and the line runs at right angles to it through the centre, 1 unit each way.
// With a = 3 and b = 4, r is 0.75 and k is 0.8, so the line direction is (0.8, -0.6) and the tick
// is offset by (0.06, 0.08). The components must not both be zero, as the tick is divided by their
// length.
void zorvRender2D::buildTrace(float cx, float cy, float a, float b, vmath::Vector3<float>& p1,
                              vmath::Vector3<float>& p2, vmath::Vector3<float>& centre, vmath::Vector3<float>& tick)
{
    float dx = 0.0f;
    float dy = 1.0f;
    // A normal lying flat on the screen would divide by zero; its trace is the vertical line
    // preset above.
    if (std::fabs(b) > kTiny) {
        const float r = a / b;
        const float k = 1.0f / std::sqrt(r * r + 1.0f);
        dx = k;
        dy = -r * k;
    }
    const float length = std::sqrt(a * a + b * b);
    p1 = vmath::Vector3<float>(cx + dx, cy + dy, 0.0f);
    p2 = vmath::Vector3<float>(cx - dx, cy - dy, 0.0f);
    centre = vmath::Vector3<float>(cx, cy, 0.0f);
    tick = vmath::Vector3<float>(cx + 0.1f * a / length, cy + 0.1f * b / length, 0.0f);
}

// Gives the screen position of the plane's point. Its x has the opposite sign to the cursor x of
// updateMasterFocus(): in radiological order, screen x = 0.3 is stored as -0.3. The two master
// updates below write the point with these same signs, so a change here must be made there too.
vmath::Vector3<float> zorvRender2D::planePointInView() const
{
    const vmath::Vector3<float>& point = zorvControl::p_mean;
    const bool neurological = m_voxelOrder != 0;
    switch (m_axis) {
    case kSagittal:
        return vmath::Vector3<float>(neurological ? -point.y : point.y, point.z, 0.0f);
    case kCoronal:
        return vmath::Vector3<float>(neurological ? point.x : -point.x, point.z, 0.0f);
    default:
        return vmath::Vector3<float>(neurological ? point.x : -point.x, -point.y, 0.0f);
    }
}

void zorvRender2D::drawMPRPlane()
{
    float voxel[3];
    voxelStep(voxel);
    float current[3];
    float previous[3];
    unprojectMouse(m_mousePosition, current);
    unprojectMouse(m_previousMousePosition, previous);

    // The trace is built in place in the members, so a master that is not being dragged draws the
    // line its last update left.
    vmath::Vector3<float>& p1 = m_linePoints[0];
    vmath::Vector3<float>& p2 = m_linePoints[1];
    vmath::Vector3<float>& centre = m_linePoints[2];
    vmath::Vector3<float>& tick = m_linePoints[3];
    if (isMaster()) {
        // Rotation waits for a step of more than 2 pixels on either axis, while translation
        // follows any step. When both modes are on and the step is long enough, rotation wins.
        const bool moved = std::abs(m_mousePosition[0] - m_previousMousePosition[0]) > 2 ||
                           std::abs(m_mousePosition[1] - m_previousMousePosition[1]) > 2;
        if (zorvControl::m_stateMPRrotation && moved && zorvControl::mouseInMove) {
            updateMasterMPRRotation(voxel, previous, current, p1, p2, centre, tick);
        } else if (zorvControl::m_stateMPRtranslation && zorvControl::mouseInMove) {
            updateMasterMPRTranslation(voxel, previous, current, p1, p2, centre, tick);
        }
    } else {
        updateSlaveMPR(voxel, p1, p2, centre, tick);
    }
    drawLine(p1, p2, centre, tick);
}

// Moves the plane's point under the mouse and leaves the direction alone. The coordinate along the
// view's axis comes from the current slice, so the point stays on the slice being shown.
void zorvRender2D::updateMasterMPRTranslation(float* voxel, float* previous, float* current,
                                              vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                                              vmath::Vector3<float>& centre, vmath::Vector3<float>& tick)
{
    if (current[0] == previous[0] && current[1] == previous[1] && current[2] == previous[2]) {
        return;
    }
    const float cx = current[0];
    const float cy = current[1];
    const vmath::Vector3<float>& d = zorvControl::direction;
    vmath::Vector3<float>& point = zorvControl::p_mean;
    const bool neurological = m_voxelOrder != 0;
    float a = 0.0f;
    float b = 0.0f;
    switch (m_axis) {
    case kCoronal:
        point = vmath::Vector3<float>(neurological ? cx : -cx, slicePosition(voxel, 1, true), cy);
        // On the screen the normal's horizontal part takes the opposite sign to the point's
        // horizontal coordinate, and its vertical part the same sign. The rotation below uses the
        // same pairs.
        a = neurological ? -d.x : d.x;
        b = d.z;
        break;
    case kSagittal:
        point = vmath::Vector3<float>(slicePosition(voxel, 0, !neurological), neurological ? -cx : cx, cy);
        a = neurological ? d.y : -d.y;
        b = d.z;
        break;
    default:
        point = vmath::Vector3<float>(neurological ? cx : -cx, -cy, slicePosition(voxel, 2, false));
        a = neurological ? -d.x : d.x;
        b = -d.y;
        break;
    }
    buildTrace(cx, cy, a, b, p1, p2, centre, tick);
    // The shared cursor goes along, so the cursor and the plane's point coincide after a
    // translation.
    zorvControl::m_position_mouse3D = point;
}

// The angle is the one the mouse swept around the plane point as this view
// draws it, measured in the view's own coordinates.
void zorvRender2D::updateMasterMPRRotation(float* voxel, float* previous, float* current,
                                           vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                                           vmath::Vector3<float>& centre, vmath::Vector3<float>& tick)
{
    if (std::fabs(current[0] - previous[0]) < kTiny && std::fabs(current[1] - previous[1]) < kTiny &&
        std::fabs(current[2] - previous[2]) < kTiny) {
        return;
    }
    const vmath::Vector3<float> pivot = planePointInView();
    const float ux = previous[0] - pivot.x;
    const float uy = previous[1] - pivot.y;
    const float wx = current[0] - pivot.x;
    const float wy = current[1] - pivot.y;
    const float uLength = std::sqrt(ux * ux + uy * uy);
    const float wLength = std::sqrt(wx * wx + wy * wy);
    // Too close to the pivot the angle has no meaning and the division below would blow up, so the
    // plane stays as it is.
    if (uLength < kTiny || wLength < kTiny) {
        return;
    }
    const float cosine = (ux * wx + uy * wy) / (uLength * wLength);
    // Rounding can push the cosine slightly past 1, for which acos returns NaN; the clamp prevents
    // that.
    float theta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // acos gives the size of the angle but not its sense; the cross product supplies it. From (1,
    // 0) to (0, 1), a counterclockwise quarter turn, the product is 1 and theta becomes -90
    // degrees.
    if (ux * wy - uy * wx > 0.0f) {
        theta = -theta;
    }
    const bool axial = m_axis != kSagittal && m_axis != kCoronal;
    // Makes up for the mirrored axes, so that the trace turns the way the mouse does. This reads
    // the shared voxel order, while the signs below use the view's own.
    if ((axial && zorvControl::m_VoxelOrder == 1) || (!axial && zorvControl::m_VoxelOrder == 0)) {
        theta = -theta;
    }
    const double c = std::cos(static_cast<double>(theta));
    const double s = std::sin(static_cast<double>(theta));

    vmath::Vector3<float>& d = zorvControl::direction;
    vmath::Vector3<float>& point = zorvControl::p_mean;
    vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    const bool neurological = m_voxelOrder != 0;
    // The old components are copied first: d refers to the shared direction, and writing one
    // component would otherwise falsify the next line's input.
    const float dx = d.x;
    const float dy = d.y;
    const float dz = d.z;
    float a = 0.0f;
    float b = 0.0f;
    switch (m_axis) {
    case kSagittal:
        // Turns the normal about the view's own axis, leaving its x alone. In radiological order a
        // counterclockwise quarter turn arrives here as +90 degrees: (y, z) goes from (-0.707,
        // 0.707) to (0.707, 0.707), and on the screen (a, b) goes from (0.707, 0.707) to (-0.707,
        // 0.707), also counterclockwise.
        d.y = static_cast<float>(c * dy + s * dz);
        d.z = static_cast<float>(c * dz - s * dy);
        point.x = slicePosition(voxel, 0, !neurological);
        cursor.x = point.x;
        // The cursor follows the mouse within the slice, while the plane's point changes only
        // along the view's axis and so stays the pivot.
        cursor.y = neurological ? -current[0] : current[0];
        cursor.z = current[1];
        a = neurological ? d.y : -d.y;
        b = d.z;
        break;
    case kCoronal:
        d.x = static_cast<float>(c * dx - s * dz);
        d.z = static_cast<float>(s * dx + c * dz);
        point.y = slicePosition(voxel, 1, true);
        cursor.x = neurological ? current[0] : -current[0];
        cursor.y = point.y;
        cursor.z = current[1];
        a = neurological ? -d.x : d.x;
        b = d.z;
        break;
    default:
        d.x = static_cast<float>(c * dx - s * dy);
        d.y = static_cast<float>(s * dx + c * dy);
        point.z = slicePosition(voxel, 2, false);
        cursor.x = neurological ? current[0] : -current[0];
        cursor.y = -current[1];
        cursor.z = point.z;
        a = neurological ? -d.x : d.x;
        b = -d.y;
        break;
    }
    const vmath::Vector3<float> drawn = planePointInView();
    buildTrace(drawn.x, drawn.y, a, b, p1, p2, centre, tick);
}

// Moves the view to the slice that holds the plane's point and rebuilds the trace there. It reads
// the shared plane but never changes it, so views that are not in focus cannot disturb the one
// being dragged.
void zorvRender2D::updateSlaveMPR(float* voxel, vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                                  vmath::Vector3<float>& centre, vmath::Vector3<float>& tick)
{
    const vmath::Vector3<float>& point = zorvControl::p_mean;
    const vmath::Vector3<float>& d = zorvControl::direction;
    const bool neurological = m_voxelOrder != 0;
    int slice = 1;
    float a = 0.0f;
    float b = 0.0f;
    vmath::Vector3<float> drawn;
    if (followsMaster()) {
        // The floating volume's views follow the master's axis, with signs
        // of their own.
        switch (followedAxis()) {
        case kSagittal:
            slice = sliceThrough(voxel, 0, point.x, neurological);
            drawn = vmath::Vector3<float>(point.y, point.z, 0.0f);
            a = neurological ? -d.y : d.y;
            b = d.z;
            break;
        case kCoronal:
            slice = sliceThrough(voxel, 1, point.y, true);
            drawn = vmath::Vector3<float>(neurological ? -point.x : point.x, point.z, 0.0f);
            a = neurological ? -d.x : d.x;
            b = d.z;
            break;
        default:
            slice = sliceThrough(voxel, 2, point.z, false);
            drawn = vmath::Vector3<float>(neurological ? -point.x : point.x, -point.y, 0.0f);
            a = neurological ? -d.x : d.x;
            b = -d.y;
            break;
        }
    } else {
        drawn = planePointInView();
        switch (m_axis) {
        case kSagittal:
            // The direction flag is the reverse of the one used for the cursor, because the
            // plane's point stores x with the opposite sign.
            slice = sliceThrough(voxel, 0, point.x, !neurological);
            a = neurological ? d.y : -d.y;
            b = d.z;
            break;
        case kCoronal:
            slice = sliceThrough(voxel, 1, point.y, true);
            a = neurological ? -d.x : d.x;
            b = d.z;
            break;
        default:
            slice = sliceThrough(voxel, 2, point.z, false);
            a = neurological ? -d.x : d.x;
            b = -d.y;
            break;
        }
    }
    // The quad of this frame is already drawn when render() gets here, so the new slice appears
    // with the next frame.
    setSliced(slice);
    buildTrace(drawn.x, drawn.y, a, b, p1, p2, centre, tick);
}

void zorvRender2D::drawLine(vmath::Vector3<float> p1, vmath::Vector3<float> p2, vmath::Vector3<float> centre,
                            vmath::Vector3<float> tick)
{
    if (!m_lineShader->binding()) {
        return;
    }
    // The order is fixed by kLineIndices: the two ends first, then the centre and the tip of the
    // tick.
    const vmath::Vector3<float> points[4] = {p1, p2, centre, tick};
    m_lineShader->setUniform("mvp_matrix", m_mvpMatrix);
    m_line->updateVertices(points, sizeof points);
    m_lineShader->setUniformVector("color", m_lineColor, 4);
    m_line->drawElements(GL_LINES, 4, 0);
    m_lineShader->releasing();
}

void zorvRender2D::initLine()
{
    m_line = makeGeometry(m_linePoints, sizeof m_linePoints, kLineIndices, 4, false);
}

void zorvRender2D::initCursor()
{
    // This reserves the space for 16 vertices; drawCursor() fills in the real positions before it
    // draws.
    m_cursor = makeGeometry(m_cursorVertices, sizeof m_cursorVertices, kCursorIndices, 24, false);
}
