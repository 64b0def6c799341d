/*
 * Draws the parts a slice view is put together from, a textured quad, cursor bars and a plane
 * trace, and turns mouse positions into view coordinates. The draw methods work from corner, line
 * and matrix members that the derived renderers fill. Programs and vertex arrays have to exist
 * before the first draw, so buildPrograms, createBuffers, initLine and initCursor come earlier,
 * with the GL context current. The window size fixes the square viewport that both drawing and
 * unprojection use, while the cursor position and the reslicing plane are shared through
 * zorvControl.
 */
#include "zorvSliceFrame.h"

#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvSliceGeometry.h"
#include "zorvSliceOverlay.h"

#include <algorithm>
#include <cmath>

namespace {

using Geometry = zorvSliceGeometry;

// Mouse positions are whole pixels: unprojected, a move of one pixel changes
// a view coordinate by 2 over the viewport's size, far above this. A drag
// step below it in every coordinate is the mouse standing still, whatever
// the unprojection rounded.
constexpr float kStill = 4.37114e-05f;

// Serves two primitives: as a triangle fan it gives triangles 0-1-2 and 0-2-3 of the slice quad,
// as GL_LINES the segments 0-1 and 2-3 of the trace.
constexpr GLushort kQuadIndices[4] = {0, 1, 2, 3};

static_assert(sizeof(vmath::Vector3<float>) == 3 * sizeof(float), "vertex arrays are uploaded as packed floats");

// A vertex array of packed 3-float positions (followed by 3-float texture
// coordinates when `withTexCoords`) and its fixed indices.
std::unique_ptr<zorvGeometryBuffer> makeGeometry(const void* vertices, GLsizeiptr bytes, const GLushort* indices,
                                                 GLsizei count, bool withTexCoords)
{
    auto geometry = std::make_unique<zorvGeometryBuffer>();
    geometry->setVertices(vertices, bytes, GL_DYNAMIC_DRAW);
    // In bytes: 24 with texture coordinates, which then start at byte 12 of each vertex, and 12
    // without.
    const GLsizei stride = (withTexCoords ? 6 : 3) * sizeof(float);
    geometry->setAttribute(ZORV_ATTRIBUTE_POSITION, 3, stride, 0);
    if (withTexCoords) {
        geometry->setAttribute(ZORV_ATTRIBUTE_TEXCOORD, 3, stride, 3 * sizeof(float));
    }
    geometry->setIndices(indices, count, GL_STATIC_DRAW);
    return geometry;
}

} // namespace

