/*
 * Keeps the framebuffers, geometry and text around a ray-cast 3D view and runs the passes before
 * and after the cast. setUpFrame and createFrameGeometry make what the passes draw with. preRender
 * writes the rays' exit and entry points, beginRayCastPass readies the target of the cast, and
 * resultPass stretches the image into a centred square of the window. Framebuffer sizes are the
 * view's size times m_fboScale, and a coarse frame uses only a corner of them, given by drawnWidth
 * and drawnHeight. Cursor, clip, crop and paint states are read from zorvControl.
 */
#include "zorvRayCastFrame.h"

#include "zorvAcquisition.h"
#include "zorvClipCube.h"
#include "zorvControl.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The framebuffers are built for this window size until the view reports
// its own.
constexpr int kInitialFrameSize = 400;

// The ends of the cross's lines at `p`: on each axis two arms from 0.05 to
// `armEnd` either side.
std::array<vmath::Vector3<float>, 12> crossEnds(const vmath::Vector3<float>& p, float armEnd)
{
    std::array<vmath::Vector3<float>, 12> ends;
    // The ends come in pairs for GL_LINES, the inner one first, leaving a gap at the centre. With
    // p.x = 0.2 and armEnd = 0.5 the x lines run from 0.15 to -0.3 and from 0.25 to 0.7.
    const float offsets[4] = {-0.05f, -armEnd, 0.05f, armEnd};
    for (int axis = 0; axis < 3; ++axis) {
        for (int k = 0; k < 4; ++k) {
            vmath::Vector3<float> end = p;
            end[axis] += offsets[k];
            ends[static_cast<std::size_t>(axis * 4 + k)] = end;
        }
    }
    return ends;
}

// A view of size 0 still gets framebuffers of one pixel.
int atLeastOne(int value)
{
    return std::max(1, value);
}

std::unique_ptr<zorvFrameBufferObject> makeFrameBuffer(int width, int height)
{
    return std::make_unique<zorvFrameBufferObject>(atLeastOne(width), atLeastOne(height), GL_TEXTURE_2D,
                                                   zorvFrameBufferObject::NoAttachment);
}

} // namespace

zorvRayCastFrame::zorvRayCastFrame()
    : m_fboHeight(0)
    , m_fboWidth(0)
    , m_w(0)
    , m_h(0)
    , m_steps(0)
    , m_fixedLowSteps(false)
    , m_enableFixedLowSteps(false)
    , m_enableProgressiveRefinement(false)
    , m_fboScale(1.0f)
    , m_reducedScale(1.0f)
    , m_widget(nullptr)
    , m_cubeChanged(true)
    , m_textRenderer(std::make_unique<zorvTextRenderer>())
{
}

zorvRayCastFrame::~zorvRayCastFrame() = default;

void zorvRayCastFrame::setUpFrame()
{
    // Set before createFrameBuffers, which multiplies by it.
    m_fboScale = 1.0f;
    createFrameBuffers(kInitialFrameSize, kInitialFrameSize);
    m_fboHeight = kInitialFrameSize;
    m_fboWidth = kInitialFrameSize;
    m_steps = 0;
    m_enableFixedLowSteps = false;
    m_enableProgressiveRefinement = false;
}

void zorvRayCastFrame::createFrameBuffers(int width, int height)
{
    // Truncated exactly as in scaledWidth and scaledHeight: 401 at scale 0.5 gives 200. The two
    // places must stay alike, or the passes would work with sizes the textures do not have.
    const int scaledW = static_cast<int>(width * m_fboScale);
    const int scaledH = static_cast<int>(height * m_fboScale);
    m_backFacesFBO = makeFrameBuffer(scaledW, scaledH);
    m_frontFacesFBO = makeFrameBuffer(scaledW, scaledH);
    m_raycastFBO = makeFrameBuffer(scaledW, scaledH);
    // Scaled into the window, the image is interpolated.
    m_raycastFBO->setColourFilter(GL_LINEAR);
    // This one keeps the unscaled size, unlike the other five.
    m_DepthFBO = makeFrameBuffer(width, height);
    m_meshFrontDepthFBO = makeFrameBuffer(scaledW, scaledH);
    m_meshBackDepthFBO = makeFrameBuffer(scaledW, scaledH);
}

