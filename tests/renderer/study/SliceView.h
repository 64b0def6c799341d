#ifndef ZORV_TEST_SLICEVIEW_H
#define ZORV_TEST_SLICEVIEW_H

#include "ControlStateGuard.h"
#include "GLTestHarness.h"
#include "PositionVolume.h"
#include "zorvRender2D.h"
#include "zorvRendererType.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvtest {

// How a slice view lays a volume out on the screen, as a radiologist reads
// it: which volume axis runs to the right and which upwards, and which one
// the view slices along.
struct ScreenLayout {
    int right;
    bool rightIncreases;
    int up;
    bool upIncreases;
    int sliced;
    // Slice n shows voxel N - n instead of n - 1.
    bool slicedFromOtherSide;
};

// Radiological order shows the patient's right on the screen's left
// (x grows to the right) in axial and coronal views; the first image row is
// at the top of the axial view, the head at the top of the others, and
// coronal slices count from the back. Neurological order mirrors left and
// right, and its sagittal slices count from the other side.
ScreenLayout screenLayout(int sliceAxis, bool neurological);

// Slice axes: 0 axial, 1 sagittal, 2 coronal.
zorvRendererType sliceRendererType(int sliceAxis);
const char* sliceAxisName(int sliceAxis);

// A slice renderer made by the factory, drawing a position volume into an
// offscreen window of its own.
class SliceView {
public:
    SliceView(zorvRendererType type, PositionVolume& volume, int width = 320, int height = 320);

    zorvRender2D& renderer() { return *m_renderer; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Draws one frame and reads it back (bottom row first).
    std::vector<unsigned char> draw();
    // The pixel at widget position (x right, y down).
    const unsigned char* pixel(const std::vector<unsigned char>& frame, int x, int y) const;

    // The centred square viewport: x, y (from the bottom), side.
    std::array<int, 3> viewport() const;
    // Widget position of a point given in the viewport's normalised
    // coordinates, and back (as the view unprojects: the pixel's corner).
    std::array<int, 2> widgetOf(float ndcX, float ndcY) const;
    std::array<float, 2> ndcOf(int x, int y) const;

    // Where the overlay texts may be drawn.
    bool inTextArea(int x, int y) const;

    // The voxel that should show at a widget pixel for the given slice;
    // false outside the slice. `onEdge` marks pixels too close to a voxel
    // border to tell.
    bool expectedVoxel(int sliceAxis, bool neurological, int slice, int x, int y, std::array<int, 3>& voxel,
                       bool& onEdge) const;

    // Compares every pixel outside the text areas with the slice it should
    // show; returns a description of the first mismatches, empty when none.
    // Pixels that `drawnOver` accepts (a cursor, a plane trace) are skipped.
    std::string checkSlice(const std::vector<unsigned char>& frame, int sliceAxis, bool neurological, int slice,
                           const std::function<bool(const unsigned char*)>& drawnOver = nullptr) const;

private:
    PositionVolume& m_volume;
    int m_width;
    int m_height;
    std::unique_ptr<OffscreenTarget> m_target;
    std::unique_ptr<zorvRender2D> m_renderer;
};

// Base fixture of the slice view tests: the GL context current and the
// shared view state at its start.
class SliceViewTest : public GLTest {
protected:
    // 6 x 5 x 4 voxels, every extent 12 mm, so each view's slice fills its
    // viewport; uploaded.
    static std::unique_ptr<PositionVolume> equalExtentVolume(int colourBase = 40);

private:
    ControlStateGuard m_sharedState;
};

bool isColour(const unsigned char* rgba, int r, int g, int b);

} // namespace zorvtest

#endif
