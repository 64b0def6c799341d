/*
 * Holds the clip box's corners in one geometry buffer and draws them as six fans. faces computes
 * corners, upload sends them to the buffer and must have run before a draw. drawFaces renders the
 * box twice through drawColored, once per target, with opposite faces culled.
 */
#include "zorvClipCube.h"

#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvManagementShader.h"

zorvClipCube::Corners zorvClipCube::faces(float l, float r, float b, float t, float f, float k)
{
    // Each row is one face and draw() counts on four corners a row, so a reordered row changes
    // that face's winding and with it the culling.
    return {{
        {l, b, k}, {l, b, f}, {l, t, f}, {l, t, k}, // x = left
        {l, t, f}, {l, b, f}, {r, b, f}, {r, t, f}, // z = front
        {r, t, k}, {r, t, f}, {r, b, f}, {r, b, k}, // x = right
        {r, t, k}, {r, b, k}, {l, b, k}, {l, t, k}, // z = back
        {l, b, k}, {r, b, k}, {r, b, f}, {l, b, f}, // y = bottom
        {l, t, k}, {l, t, f}, {r, t, f}, {r, t, k}, // y = top
    }};
}

void zorvClipCube::upload(const Corners& corners)
{
    if (m_created) {
        m_buffer.updateVertices(corners.data(), sizeof(corners));
        return;
    }
    // The indices simply count up, since faces do not share corners; each group of four is one
    // fan.
    static const GLushort indices[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                         12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    m_buffer.setVertices(corners.data(), sizeof(corners), GL_DYNAMIC_DRAW);
    // Stride 0 means tightly packed, three floats per corner.
    m_buffer.setAttribute(ZORV_ATTRIBUTE_POSITION, 3, 0, 0);
    m_buffer.setIndices(indices, 24, GL_DYNAMIC_DRAW);
    m_created = true;
}

void zorvClipCube::draw() const
{
    for (int face = 0; face < 6; ++face) {
        // Face 2 starts at index 8, the first corner of the third row.
        m_buffer.drawElements(GL_TRIANGLE_FAN, 4, static_cast<std::size_t>(face) * 4);
    }
}

void zorvClipCube::drawColored(zorvManagementShader& colourCube, const vmath::Matrix4<float>& mvp,
                               const vmath::Vector4<float>& scaleFactors) const
{
    if (!colourCube.binding()) {
        return;
    }
    colourCube.setUniform("mvp_matrix", mvp);
    colourCube.setUniform("scaleFactors", scaleFactors);
    draw();
    colourCube.releasing();
}

void zorvClipCube::drawFaces(zorvManagementShader& colourCube, const vmath::Matrix4<float>& mvp,
                             const vmath::Vector4<float>& scaleFactors, zorvFrameBufferObject& exits,
                             zorvFrameBufferObject& entries, int width, int height) const
{
    // Culling the front faces leaves the back ones, where rays exit; culling the back faces leaves
    // the entries.
    const struct {
        GLenum culled;
        zorvFrameBufferObject* target;
    } passes[2] = {{GL_FRONT, &exits}, {GL_BACK, &entries}};
    for (const auto& pass : passes) {
        zorvGLStateGuard state;
        state.enable(GL_CULL_FACE);
        state.disable(GL_BLEND);
        // A box is convex, so after culling at most one face covers a pixel and no depth test is
        // needed.
        state.disable(GL_DEPTH_TEST);
        state.cullFace(pass.culled);
        state.bindFramebuffer(pass.target->getFbo());
        state.viewport(0, 0, width, height);
        // A coarse frame draws into a corner; the rest is never read.
        state.enable(GL_SCISSOR_TEST);
        // The scissor has to be set before the clear, because glClear ignores the viewport.
        state.scissor(0, 0, width, height);
        state.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawColored(colourCube, mvp, scaleFactors);
    }
}