int zorvRayCastFrame::scaledWidth() const
{
    // Matches the textures only if they were rebuilt after the last change of m_fboWidth or
    // m_fboScale.
    return atLeastOne(static_cast<int>(m_fboWidth * m_fboScale));
}

int zorvRayCastFrame::scaledHeight() const
{
    return atLeastOne(static_cast<int>(m_fboHeight * m_fboScale));
}

void zorvRayCastFrame::setReducedScale(float scale)
{
    // 1 means full size; at 0 the drawn corner is still one pixel, through atLeastOne.
    m_reducedScale = std::clamp(scale, 0.0f, 1.0f);
}

bool zorvRayCastFrame::drawsReduced() const
{
    // Cropping and painting force the full size whatever the reduced scale is.
    return m_reducedScale < 1.0f && !zorvControl::m_status_crop && !zorvControl::m_status_paint;
}

int zorvRayCastFrame::drawnWidth() const
{
    // Rounded to whole pixels: 50 scaled pixels at a reduced scale of 0.25 are 12.5 and become 13.
    return drawsReduced() ? atLeastOne(static_cast<int>(std::lround(scaledWidth() * m_reducedScale))) : scaledWidth();
}

int zorvRayCastFrame::drawnHeight() const
{
    return drawsReduced() ? atLeastOne(static_cast<int>(std::lround(scaledHeight() * m_reducedScale))) : scaledHeight();
}

int zorvRayCastFrame::stepsMode() const
{
    // The low count needs both flags; otherwise each unit of m_steps stands for 100, so 3 gives
    // 300.
    return (m_fixedLowSteps && m_enableFixedLowSteps) ? 50 : m_steps * 100;
}

void zorvRayCastFrame::setFixedLowSteps()
{
    m_fixedLowSteps = true;
    // The quartering here is undone by the factor 4 in unsetFixedLowSteps. The calls must
    // therefore alternate, with progressive refinement unchanged between them. Both factors are
    // powers of two, so the scale returns to exactly its former value.
    if (m_enableProgressiveRefinement) {
        m_fboScale *= 0.25f;
        resize(m_fboWidth, m_fboHeight);
    }
}

void zorvRayCastFrame::unsetFixedLowSteps()
{
    m_fixedLowSteps = false;
    if (m_enableProgressiveRefinement) {
        m_fboScale *= 4.0f;
        resize(m_fboWidth, m_fboHeight);
    }
}

void zorvRayCastFrame::setFBOSize(int index)
{
    // Index 3 is full size, 1 is a quarter and 4 is double. The scale is replaced, not multiplied.
    m_fboScale = static_cast<float>(std::pow(2.0, index - 3));
    resizeFBO(m_fboWidth, m_fboHeight);
}

std::array<int, 4> zorvRayCastFrame::centredSquare() const
{
    // The shorter side sets the square: an 800 x 600 window gives {100, 0, 600, 600}, and 600 x
    // 800 gives {0, 100, 600, 600}.
    if (m_w < m_h) {
        return {0, (m_h - m_w) / 2, m_w, m_w};
    }
    return {(m_w - m_h) / 2, 0, m_h, m_h};
}

std::unique_ptr<zorvGeometryBuffer> zorvRayCastFrame::makeViewportQuad()
{
    // Each corner is x, y, u, v, counter-clockwise from the lower left, so four indices in order
    // make a fan.
    static const GLfloat quad[16] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f,  -1.0f, 1.0f, 0.0f,
                                     1.0f,  1.0f,  1.0f, 1.0f, -1.0f, 1.0f,  0.0f, 1.0f};
    static const GLushort quadIndices[4] = {0, 1, 2, 3};
    auto plane = std::make_unique<zorvGeometryBuffer>();
    plane->setVertices(quad, sizeof(quad), GL_STATIC_DRAW);
    plane->setAttribute(ZORV_ATTRIBUTE_POSITION, 2, 4 * sizeof(GLfloat), 0);
    // The texture coordinates start 8 bytes into each 16-byte corner, behind x and y.
    plane->setAttribute(ZORV_ATTRIBUTE_TEXCOORD, 2, 4 * sizeof(GLfloat), 2 * sizeof(GLfloat));
    plane->setIndices(quadIndices, 4, GL_STATIC_DRAW);
    return plane;
}

