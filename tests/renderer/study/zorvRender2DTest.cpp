/*
 * Draws axial, sagittal and coronal slice views, reads their frames back and compares pixels with
 * what the volume's voxels and the overlay texts should give. A volume's texture has to be in
 * place before a view draws it; slice and voxel order are set on the view's renderer, and draw()
 * then returns the frame. The slice number actually shown is read from the static
 * zorvControl::m_slice, indexed by view, so it is checked after the draw. The co-registration
 * tests also fill static registration state that links a reference volume to a floating one.
 */
#include "GLTestHarness.h"
#include "PositionVolume.h"
#include "SliceView.h"
#include "zorvControl.h"
#include "zorvOpenGLSharedTextureManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using zorvtest::PositionVolume;
using zorvtest::SliceView;

// These number the views, not the volume's axes: the axial view slices along volume axis 2, the
// sagittal along 0 and the coronal along 1. Use slicedAxis() before asking a volume for a
// dimension. The same numbers index zorvControl::m_slice.
constexpr int kAxial = 0;
constexpr int kSagittal = 1;
constexpr int kCoronal = 2;

zorvRendererType typeOf(int axis)
{
    return zorvtest::sliceRendererType(axis);
}

const char* nameOf(int axis)
{
    return zorvtest::sliceAxisName(axis);
}

// The volume axis a slice view slices along.
int slicedAxis(int axis)
{
    return zorvtest::screenLayout(axis, false).sliced;
}

class SliceRenderer : public zorvtest::SliceViewTest {
protected:
    // The voxel counts differ per axis (6, 5 and 4), so a view that counted along the wrong axis
    // would give a wrong number. The caller owns the volume and keeps it alive beside its views.
    static std::unique_ptr<PositionVolume> cube() { return equalExtentVolume(); }
};

TEST_F(SliceRenderer, EachViewShowsItsSliceInBothOrientations)
{
    auto volume = cube();
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        SliceView view(typeOf(axis), *volume);
        const int count = volume->dimension(slicedAxis(axis));
        for (int order : {0, 1}) {
            view.renderer().setVoxelOrder(order);
            // Slices are numbered from 1, so these are the first, its neighbour and the last. The
            // same view serves both voxel orders, which also tests switching between them.
            for (int slice : {1, 2, count}) {
                SCOPED_TRACE(std::string(nameOf(axis)) + (order ? " neurological" : " radiological") + " slice " +
                             std::to_string(slice));
                view.renderer().setSliced(slice);
                const auto frame = view.draw();
                // An empty string means the frame matches; any other result is printed by the
                // failed expectation.
                EXPECT_EQ(view.checkSlice(frame, axis, order != 0, slice), "");
                EXPECT_EQ(zorvControl::m_slice[axis], slice);
            }
        }
    }
}

TEST_F(SliceRenderer, KeepsTheVolumeProportionsInACentredSquare)
{
    // Extents 6, 5 and 4 mm: the quads shrink to the shorter extents.
    PositionVolume volume({6, 5, 4}, {1.0, 1.0, 1.0});
    volume.upload();
    // Square, wide and tall targets, so that the margins fall on neither side, left and right, or
    // above and below.
    const std::array<int, 2> sizes[] = {{320, 320}, {400, 320}, {320, 400}};
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(nameOf(axis)) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
            SliceView view(typeOf(axis), volume, size[0], size[1]);
            // Slice 2 exists along all three axes, the shortest having 4 voxels.
            view.renderer().setSliced(2);
            EXPECT_EQ(view.checkSlice(view.draw(), axis, false, 2), "");
            // The frame reports the square it drew in (the views unproject
            // the pointer with it) and leaves the target's viewport alone.
            const auto square = view.viewport();
            const int* drawn = view.renderer().viewport();
            // The harness gives x, y and one side length; the renderer gives x, y, width and
            // height, so the side is expected twice.
            EXPECT_EQ(std::vector<int>(drawn, drawn + 4),
                      (std::vector<int>{square[0], square[1], square[2], square[2]}));
            GLint after[4] = {};
            glGetIntegerv(GL_VIEWPORT, after);
            EXPECT_EQ(std::vector<int>(after, after + 4), (std::vector<int>{0, 0, size[0], size[1]}));
        }
    }
}

