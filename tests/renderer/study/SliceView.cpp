/*
 * Draws slices of a PositionVolume offscreen and checks the pixels against the voxels that belong
 * there. The constructor ties a factory-made renderer to the volume and to a target of its own;
 * draw() renders into that target and returns the pixels. checkSlice() then walks the frame in
 * widget coordinates, asks expectedVoxel() what belongs at a pixel and compares the colours.
 * expectedVoxel() works back from the pixel through viewport(), the scale factors and
 * screenLayout() without asking the renderer, so a wrong renderer cannot confirm itself.
 */
#include "SliceView.h"

#include "GLStateRecord.h"
#include "zorvControl.h"
#include "zorvRendererFactory.h"
#include "zorvRendererParameters.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zorvtest {

ScreenLayout screenLayout(int sliceAxis, bool neurological)
{
    switch (sliceAxis) {
    case 1: // sagittal
        return {1, !neurological, 2, true, 0, neurological};
    case 2: // coronal
        return {0, !neurological, 2, true, 1, true};
    default: // axial
        return {0, !neurological, 1, false, 2, false};
    }
}

zorvRendererType sliceRendererType(int sliceAxis)
{
    switch (sliceAxis) {
    case 1:
        return ZORV_RENDERER_2D_SAGITTAL_GL_330_CORE;
    case 2:
        return ZORV_RENDERER_2D_CORONAL_GL_330_CORE;
    default:
        return ZORV_RENDERER_2D_AXIAL_GL_330_CORE;
    }
}

const char* sliceAxisName(int sliceAxis)
{
    switch (sliceAxis) {
    case 1:
        return "sagittal";
    case 2:
        return "coronal";
    default:
        return "axial";
    }
}

SliceView::SliceView(zorvRendererType type, PositionVolume& volume, int width, int height)
    : m_volume(volume), m_width(width), m_height(height), m_target(std::make_unique<OffscreenTarget>(width, height))
{
    zorvAbstractRender* made = zorvRendererFactory::createRenderer(zorvRendererParameters{type});
    // The cast is unchecked, so `type` must name a 2D renderer.
    m_renderer.reset(static_cast<zorvRender2D*>(made));
    m_renderer->setAcquisition(volume.acquisition());
    m_target->bind();
    m_renderer->initialize();
    m_renderer->resize(width, height);
}

std::vector<unsigned char> SliceView::draw()
{
    // Another view may have bound its own target since the last frame, so this one is bound again.
    // A render that alters GL state fails the test, but the frame is still returned because
    // EXPECT_TRUE does not stop.
    m_target->bind();
    EXPECT_TRUE(keepsGLState([this] { m_renderer->render(); }));
    glFinish();
    return m_target->readRGBA();
}