void zorvRayCastFrame::createFrameGeometry()
{
    m_resultPlane = makeViewportQuad();

    // Room for 25 points; the cross takes 12.
    static const GLushort cursorIndices[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    m_cursor = std::make_unique<zorvGeometryBuffer>();
    // Null data reserves the storage only; drawCross writes the points before each draw.
    m_cursor->setVertices(nullptr, 25 * 3 * sizeof(GLfloat), GL_DYNAMIC_DRAW);
    m_cursor->setAttribute(ZORV_ATTRIBUTE_POSITION, 3, 0, 0);
    m_cursor->setIndices(cursorIndices, 12, GL_STATIC_DRAW);
}

void zorvRayCastFrame::beginRayCastPass(zorvGLStateGuard& state, const vmath::Vector4<float>& background, int width,
                                        int height) const
{
    state.disable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    state.bindFramebuffer(m_raycastFBO->getFbo());
    // A coarse frame casts into a corner, and the result pass reads no
    // further.
    state.enable(GL_SCISSOR_TEST);
    state.scissor(0, 0, width, height);
    // Comes after the framebuffer is bound and the scissor set, so it clears the corner of the
    // cast's image and nothing else.
    clearTo(state, background);
    state.viewport(0, 0, width, height);
}

// The still picture reads the images whole: x / x is exactly 1.
void zorvRayCastFrame::setDrawnExtent(zorvManagementShader& program) const
{
    // The ratio is taken from the rounded pixel counts rather than m_reducedScale: 13 of 50 pixels
    // is 0.26 where the scale says 0.25.
    program.setUniform("drawn_extent",
                       vmath::Vector2<float>(static_cast<float>(drawnWidth()) / static_cast<float>(scaledWidth()),
                                             static_cast<float>(drawnHeight()) / static_cast<float>(scaledHeight())));
}

void zorvRayCastFrame::clearTo(zorvGLStateGuard& state, const vmath::Vector4<float>& colour)
{
    state.clearColor(colour.x, colour.y, colour.z, colour.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void zorvRayCastFrame::resultPass()
{
    zorvGLStateGuard state;
    state.disable(GL_BLEND);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    // glClear does not heed the viewport, so the bars beside the centred square turn grey too.
    clearTo(state, vmath::Vector4<float>(0.5f, 0.5f, 0.5f, 1.0f));
    state.viewport(centredSquare());
    if (!m_resultShader->binding()) {
        return;
    }
    state.bindTexture(0, GL_TEXTURE_2D, m_raycastFBO->getTexture());
    m_resultShader->setUniform("raycast_fbo", 0);
    setDrawnExtent(*m_resultShader);
    const float width = static_cast<float>(scaledWidth());
    const float height = static_cast<float>(scaledHeight());
    // The limit is the centre of the last drawn texel: with 13 of 50 drawn, 12.5 / 50 = 0.25.
    // Linear filtering past it would mix in texels this frame did not draw.
    m_resultShader->setUniform("drawn_limit", drawsReduced() ? vmath::Vector2<float>((drawnWidth() - 0.5f) / width,
                                                                                     (drawnHeight() - 0.5f) / height)
                                                             : vmath::Vector2<float>(1.0f, 1.0f));
    m_resultPlane->drawElements(GL_TRIANGLE_FAN, 4, 0);
    m_resultShader->releasing();
}

// Returns true when the cursor governs the box. With the cursor off the box is left untouched;
// with a clip plane active or synchronisation off it is reset to the whole cube. A last focus
// other than 1 to 3 also returns true but keeps the box as it was.
bool zorvRayCastFrame::clipBoxAtCursor(const vmath::Vector3<float>& scale)
{
    if (!zorvControl::m_state_cursor) {
        return false;
    }
    if (zorvControl::m_stateClipPlane || !zorvControl::m_synchronize2D3DClip) {
        setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
        return false;
    }
    const vmath::Vector3<float>& p = zorvControl::m_position_mouse3D;
    switch (zorvControl::m_lastFocus) {
    case 1:
        // Dividing by the scale takes the model coordinate to cube coordinates: 0.3 at scale 0.6
        // becomes 0.5. The scale must not be zero on the axis used.
        setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, p.z / scale.z, -1.0f);
        break;
    case 2:
        setClippingValues(-1.0f, p.x / scale.x, -1.0f, 1.0f, 1.0f, -1.0f);
        break;
    case 3:
        setClippingValues(-1.0f, 1.0f, p.y / scale.y, 1.0f, 1.0f, -1.0f);
        break;
    default:
        break;
    }
    return true;
}

void zorvRayCastFrame::drawCube() const
{
    m_cube->draw();
}

void zorvRayCastFrame::preRender(const vmath::Matrix4<float>& mvp, const vmath::Vector4<float>& scale)
{
    // Runs first because the face passes draw m_cube. The drawn size passed below has to agree
    // with the one given to beginRayCastPass, or rays would read points outside the drawn corner.
    initDrawCube();
    m_cube->drawFaces(*m_colorCubeShader, mvp, scale, *m_backFacesFBO, *m_frontFacesFBO, drawnWidth(), drawnHeight());
}

void zorvRayCastFrame::drawCursorCross(const vmath::Matrix4<float>& mvp, float armEnd)
{
    if (!m_cursorShader->binding()) {
        return;
    }
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    // The fixed depth test stays off; the program gets the depth image as a texture instead.
    state.disable(GL_DEPTH_TEST);
    state.viewport(centredSquare());
    m_cursorShader->setUniform("mvp_matrix", mvp);
    state.bindTexture(0, GL_TEXTURE_2D, m_DepthFBO->getTexture());
    m_cursorShader->setUniform("depthmap", 0);
    drawCross(zorvControl::m_position_mouse3D, armEnd);
    m_cursorShader->releasing();
}

void zorvRayCastFrame::drawCross(const vmath::Vector3<float>& p, float armEnd)
{
    const std::array<vmath::Vector3<float>, 12> ends = crossEnds(p, armEnd);
    // Copied into plain floats because the cursor buffer is read with stride 0, three floats per
    // point.
    GLfloat points[12][3];
    for (std::size_t k = 0; k < ends.size(); ++k) {
        points[k][0] = ends[k].x;
        points[k][1] = ends[k].y;
        points[k][2] = ends[k].z;
    }
    // Replaces the first 144 of the 300 bytes reserved in createFrameGeometry.
    m_cursor->updateVertices(points, sizeof(points));
    m_cursor->drawElements(GL_LINES, 12, 0);
}

// A line's fragments lie within a pixel of its ends; the other pixel is
// margin against rounding.
std::array<int, 4> zorvRayCastFrame::crossBox(const vmath::Matrix4<float>& mvp, const vmath::Vector3<float>& p,
                                              float armEnd, const std::array<int, 4>& square)
{
    constexpr double kMargin = 2.0;
    double low[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double high[2] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const vmath::Vector3<float>& end : crossEnds(p, armEnd)) {
        const vmath::Vector4<float> clip = mvp * vmath::Vector4<float>(end, 1.0f);
        // An end at or behind the eye has no usable projection, so the whole square is returned.
        // Written as a negation, the test also catches NaN.
        if (!(clip.w > 0.0f)) {
            return square;
        }
        for (int axis = 0; axis < 2; ++axis) {
            const double ndc = static_cast<double>(axis == 0 ? clip.x : clip.y) / clip.w;
            // From -1..1 to window pixels: 0.5 in a square at 100 and 600 wide gives 100 + 1.5 *
            // 0.5 * 600 = 550.
            const double window = square[axis] + (ndc + 1.0) * 0.5 * square[axis + 2];
            low[axis] = std::min(low[axis], window);
            high[axis] = std::max(high[axis], window);
        }
    }
    std::array<int, 4> box{};
    for (int axis = 0; axis < 2; ++axis) {
        const double first = std::max(static_cast<double>(square[axis]), std::floor(low[axis] - kMargin));
        const double last =
            std::min(static_cast<double>(square[axis] + square[axis + 2]), std::ceil(high[axis] + kMargin));
        // A cross wholly beyond the square ends as an empty box on its edge. For a square from 100
        // to 700 and a lowest point of 750, first is 748 and is brought back to 700; last is 700
        // as well, so the width is 0.
        box[axis] = static_cast<int>(std::min(first, static_cast<double>(square[axis] + square[axis + 2])));
        box[axis + 2] = std::max(0, static_cast<int>(last) - box[axis]);
    }
    return box;
}

void zorvRayCastFrame::scissorToCursorCross(zorvGLStateGuard& state, const vmath::Matrix4<float>& mvp,
                                            float armEnd) const
{
    state.enable(GL_SCISSOR_TEST);
    // Uses the same square as the viewport in drawCursorCross. The matrix and armEnd must also be
    // those of the draw, or the scissor would cut the lines.
    state.scissor(crossBox(mvp, zorvControl::m_position_mouse3D, armEnd, centredSquare()));
}

void zorvRayCastFrame::setText()
{
    m_textRenderer->setDefaultSize(15, 6);
    m_textRenderer->addText("3D view");
    m_textRenderer->setTextOrigin(5, 5, -1);
    m_textRenderer->rightAligneText(-1, 5);
}

void zorvRayCastFrame::renderText()
{
    zorvGLStateGuard state;
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.disable(GL_CULL_FACE);
    state.disable(GL_DEPTH_TEST);
    // Text is laid out over the whole window, not the centred square, so it can stand in the bars
    // beside the image.
    state.viewport(0, 0, m_w, m_h);
    m_textRenderer->render();
}

void zorvRayCastFrame::DisplacementToCameraFront(const vmath::Matrix4<float>& m, float* zMax, float* zMin)
{
    vmath::Vector3<float> corners[8];
    for (int corner = 0; corner < 8; ++corner) {
        // Three bits choose the signs of x, y and z: corner 5 is (1, -1, 1).
        const vmath::Vector4<float> p(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f,
                                      1.0f);
        // w is dropped without a division, so the matrix is expected to be affine.
        corners[corner] = (m * p).xyz();
    }
    DisplacementToCameraFront(corners, zMax, zMin);
}

// Reads exactly eight corners. The starting values bound the answer: depths are expected between
// -100 and 100.
void zorvRayCastFrame::DisplacementToCameraFront(const vmath::Vector3<float>* corners, float* zMax, float* zMin)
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

// The extra points of a longer loop take part only in the closing pair.
std::vector<float> zorvRayCastFrame::boundaryWall(const std::vector<float>& first, const std::vector<float>& layer)
{
    // Loops are flat x, y, z lists, hence the division by 3.
    const std::size_t a = first.size() / 3;
    const std::size_t b = layer.size() / 3;
    std::vector<float> wall;
    // An empty loop gives an empty wall; this also keeps the subtraction below from wrapping
    // around.
    if (a == 0 || b == 0) {
        return wall;
    }
    const std::size_t n = std::min(a, b) - 1;
    // Six vertices for each pair of neighbours plus six to close: loops of 5 and 4 points give n =
    // 3 and 24 vertices, or 72 floats.
    wall.reserve((6 * n + 6) * 3);
    auto push = [&wall](const std::vector<float>& loop, std::size_t i) {
        wall.insert(wall.end(), loop.begin() + static_cast<std::ptrdiff_t>(3 * i),
                    loop.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Two triangles fill the quad between points i and i + 1, sharing its diagonal from
        // first[i] to layer[i + 1].
        push(first, i);
        push(layer, i);
        push(layer, i + 1);
        push(layer, i + 1);
        push(first, i + 1);
        push(first, i);
    }
    // The closing quad joins each loop's own last point to its first, in the same vertex order as
    // the quads above so that the winding carries on.
    push(first, a - 1);
    push(layer, b - 1);
    push(layer, 0);
    push(layer, 0);
    push(first, 0);
    push(first, a - 1);
    return wall;
}

float zorvRayCastFrame::normalizedNoise(const zorvAcquisition& volume, int threshold)
{
    // Past this test the size is not zero, which the clamp below needs for its upper bound.
    if (!volume.equalizationMap || volume.equalizationMapSize == 0) {
        return 0.0f;
    }
    const int entry = std::clamp(threshold, 0, volume.equalizationMapSize - 1);
    // The largest value of the sample format, 255 for 8 bits: a map entry of 51 then gives 0.2.
    const double levels = std::pow(2.0, volume.getBitsAllocated()) - 1.0;
    return static_cast<float>(volume.equalizationMap[entry] / levels);
}