TEST_F(SliceRenderer, StartsInTheMiddleAndKeepsSlicesInsideTheVolume)
{
    auto volume = cube();
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        SCOPED_TRACE(nameOf(axis));
        SliceView view(typeOf(axis), *volume);
        const int count = volume->dimension(slicedAxis(axis));
        view.draw();
        // Integer division on a count that starts at 1: 4 slices start on 2, 5 on 2 and 6 on 3.
        EXPECT_EQ(zorvControl::m_slice[axis], count / 2);

        // Pairs of requested and expected slice. With 4 slices, 0 and -3 end on 1, while 5 and 44
        // end on 4.
        const std::array<int, 2> requests[] = {{0, 1}, {-3, 1}, {count + 1, count}, {count + 40, count}};
        for (const auto& request : requests) {
            view.renderer().setSliced(request[0]);
            const auto frame = view.draw();
            EXPECT_EQ(zorvControl::m_slice[axis], request[1]) << "asked for slice " << request[0];
            EXPECT_EQ(view.checkSlice(frame, axis, false, request[1]), "") << "asked for slice " << request[0];
        }
    }
}

TEST_F(SliceRenderer, ASingleSliceVolumeStartsOnItsOnlySlice)
{
    PositionVolume volume({3, 3, 1}, {1.0, 1.0, 3.0});
    volume.upload();
    SliceView view(typeOf(kAxial), volume);
    const auto frame = view.draw();
    // Half of one slice is 0 in integer division, which is no valid slice number, so the start has
    // to be raised to 1.
    EXPECT_EQ(zorvControl::m_slice[kAxial], 1);
    EXPECT_EQ(view.checkSlice(frame, kAxial, false, 1), "");
}

TEST_F(SliceRenderer, ColoursTheSliceOpaquelyThroughTheTransferFunction)
{
    auto volume = cube();
    SliceView view(typeOf(kAxial), *volume);
    // Checks the picture before the table is replaced, so the orange seen later can only come from
    // the new table. It also means the renderer has already drawn once and must pick up a changed
    // table.
    ASSERT_EQ(view.checkSlice(view.draw(), kAxial, false, volume->dimension(2) / 2), "");

    // A new table recorded for the volume: every density orange, fully
    // transparent. The slice ignores the opacity.
    std::vector<unsigned char> table(4096 * 4);
    // Four bytes per entry, red first and opacity last.
    for (size_t i = 0; i < table.size(); i += 4) {
        table[i] = 255;
        table[i + 1] = 128;
        table[i + 2] = 0;
        table[i + 3] = 0;
    }
    zorvOpenGLSharedTextureManager::getInstance()->set1DTextureData(volume->acquisition()->id, GL_RGBA8, 4096, GL_RGBA,
                                                                    GL_UNSIGNED_BYTE, table.data(),
                                                                    ZORV_RESOURCE_TRANSFER_FUNCTION);
    const auto frame = view.draw();
    const auto centre = view.widgetOf(0.1f, -0.1f);
    const unsigned char* shown = view.pixel(frame, centre[0], centre[1]);
    EXPECT_TRUE(zorvtest::isColour(shown, 255, 128, 0))
        << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
    EXPECT_EQ(shown[3], 255);
}

// --- Overlay texts -----------------------------------------------------------

using PixelTest = std::function<bool(const unsigned char*)>;

// The three colour tests exclude one another: green needs low red where the others need high red,
// and yellow needs low blue where white needs high blue.
bool green(const unsigned char* p)
{
    return p[1] > 200 && p[0] < 60 && p[2] < 60;
}
bool yellow(const unsigned char* p)
{
    return p[0] > 200 && p[1] > 200 && p[2] < 60;
}
bool white(const unsigned char* p)
{
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The pixels of a widget rectangle that pass the test, row by row.
std::vector<bool> mask(const SliceView& view, const std::vector<unsigned char>& frame, int x0, int y0, int width,
                       int height, const PixelTest& test)
{
    // The bits carry no position, so masks of equal width and height can be compared even when
    // taken at different places. Nothing here checks bounds: callers keep the rectangle inside the
    // frame.
    std::vector<bool> bits;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            bits.push_back(test(view.pixel(frame, x, y)));
        }
    }
    return bits;
}

int count(const std::vector<bool>& bits)
{
    return static_cast<int>(std::count(bits.begin(), bits.end(), true));
}

// The slice label's place: 15-pixel glyphs, 6 wide, 20 rows down and 5
// columns in, in green.
constexpr int kLabelRow = 20;
constexpr int kLabelColumn = 5;
// Room for 15 glyphs of 6 pixels. A label such as "Im: 1/6 SAG" has 11 and takes 66, so stray
// glyphs after it would show up in the comparison.
constexpr int kLabelWidth = 90;
constexpr int kLabelHeight = 15;

// The green pixels of `text` drawn alone by a text overlay where a slice
// view of this size puts its label: the reference the view's label must
// match glyph for glyph.
std::vector<bool> referenceLabel(const SliceView& view, const char* text)
{
    const zorvtest::TextPlace label{kLabelRow, kLabelColumn, false, {0.0f, 1.0f, 0.0f, 1.0f}};
    // The reference is drawn at the view's own size, so the same rectangle applies to both frames.
    return mask(view, zorvtest::textDrawnAlone(view.width(), view.height(), text, label), kLabelColumn, kLabelRow,
                kLabelWidth, kLabelHeight, green);
}

