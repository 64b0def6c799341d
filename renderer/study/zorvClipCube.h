#ifndef ZORV_ZORVCLIPCUBE_H
#define ZORV_ZORVCLIPCUBE_H

#include "vmath.h"
#include "zorvGeometryBuffer.h"

#include <array>

class zorvFrameBufferObject;
class zorvManagementShader;

// The clip box of a 3D view as six faces of four corners, each drawn as a
// triangle fan; with the whole box (-1, 1, -1, 1, 1, -1) every face is wound
// counter-clockwise seen from outside. The colour-cube program turns the
// corners into texture coordinates, so the face passes give each pixel's
// ray its entry and exit points. Make, draw and destroy it in the view's
// context.
class zorvClipCube {
public:
    using Corners = std::array<vmath::Vector3<float>, 24>;

    // The corners of the box in cube coordinates, the z pair nearest first.
    static Corners faces(float xLeft, float xRight, float yBottom, float yTop, float zFront, float zBack);

    // Replaces the corners (the first call allocates the buffers).
    void upload(const Corners& corners);
    void draw() const;
    // The colour cube drawn with the given program and uniforms.
    void drawColored(zorvManagementShader& colourCube, const vmath::Matrix4<float>& mvp,
                     const vmath::Vector4<float>& scaleFactors) const;
    // The two face passes at width x height from the lower left corner of
    // the targets, which they clear no further: the back faces into
    // `exits`, the front faces into `entries`, so that each pixel holds the
    // texture point where its line of sight leaves or enters the box.
    void drawFaces(zorvManagementShader& colourCube, const vmath::Matrix4<float>& mvp,
                   const vmath::Vector4<float>& scaleFactors, zorvFrameBufferObject& exits,
                   zorvFrameBufferObject& entries, int width, int height) const;

private:
    zorvGeometryBuffer m_buffer;
    bool m_created = false;
};

#endif