// The slice count starts at 0 because dimension() is pure virtual here and cannot be called during
// construction; setAxis fills it in.
zorvSliceFrame::zorvSliceFrame()
    : m_overlay(std::make_unique<zorvSliceOverlay>())
    , m_transferFunction(nullptr)
    , m_axis(Geometry::kAxial)
    , m_slice(1)
    , m_sliceCount(0.0f)
    , m_voxelOrder(0)
    , m_viewport{0, 0, 0, 0}
    , m_windowSize{0, 0}
    , m_lineColor{0.0f, 0.0f, 0.0f, 0.0f}
    , m_initialized(false)
{
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
zorvSliceFrame::~zorvSliceFrame() = default;

void zorvSliceFrame::resize(int width, int height)
{
    m_windowSize[0] = width;
    m_windowSize[1] = height;
    Geometry::squareViewport(m_windowSize[0], m_windowSize[1], m_viewport);
    m_projectionMatrix.identity();
    // The projection has no perspective: x and y pass unchanged and only z is negated.
    m_projectionMatrix.at(2, 2) = -1.0f;
    m_overlay->setGrid(width, height);
    updateText();
}

void zorvSliceFrame::setTransferFunction(zorvTFBuffer* transferFunction)
{
    m_transferFunction = transferFunction;
}

void zorvSliceFrame::setAxis(int axis)
{
    m_axis = axis;
    refreshSliceCount();
}

void zorvSliceFrame::setCursorSlice(int slice)
{
    // The slice has to be set first, since the cursor is then placed on the slice shown.
    setSliced(slice);
    placeCursorOnSlice();
}

void zorvSliceFrame::setVoxelOrder(int order)
{
    // The shared order is written on every call, but the texts depend on this view's own order and
    // are rebuilt only when that changes.
    const bool changed = order != m_voxelOrder;
    m_voxelOrder = order;
    zorvControl::m_VoxelOrder = order;
    if (changed) {
        updateText();
    }
}

int zorvSliceFrame::slicedVolumeAxis() const
{
    return Geometry::slicedVolumeAxis(m_axis);
}

void zorvSliceFrame::refreshSliceCount()
{
    m_sliceCount = dimension(slicedVolumeAxis());
}

void zorvSliceFrame::updateText()
{
    m_overlay->update(m_slice, static_cast<int>(m_sliceCount), m_axis, neurological(), m_windowSize[0],
                      m_windowSize[1]);
}

void zorvSliceFrame::buildPrograms(const char* sliceFragment)
{
    m_sliceShader = zorvManagementShader::fromResources(":/simple_vert", sliceFragment);
    m_cursorShader = zorvManagementShader::fromResources(":/cursor_vert", ":/cursor_frag");
    m_lineShader = zorvManagementShader::fromResources(":/line_vert", ":/line_frag");
}

void zorvSliceFrame::resetSharedPlane()
{
    zorvControl::p_mean = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
    // 45 degrees between -y and z; the small x part is where the plane has
    // always started.
    zorvControl::direction = vmath::Vector3<float>(-4.37114e-05f, -0.70710677f, 0.70710677f);
}

void zorvSliceFrame::beginFrame()
{
    {
        zorvGLStateGuard clearing;
        clearing.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // glClear is not limited by the viewport, so the margins around the square turn black as
        // well.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Geometry::squareViewport(m_windowSize[0], m_windowSize[1], m_viewport);
}

// ---------------------------------------------------------------------------
// The slice quad, the trace and the cursor

void zorvSliceFrame::createBuffers()
{
    // Only reserves room for four vertices of six floats, 96 bytes; initPlane has to upload the
    // corners before drawPlane shows them.
    m_plane = makeGeometry(nullptr, 4 * 6 * sizeof(float), kQuadIndices, 4, true);
}

void zorvSliceFrame::initPlane()
{
    float vertices[4][6];
    for (int i = 0; i < 4; ++i) {
        std::copy(&m_planePositions[i].x, &m_planePositions[i].x + 3, vertices[i]);
        std::copy(&m_planeTexCoords[i].x, &m_planeTexCoords[i].x + 3, vertices[i] + 3);
    }
    if (m_plane) {
        m_plane->updateVertices(vertices, sizeof vertices);
    }
}

void zorvSliceFrame::drawPlane()
{
    m_plane->drawElements(GL_TRIANGLE_FAN, 4, 0);
}

void zorvSliceFrame::initLine()
{
    m_line = makeGeometry(m_linePoints, sizeof m_linePoints, kQuadIndices, 4, false);
}

void zorvSliceFrame::initCursor()
{
    m_cursor = makeGeometry(m_cursorVertices, sizeof m_cursorVertices, Geometry::cursorIndices, 24, false);
}

void zorvSliceFrame::drawCursorBars(float u, float v, float halfWidth, float gap, float end)
{
    Geometry::cursorBars(u, v, halfWidth, gap, end, m_cursorVertices);
    if (!m_cursorShader->binding()) {
        return;
    }
    m_cursor->updateVertices(m_cursorVertices, sizeof m_cursorVertices);
    m_cursor->drawElements(GL_TRIANGLES, 24, 0);
    m_cursorShader->releasing();
}

void zorvSliceFrame::drawTrace()
{
    if (!m_lineShader->binding()) {
        return;
    }
    m_lineShader->setUniform("mvp_matrix", m_mvpMatrix);
    m_line->updateVertices(m_linePoints, sizeof m_linePoints);
    m_lineShader->setUniformVector("color", m_lineColor, 4);
    m_line->drawElements(GL_LINES, 4, 0);
    m_lineShader->releasing();
}

// ---------------------------------------------------------------------------
// Mouse and projections

void zorvSliceFrame::setMousePosition(int x, int y)
{
    m_pointer.moveTo(x, y);
}

void zorvSliceFrame::setStateCursor2D(bool on)
{
    // Compared before setCursorMode overwrites the old mode: a repeated "on" must not pull the
    // shared cursor back to the slice centre.
    const bool turnedOn = on && !m_pointer.cursorMode;
    m_pointer.setCursorMode(on);
    if (turnedOn) {
        placeCursorOnSlice();
    }
}

void zorvSliceFrame::setMouseInitPosition(int x, int y)
{
    int start[2];
    Geometry::pressStart(m_axis, neurological(), zorvControl::m_position_mouse3D, m_modelViewMatrix, m_projectionMatrix,
                         m_viewport, start);
    m_pointer.pressAt(x, y, start);
}

void zorvSliceFrame::glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, const int* viewport,
                                   float* out) const
{
    Geometry::unproject(winx, winy, winz, m, viewport, out);
}

void zorvSliceFrame::unprojectMouse(const int* mouse, float* out) const
{
    Geometry::unprojectPointer(mouse, m_windowSize[1], m_mvpMatrix, m_viewport, out);
}

bool zorvSliceFrame::sweptAroundPlanePoint(const float* previous, const float* current, float* theta) const
{
    if (std::fabs(current[0] - previous[0]) < kStill && std::fabs(current[1] - previous[1]) < kStill &&
        std::fabs(current[2] - previous[2]) < kStill) {
        return false;
    }
    // From here only the first two view coordinates count, taken relative to the plane point. With
    // that point at (0.2, 0.1), a move from (0.5, 0.1) to (0.2, 0.4) becomes (0.3, 0) to (0, 0.3),
    // a quarter turn.
    float pu = 0.0f;
    float pv = 0.0f;
    Geometry::toView(m_axis, neurological(), zorvControl::p_mean, &pu, &pv);
    return Geometry::sweptAngle(previous[0] - pu, previous[1] - pv, current[0] - pu, current[1] - pv, theta);
}