std::vector<bool> labelOf(const SliceView& view, const std::vector<unsigned char>& frame)
{
    return mask(view, frame, kLabelColumn, kLabelRow, kLabelWidth, kLabelHeight, green);
}

TEST_F(SliceRenderer, DrawsItsTextsWhereTheyBelong)
{
    auto volume = cube();
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        SCOPED_TRACE(nameOf(axis));
        SliceView view(typeOf(axis), *volume, 400, 300);
        const auto frame = view.draw();
        const int w = view.width();
        const int h = view.height();
        // These minimum counts show that some text stands in each place, not what it says.
        EXPECT_GT(count(labelOf(view, frame)), 20) << "slice label";
        EXPECT_GT(count(mask(view, frame, 5, h / 2, 6, 15, yellow)), 5) << "left letter";
        // Rectangles on the right end 5 columns before the edge: here 390 + 6 = 396 at most for
        // the letter, and 310 + 85 = 395 for the title.
        EXPECT_GT(count(mask(view, frame, w - 10, h / 2, 6, 15, yellow)), 5) << "right letter";
        EXPECT_GT(count(mask(view, frame, w - 90, 5, 85, 15, white)), 20) << "view title";
        EXPECT_GT(count(mask(view, frame, 5, 5, 45, 15, white)), 10) << "study";
        EXPECT_GT(count(mask(view, frame, 5, h - 20, 90, 15, white)), 20) << "slab";
        EXPECT_GT(count(mask(view, frame, w - 50, h - 35, 45, 15, white)), 5) << "patient id";
        EXPECT_GT(count(mask(view, frame, w - 80, h - 20, 75, 15, white)), 10) << "birth date";
    }
}

TEST_F(SliceRenderer, SwapsTheSideLettersWithTheOrientation)
{
    auto volume = cube();
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        SCOPED_TRACE(nameOf(axis));
        SliceView view(typeOf(axis), *volume);
        const int w = view.width();
        const int row = view.height() / 2;
        const auto radiological = view.draw();
        view.renderer().setVoxelOrder(1);
        const auto neurological = view.draw();
        const auto left = mask(view, radiological, 5, row, 6, 15, yellow);
        const auto right = mask(view, radiological, w - 10, row, 6, 15, yellow);
        // Without this check, two blank or identical masks would pass the swap comparisons below.
        EXPECT_NE(left, right);
        EXPECT_EQ(mask(view, neurological, 5, row, 6, 15, yellow), right);
        EXPECT_EQ(mask(view, neurological, w - 10, row, 6, 15, yellow), left);
    }
}

