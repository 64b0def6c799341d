#ifndef ZORV_MESH_ZORVSURFACEBUILDER_H
#define ZORV_MESH_ZORVSURFACEBUILDER_H

#include "vmath.h"

#include <array>
#include <memory>
#include <vector>

class Decimate;
class zorvHalfMesh;
class zorvSurfaceGrid;

// Builds the triangle surface that follows the visible surface of a volume
// under a region painted on its 3D view, from the depth map of that view.
// Pixels count columns from the left and rows from the bottom.
class zorvSurfaceBuilder {
public:
    // The depth map the 3D view left while painting: window depths 0..1,
    // bottom row first, 1 where no voxel is visible; with the matrix and the
    // centred square viewport it was drawn with.
    struct DepthView {
        const float* depth;
        int width;
        int height;
        vmath::Matrix4<float> mvp;
        std::array<int, 4> viewport;
    };
    // The painted region, possibly of an older size than the depth map.
    struct Mask {
        const unsigned char* bytes;
        int width;
        int height;
    };
    // What the surface needs of the volume: its spacings and dimensions.
    struct VolumeExtent {
        std::array<double, 3> spacing;
        std::array<unsigned short, 3> dimensions;
    };

    // What the last build made, or why it made nothing.
    enum Outcome {
        Built,
        NoDepthMap,     // no depth map of the view's size to build from
        NothingPainted, // the stroke covers no grid node
        NothingInFront, // every painted node lies on the background or outside the view
        TooFewFaces     // too few painted nodes in front of the background
    };

    // Surfaces of this many faces or fewer are not kept.
    static constexpr int kMaxDiscardedFaces = 9;
    // Grid points at this depth or deeper lie on the background.
    static constexpr double kDepthLimit = 0.46;

    explicit zorvSurfaceBuilder(Decimate& decimate);

    // Fills between the first and last painted pixel of every row, then of
    // every column.
    static void fillSeletedRegion(unsigned char* mask, int width, int height);
    // Grid step in pixels for a viewport of this height.
    static int gridStep(int viewportHeight);

    // The surface under the painted region, smoothed, with normals and moved
    // 5 mm towards the viewer; null when it has too few faces.
    std::unique_ptr<zorvHalfMesh> buildMesh(const Mask& mask, const DepthView& view, const VolumeExtent& volume);

    // Mean voxel spacing and largest physical extent of the last build's
    // volume, in millimetres.
    float voxelMm() const { return m_voxelMm; }
    float maxDimPhysical() const { return m_maxDimPhysical; }
    Outcome outcome() const { return m_outcome; }

    // Window position to object position through the inverse of m, without
    // the division by w; (0, 0, 0) when w is 0.
    static void glhfUnproject(float winx, float winy, float winz, const vmath::Matrix4<float>& m, const int* viewport,
                              float* out);
    // Object position to window x, y (pixels) and depth (0..1); no division
    // by w, the matrices being orthographic.
    static void glProject(float x, float y, float z, const vmath::Matrix4<float>& m, const int* viewport, float* out);

    // The steps of a build over the grid of the view's size: vertices at
    // the painted nodes in front of the background (the number of painted
    // nodes is returned), vertices closing inner gaps, then two triangles
    // per cell.
    static int sampleVertices(zorvHalfMesh* mesh, const Mask& mask, const DepthView& view, zorvSurfaceGrid* grid);
    static void fillGridHoles(zorvHalfMesh* mesh, zorvSurfaceGrid* grid);
    static void addCellTriangles(zorvHalfMesh* mesh, const zorvSurfaceGrid& grid);

private:
    static void moveTowardsViewer(zorvHalfMesh* mesh, float distance);

    Decimate& m_decimate;
    float m_voxelMm;
    float m_maxDimPhysical;
    Outcome m_outcome;
};

#endif