const unsigned char* SliceView::pixel(const std::vector<unsigned char>& frame, int x, int y) const
{
    return &frame[(static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4];
}

std::array<int, 3> SliceView::viewport() const
{
    // A 400 x 240 window gives {80, 0, 240} and a 240 x 400 one {0, 80, 240}.
    if (m_width >= m_height) {
        return {(m_width - m_height) / 2, 0, m_height};
    }
    return {0, (m_height - m_width) / 2, m_width};
}

std::array<int, 2> SliceView::widgetOf(float ndcX, float ndcY) const
{
    const auto vp = viewport();
    const int x = static_cast<int>(std::lround(vp[0] + (ndcX + 1.0f) / 2.0f * vp[2]));
    const int fromBottom = static_cast<int>(std::lround(vp[1] + (ndcY + 1.0f) / 2.0f * vp[2]));
    // The flip does not subtract 1, because the result is a pixel corner and not a row index. In a
    // 320 x 320 view (0.5, 0.5) gives (240, 80), while ndcY = -1 gives y = 320, one past the last
    // row.
    return {x, m_height - fromBottom};
}

std::array<float, 2> SliceView::ndcOf(int x, int y) const
{
    const auto vp = viewport();
    const float fromBottom = static_cast<float>(m_height - y);
    return {2.0f * (x - vp[0]) / vp[2] - 1.0f, 2.0f * (fromBottom - vp[1]) / vp[2] - 1.0f};
}

bool SliceView::inTextArea(int x, int y) const
{
    const bool leftEdge = x < 100;
    const bool rightEdge = x >= m_width - 100;
    if ((y < 52 || y >= m_height - 37) && (leftEdge || rightEdge)) {
        return true;
    }
    const bool middleRow = y >= m_height / 2 - 1 && y < m_height / 2 + 17;
    return middleRow && (x < 16 || x >= m_width - 14);
}

bool SliceView::expectedVoxel(int sliceAxis, bool neurological, int slice, int x, int y, std::array<int, 3>& voxel,
                              bool& onEdge) const
{
    const ScreenLayout layout = screenLayout(sliceAxis, neurological);
    const auto scale = m_volume.scaleFactors();
    const auto vp = viewport();
    // The pixel's centre in the viewport's normalised coordinates.
    const double ndcX = 2.0 * (x + 0.5 - vp[0]) / vp[2] - 1.0;
    const double ndcY = 2.0 * ((m_height - y - 0.5) - vp[1]) / vp[2] - 1.0;
    // The slice spans -scale to +scale, so this maps it to 0..1. In a 320 pixel view at scale 1
    // with 6 voxels across, x = 100 gives 100.5 / 320 * 6 = 1.88, hence index 1.
    const double across[2] = {(ndcX / scale[layout.right] + 1.0) / 2.0, (ndcY / scale[layout.up] + 1.0) / 2.0};
    const int axes[2] = {layout.right, layout.up};
    const bool increases[2] = {layout.rightIncreases, layout.upIncreases};
    onEdge = false;
    for (int i = 0; i < 2; ++i) {
        if (across[i] <= 0.0 || across[i] >= 1.0) {
            return false;
        }
        const double position = across[i] * m_volume.dimension(axes[i]);
        const double nearestBorder = std::round(position);
        // Either axis is enough to set the flag: this close to a border, rounding could pick the
        // voxel on the other side.
        onEdge = onEdge || std::fabs(position - nearestBorder) < 0.02;
        const int index = static_cast<int>(std::floor(position));
        voxel[axes[i]] = increases[i] ? index : m_volume.dimension(axes[i]) - 1 - index;
    }
    const int count = m_volume.dimension(layout.sliced);
    // With 5 voxels, slice 1 is voxel 4 when counted from the other side and voxel 0 otherwise.
    voxel[layout.sliced] = layout.slicedFromOtherSide ? count - slice : slice - 1;
    return true;
}

std::string SliceView::checkSlice(const std::vector<unsigned char>& frame, int sliceAxis, bool neurological, int slice,
                                  const std::function<bool(const unsigned char*)>& drawnOver) const
{
    std::ostringstream problems;
    int mismatches = 0;
    int checked = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (inTextArea(x, y)) {
                continue;
            }
            std::array<int, 3> voxel{};
            bool onEdge = false;
            const unsigned char* shown = pixel(frame, x, y);
            if (drawnOver && drawnOver(shown)) {
                continue;
            }
            bool good = true;
            if (expectedVoxel(sliceAxis, neurological, slice, x, y, voxel, onEdge)) {
                if (onEdge) {
                    continue;
                }
                const auto want = m_volume.colour(voxel[0], voxel[1], voxel[2]);
                good = isColour(shown, want[0], want[1], want[2]);
            } else {
                good = isColour(shown, 0, 0, 0);
            }
            ++checked;
            // The short circuit counts mismatches alone; the total keeps rising after the fifth,
            // but the text stops growing.
            if (!good && ++mismatches <= 5) {
                std::array<int, 3> seen{};
                problems << "pixel (" << x << ", " << y << ") ";
                if (m_volume.decode(shown, seen)) {
                    problems << "shows voxel (" << seen[0] << ", " << seen[1] << ", " << seen[2] << ")";
                } else {
                    problems << "has colour (" << int(shown[0]) << ", " << int(shown[1]) << ", " << int(shown[2])
                             << ")";
                }
                problems << "; ";
            }
        }
    }
    // Guards against an empty pass: if the skips leave less than half of the pixels, that is
    // reported even when all those checked match.
    if (checked < m_width * m_height / 2) {
        problems << "only " << checked << " pixels could be checked";
    } else if (mismatches > 0) {
        problems << mismatches << " pixels differ";
    }
    return problems.str();
}

std::unique_ptr<PositionVolume> SliceViewTest::equalExtentVolume(int colourBase)
{
    // The voxel counts differ although the extents match, so swapped axes show up as wrong voxels.
    auto volume =
        std::make_unique<PositionVolume>(std::array<int, 3>{6, 5, 4}, std::array<double, 3>{2.0, 2.4, 3.0}, colourBase);
    volume->upload();
    return volume;
}

bool isColour(const unsigned char* rgba, int r, int g, int b)
{
    return rgba[0] == r && rgba[1] == g && rgba[2] == b;
}

} // namespace zorvtest