// The label reads the slice shown and the view's count and suffix: its
// glyphs match the text drawn alone. The view is wide enough for the label
// to lie on the black margin beside the slice.
TEST_F(SliceRenderer, LabelsTheSliceShownWithTheViewsCountAndSuffix)
{
    auto volume = cube(); // 6 x 5 x 4 voxels
    struct Case {
        int axis;
        int slice;
        const char* label;
    };
    const Case cases[] = {{kSagittal, 1, "Im: 1/6 SAG"},
                          {kSagittal, 3, "Im: 3/6 SAG"},
                          {kAxial, 4, "Im: 4/4 AXI"},
                          {kCoronal, 2, "Im: 2/5 COR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The centred square is 300 wide, which leaves 150 columns on either side; the label's
        // rectangle ends at column 95.
        SliceView view(typeOf(c.axis), *volume, 600, 300);
        view.renderer().setSliced(c.slice);
        const auto shown = labelOf(view, view.draw());
        // Guards against two empty masks comparing equal.
        EXPECT_GT(count(shown), 20);
        EXPECT_EQ(shown, referenceLabel(view, c.label));
        // Shows that the comparison can tell one label from another.
        EXPECT_NE(shown, referenceLabel(view, "Im: 0/0 AXI"));
    }
}

TEST_F(SliceRenderer, CutsAnOverlongSlabTextShort)
{
    // The huge slice spacing is what makes the slab text overlong.
    PositionVolume volume({4, 4, 4}, {1.0, 1.0, 1e300});
    volume.upload();
    SliceView view(typeOf(kAxial), volume);
    const auto frame = view.draw();
    // Thirty bytes at most: 29 glyphs of 6 pixels from column 5.
    EXPECT_GT(count(mask(view, frame, 5, view.height() - 20, 174, 15, white)), 20);
    // The last allowed glyph ends before column 5 + 174 = 179, so a longer text would leave white
    // pixels from 180 on.
    EXPECT_EQ(count(mask(view, frame, 180, view.height() - 20, 40, 15, white)), 0);
}

// --- Co-registered studies ----------------------------------------------------

class CoregisteredSlices : public SliceRenderer {
protected:
    // Writes static state that both views read while drawing, so call it before the draws it
    // should affect.
    void coregister(PositionVolume& reference, PositionVolume& floating, const vmath::Matrix4<float>& slice)
    {
        zorvControl::m_coregister_ok = true;
        zorvControl::m_ref_volume_id = reference.acquisition()->id;
        zorvControl::m_float_volume_id = floating.acquisition()->id;
        zorvControl::m_new_registrationMatrix2D = slice;
        const auto scale = reference.scaleFactors();
        // Copies as many factors as the volume returns; m_reg_ref_scale must have room for them.
        std::copy(scale.begin(), scale.end(), zorvControl::m_reg_ref_scale);
    }
};

TEST_F(CoregisteredSlices, TheFloatingViewShowsTheReferenceSlice)
{
    auto reference = cube();
    auto floatingVolume = equalExtentVolume(50);
    PositionVolume& floating = *floatingVolume;
    for (int axis : {kAxial, kSagittal, kCoronal}) {
        const int count = reference->dimension(slicedAxis(axis));
        SliceView referenceView(typeOf(axis), *reference);
        SliceView floatingView(typeOf(axis), floating);
        // One voxel further along the sliced axis, in texture space.
        float shift[3] = {0.0f, 0.0f, 0.0f};
        // One voxel is 1/count of the texture's length, for example 0.25 along the axial view's 4
        // slices.
        shift[slicedAxis(axis)] = 1.0f / count;
        const vmath::Matrix4<float> identity;
        const auto translated = vmath::Matrix4<float>::createTranslation(shift[0], shift[1], shift[2]);
        const struct {
            const vmath::Matrix4<float>* matrix;
            int offset;
        } cases[] = {{&identity, 0}, {&translated, 1}};
        for (const auto& c : cases) {
            // Coronal slices count from the back, so a shift in texture
            // space does not move their published slice coordinate alike.
            if (axis == kCoronal && c.offset != 0) {
                continue;
            }
            for (int slice : {1, 2, count}) {
                SCOPED_TRACE(std::string(nameOf(axis)) + " slice " + std::to_string(slice) + " offset " +
                             std::to_string(c.offset));
                coregister(*reference, floating, *c.matrix);
                referenceView.renderer().setSliced(slice);
                // The reference draws first because the floating view is never given a slice: its
                // position follows from what the reference's frame published.
                referenceView.draw();
                const auto frame = floatingView.draw();
                // With 4 slices and an offset of 1, slice 1 becomes 2, but slice 4 would become 5
                // and is held at 4.
                const int expected = std::clamp(slice + c.offset, 1, count);
                // Both views write this same entry, so it holds the floating view's slice only
                // because that view drew last.
                EXPECT_EQ(zorvControl::m_slice[axis], expected);
                // Where the clamp took effect, the shifted position lies beyond the volume, so the
                // number is checked but not the picture.
                if (slice + c.offset == expected) {
                    EXPECT_EQ(floatingView.checkSlice(frame, axis, false, expected), "");
                }
            }
        }
    }
}

TEST_F(CoregisteredSlices, TheReferencePublishesItsSlices)
{
    auto reference = cube();
    // This volume is never drawn; coregister() takes just its id.
    PositionVolume floating({6, 5, 4}, {2.0, 2.4, 3.0}, 50);
    coregister(*reference, floating, vmath::Matrix4<float>());
    // Ties each view to the published pair it must fill: axial to z, sagittal to x and coronal to
    // y.
    const struct {
        int axis;
        unsigned short* slice;
        float* texture;
    } views[] = {{kAxial, &zorvControl::m_reg_z_axis_slice, &zorvControl::m_reg_z_axis_slice_tex},
                 {kSagittal, &zorvControl::m_reg_x_axis_slice, &zorvControl::m_reg_x_axis_slice_tex},
                 {kCoronal, &zorvControl::m_reg_y_axis_slice, &zorvControl::m_reg_y_axis_slice_tex}};
    for (const auto& v : views) {
        SCOPED_TRACE(nameOf(v.axis));
        SliceView view(typeOf(v.axis), *reference);
        const int count = reference->dimension(slicedAxis(v.axis));
        view.renderer().setSliced(count);
        view.draw();
        EXPECT_EQ(*v.slice, count);
        // The centre of the last of n equal cells in texture space: 7/8 for 4 slices, 9/10 for 5
        // and 11/12 for 6.
        EXPECT_FLOAT_EQ(*v.texture, (2.0f * count - 1.0f) / (2.0f * count));
    }
}

} // namespace
