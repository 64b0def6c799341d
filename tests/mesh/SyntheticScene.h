#ifndef ZORV_TESTS_MESH_SYNTHETICSCENE_H
#define ZORV_TESTS_MESH_SYNTHETICSCENE_H

#include "ByteSource.h"
#include "vmath.h"
#include "zorvSurfaceBuilder.h"
#include "zorvZipOverlap.h"

#include <array>
#include <vector>

class zorvHalfMesh;

// What the 3D view would leave for the reformatting, made in code: the
// depth map of a volume surface of a given shape seen in a square view,
// possibly turned first, and painted strokes of several blobs over it.
class SyntheticScene {
public:
    enum Shape {
        Sphere, // a smooth dome whose rim turns away from the viewer
        Folded  // a surface of steep folds, over a background at its corners
    };
    static constexpr int kShapes = 2;
    static const char* shapeName(Shape shape);

    // A painted blob: a star-shaped outline round a centre, in pixels with
    // rows from the bottom.
    struct Blob {
        float x;
        float y;
        float radius;
    };

    // The view turn is drawn from the source.
    SyntheticScene(Shape shape, ByteSource& source, int size = 400);

    zorvSurfaceBuilder::DepthView depthView() const;
    zorvZipOverlap::View zipView() const;
    int size() const { return m_size; }

    // The mask of one stroke through one to three blobs that cross, touch or
    // stand apart, joined by the pen's path from one to the next; the first
    // blob lies near `near` when given (overlapping it, touching it or not).
    std::vector<unsigned char> paintStroke(ByteSource& source, std::vector<Blob>* blobs,
                                           const Blob* near = nullptr) const;
    // The two strokes of a zip: the second starts near a blob of the first,
    // chosen by the source.
    std::array<std::vector<unsigned char>, 2> paintTwoStrokes(ByteSource& source) const;

    // The window depth of the nearest face of the surface per pixel, 1
    // where it covers none: what the renderer reads back for a zip.
    std::vector<float> surfaceDepth(const zorvHalfMesh& mesh) const;

private:
    float volumeDepth(float xn, float yn) const;
    void drawBlob(ByteSource& source, const Blob& blob, std::vector<unsigned char>* mask, int* penX, int* penY) const;
    void line(int x0, int y0, int x1, int y1, std::vector<unsigned char>* mask) const;

    Shape m_shape;
    int m_size;
    vmath::Matrix4<float> m_model;
    vmath::Matrix4<float> m_mvp;
    std::vector<float> m_depth;
};

#endif
