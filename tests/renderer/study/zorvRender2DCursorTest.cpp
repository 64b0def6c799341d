/*
 * Tests how the axial, sagittal and coronal slice views share one cursor and one reslicing plane.
 * Typically a test sets mode flags in zorvControl and mouse positions on a view, draws it, then
 * inspects both the shared values and the pixels of the frame. Expected slices and positions come
 * from sliceShowing() and ndcOfVoxel(), which rest on screenLayout() and not on the renderer.
 * Order matters: the dragged view is drawn first, and a view that follows it is drawn twice, as it
 * shows its new slice from the second frame on. zorvControl is global, so what one loop pass
 * leaves there is still present in the next.
 */
#include "PositionVolume.h"
#include "SliceView.h"
#include "zorvControl.h"
#include "zorvSliceGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using zorvtest::PositionVolume;
using zorvtest::ScreenLayout;
using zorvtest::SliceView;

// These values index `views` and zorvControl::m_slice; last_focus_cursor3D holds the same number
// plus one.
constexpr int kAxial = 0;
constexpr int kSagittal = 1;
constexpr int kCoronal = 2;
constexpr int kAxes[] = {kAxial, kSagittal, kCoronal};

zorvRendererType typeOf(int axis)
{
    return zorvtest::sliceRendererType(axis);
}

std::string nameOf(int axis, bool neurological)
{
    return std::string(zorvtest::sliceAxisName(axis)) + (neurological ? " neurological" : " radiological");
}

// The slice number at which a view shows the given voxel.
int sliceShowing(const PositionVolume& volume, int axis, bool neurological, const std::array<int, 3>& voxel)
{
    const ScreenLayout layout = zorvtest::screenLayout(axis, neurological);
    const int index = voxel[layout.sliced];
    // Inverts the slice choice in SliceView::expectedVoxel(). For voxel (4, 1, 2) of 6 x 5 x 4 the
    // axial slice is 2 + 1 = 3, and the coronal one, counted from the other side, is 5 - 1 = 4.
    return layout.slicedFromOtherSide ? volume.dimension(layout.sliced) - index : index + 1;
}

// The centre of a voxel in a view's normalised coordinates.
std::array<float, 2> ndcOfVoxel(const PositionVolume& volume, int axis, bool neurological,
                                const std::array<int, 3>& voxel)
{
    const ScreenLayout layout = zorvtest::screenLayout(axis, neurological);
    const auto scale = volume.scaleFactors();
    auto along = [&](int volumeAxis, bool increases) {
        const int count = volume.dimension(volumeAxis);
        // A mirrored axis counts from the far end. For x = 4 of 6 at scale 1 the centre lies at 2
        // * 4.5 / 6 - 1 = 0.5; mirrored, the index becomes 1 and the centre -0.5.
        const int index = increases ? voxel[volumeAxis] : count - 1 - voxel[volumeAxis];
        return scale[volumeAxis] * (2.0f * (index + 0.5f) / count - 1.0f);
    };
    return {along(layout.right, layout.rightIncreases), along(layout.up, layout.upIncreases)};
}

bool isRed(const unsigned char* p)
{
    return zorvtest::isColour(p, 255, 0, 0);
}

// Whether a pixel of the given colour lies within two pixels of (x, y).
bool colourNear(const SliceView& view, const std::vector<unsigned char>& frame, int x, int y,
                const std::array<int, 3>& colour)
{
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            // pixel() does not check its arguments, so positions beyond the frame must be dropped
            // before the read.
            if (px >= 0 && py >= 0 && px < view.width() && py < view.height() &&
                zorvtest::isColour(view.pixel(frame, px, py), colour[0], colour[1], colour[2])) {
                return true;
            }
        }
    }
    return false;
}

// widgetOf() can return positions outside the frame, so the bounds are tested before anything else
// uses the point. Points under the overlay texts count as not visible, because a text could cover
// what is looked for.
bool visible(const SliceView& view, const std::array<int, 2>& at)
{
    return at[0] >= 0 && at[1] >= 0 && at[0] < view.width() && at[1] < view.height() && !view.inTextArea(at[0], at[1]);
}

// The cross-hair: four red bars around the point, with a gap in the middle.
// Bars under the texts are not looked at.
std::string checkCrossHair(const SliceView& view, const std::vector<unsigned char>& frame,
                           const std::array<float, 2>& centre)
{
    std::string problems;
    // In normalised coordinates: 16 pixels in a 320 pixel viewport, 12 in one of 240.
    const float arm = 0.1f;
    const std::array<float, 2> bars[] = {{0.0f, arm}, {0.0f, -arm}, {arm, 0.0f}, {-arm, 0.0f}};
    for (const auto& bar : bars) {
        const auto at = view.widgetOf(centre[0] + bar[0], centre[1] + bar[1]);
        // Bars beyond the frame are passed over too, so near a border fewer than four are tested.
        if (visible(view, at) && !isRed(view.pixel(frame, at[0], at[1]))) {
            problems += "no bar at (" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + "); ";
        }
    }
    // Without this check a solid red patch would pass for a cross-hair.
    const auto middle = view.widgetOf(centre[0], centre[1]);
    if (isRed(view.pixel(frame, middle[0], middle[1]))) {
        problems += "the gap is filled; ";
    }
    return problems;
}

// Fixture with one uploaded volume and one view for each slice axis, all working on the same
// shared state. Tests that drag choose the order with setOrder(), place the mouse with pointAt()
// and draw before they read what the view has published.
class SliceCursor : public zorvtest::SliceViewTest {
protected:
    void SetUp() override
    {
        SliceViewTest::SetUp();
        // A fatal failure in the base SetUp() ends just that function, so it has to be looked for
        // before more GL work starts here.
        if (HasFatalFailure()) {
            return;
        }
        volume = equalExtentVolume();
        for (int axis : kAxes) {
            views[axis] = std::make_unique<SliceView>(typeOf(axis), *volume);
        }
    }

    void setOrder(bool neurological)
    {
        // All three views get the same order, so that the slice numbers they work out can be
        // compared with one another.
        for (auto& view : views) {
            view->renderer().setVoxelOrder(neurological ? 1 : 0);
        }
    }

    // Makes `axis` the view the user drags in, on the slice through the
    // voxel, with the mouse over the voxel's centre.
    void pointAt(int axis, bool neurological, const std::array<int, 3>& voxel)
    {
        zorvControl::last_focus_cursor3D = axis + 1;
        SliceView& master = *views[axis];
        master.renderer().setSliced(sliceShowing(*volume, axis, neurological, voxel));
        const auto ndc = ndcOfVoxel(*volume, axis, neurological, voxel);
        // widgetOf() rounds to whole pixels, so the mouse can sit slightly off the exact centre.
        const auto mouse = master.widgetOf(ndc[0], ndc[1]);
        master.renderer().setMousePosition(mouse[0], mouse[1]);
    }

    // Declared before the views, which keep a reference to it, so that it is destroyed after them.
    std::unique_ptr<PositionVolume> volume;
    std::unique_ptr<SliceView> views[3];
};

// Voxel (4, 1, 2) lies off the middle on each axis, so a mirrored axis gives another slice number.
// The sagittal slice is 5 in radiological order and 6 - 4 = 2 in neurological order, while the
// coronal slice stays 4 and the axial one 3.
TEST_F(SliceCursor, TheDraggedViewPutsTheCursorUnderTheMouse)
{
    const std::array<int, 3> voxel = {4, 1, 2};
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (int axis : kAxes) {
            SCOPED_TRACE(nameOf(axis, neurological));
            SliceView& view = *views[axis];
            view.renderer().setStateCursor2D(true);
            pointAt(axis, neurological, voxel);
            const auto frame = view.draw();
            // The expected centre is computed back from the whole-pixel mouse position, as the
            // cross-hair follows the mouse and not the exact voxel centre.
            const auto mouse = view.ndcOf(view.renderer().getMousePositionX(), view.renderer().getMousePositionY());
            EXPECT_EQ(checkCrossHair(view, frame, mouse), "");
            // The shared slice numbers are those of the views through the voxel.
            EXPECT_EQ(zorvControl::m_reg_x_axis_slice, sliceShowing(*volume, kSagittal, neurological, voxel));
            EXPECT_EQ(zorvControl::m_reg_y_axis_slice, sliceShowing(*volume, kCoronal, neurological, voxel));
            EXPECT_EQ(zorvControl::m_reg_z_axis_slice, sliceShowing(*volume, kAxial, neurological, voxel));
        }
    }
}

TEST_F(SliceCursor, TheOtherViewsMoveToTheSlicesThroughTheCursor)
{
    // Besides an inner voxel, two opposite corners put the cursor into first and last slices: (0,
    // 4, 0) is coronal slice 5 - 4 = 1 and (5, 0, 3) is coronal slice 5.
    const std::array<int, 3> voxels[] = {{4, 1, 2}, {0, 4, 0}, {5, 0, 3}};
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (const auto& voxel : voxels) {
            for (int master : kAxes) {
                views[master]->renderer().setStateCursor2D(true);
                pointAt(master, neurological, voxel);
                // The master is drawn first, so that the shared cursor is settled before the other
                // views follow it.
                views[master]->draw();
                for (int slave : kAxes) {
                    if (slave == master) {
                        continue;
                    }
                    SCOPED_TRACE("master " + nameOf(master, neurological) + ", view " + nameOf(slave, neurological) +
                                 ", voxel " + std::to_string(voxel[0]) + " " + std::to_string(voxel[1]) + " " +
                                 std::to_string(voxel[2]));
                    // A view follows the cursor as it repaints, and shows
                    // the slice it moved to from the next frame on.
                    views[slave]->draw();
                    const auto frame = views[slave]->draw();
                    const int slice = sliceShowing(*volume, slave, neurological, voxel);
                    EXPECT_EQ(zorvControl::m_slice[slave], slice);
                    // Pure red cannot be a voxel colour, since each channel of this volume starts
                    // at 40, so skipping red pixels hides no wrong voxel.
                    EXPECT_EQ(views[slave]->checkSlice(frame, slave, neurological, slice, isRed), "");
                    const auto centre = ndcOfVoxel(*volume, slave, neurological, voxel);
                    const auto drawn = views[slave]->widgetOf(centre[0], centre[1]);
                    // The cross-hair lies on the voxel: no further from its
                    // centre than half a voxel in the master's slice axis.
                    bool found = false;
                    // Tries whole-pixel offsets around the voxel until a cross-hair fits, because
                    // along the master's slice axis the cursor need not sit on the exact centre.
                    // `found` ends both loops at the first match.
                    for (int dy = -30; dy <= 30 && !found; ++dy) {
                        for (int dx = -30; dx <= 30 && !found; ++dx) {
                            const auto ndc = views[slave]->ndcOf(drawn[0] + dx, drawn[1] + dy);
                            found = checkCrossHair(*views[slave], frame, ndc).empty();
                        }
                    }
                    EXPECT_TRUE(found) << "no cross-hair around (" << drawn[0] << ", " << drawn[1] << ")";
                }
            }
        }
    }
}

// In cursor mode a slice control moves the cursor to the slice's centre
// along the view's axis, but a cursor already in that slice keeps its place,
// and one beyond the volume is brought into the slice.
TEST_F(SliceCursor, ASliceControlMovesTheCursorOnlyOutOfAnotherSlice)
{
    // Small, distinct values for the coordinates the control must leave alone, so that a write to
    // one of them shows.
    const vmath::Vector3<float> start(0.013f, -0.021f, 0.034f);
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (int axis : kAxes) {
            const int along = zorvSliceGeometry::slicedVolumeAxis(axis);
            const bool fromOtherSide = zorvSliceGeometry::slicesFromOtherSide(axis, neurological);
            const float scale = volume->scaleFactors()[static_cast<size_t>(along)];
            const int count = volume->dimension(along);
            // One voxel spans twice this.
            const float voxel = scale / static_cast<float>(count);
            const auto centre = [&](int slice) {
                return zorvSliceGeometry::slicePosition(slice, voxel, scale, fromOtherSide);
            };
            // `voxel` is half a voxel's width, so an offset below one `voxel` stays in the slice.
            // With scale 1 and 6 voxels it is 0.167, and 0.6 of it shifts the cursor by 0.1 in a
            // slice that reaches 0.167 from its centre. The first two cases therefore expect an
            // unchanged cursor, the other two the centre of the requested slice.
            const struct {
                const char* what;
                float cursor;
                int slice;
                float expected;
            } cases[] = {
                {"in the slice, off its centre", centre(2) + 0.6f * voxel, 2, centre(2) + 0.6f * voxel},
                {"in the slice, on the other side", centre(2) - 0.9f * voxel, 2, centre(2) - 0.9f * voxel},
                {"in the next slice", centre(3) + 0.2f * voxel, 2, centre(2)},
                {"beyond the volume", 5.0f, count, centre(count)},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(nameOf(axis, neurological) + ", " + c.what);
                vmath::Vector3<float> cursor = start;
                cursor[along] = c.cursor;
                // The cursor is written straight into the shared state and read back without a
                // draw, so setCursorSlice() has to take effect at once.
                zorvControl::m_position_mouse3D = cursor;
                views[axis]->renderer().setCursorSlice(c.slice);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_FLOAT_EQ(zorvControl::m_position_mouse3D[i], i == along ? c.expected : cursor[i])
                        << "coordinate " << i;
                }
            }
        }
    }
}

TEST_F(SliceCursor, ACursorOutsideTheVolumeKeepsTheSlicesInside)
{
    // Cursor mode is set directly in the shared state, as no mouse takes part in this test.
    zorvControl::m_state_cursor = true;
    // y has the opposite sign to x and z because coronal slices count from the other side: y = -5
    // lies past coronal slice 5, just as x = 5 lies past sagittal slice 6.
    const struct {
        vmath::Vector3<float> cursor;
        bool last;
    } cases[] = {{{5.0f, -5.0f, 5.0f}, true}, {{-5.0f, 5.0f, -5.0f}, false}};
    for (const auto& c : cases) {
        zorvControl::m_position_mouse3D = c.cursor;
        for (int axis : kAxes) {
            SCOPED_TRACE(nameOf(axis, false) + (c.last ? " past the end" : " before the start"));
            views[axis]->draw();
            views[axis]->draw();
            const int count = volume->dimension(zorvtest::screenLayout(axis, false).sliced);
            EXPECT_EQ(zorvControl::m_slice[axis], c.last ? count : 1);
        }
    }
}

TEST_F(SliceCursor, AMouseOutsideTheSliceKeepsTheSharedSlicesInside)
{
    // Equal spacing makes the extents 6, 5 and 4, so y reaches 5 / 6 = 0.83 of the viewport and
    // leaves room above and below the axial slice. The fixture's own volume fills the viewport and
    // has no such margin.
    PositionVolume flat({6, 5, 4}, {1.0, 1.0, 1.0});
    flat.upload();
    SliceView view(typeOf(kAxial), flat);
    view.renderer().setStateCursor2D(true);
    zorvControl::last_focus_cursor3D = 1;
    // Two pixels above the bottom, ndcY is 2 * 2 / 320 - 1 = -0.99, below the slice's edge at
    // -0.83. The nearest voxel has y = 4, which is coronal slice 5 - 4 = 1.
    view.renderer().setMousePosition(1, view.height() - 2);
    view.draw();
    EXPECT_EQ(zorvControl::m_reg_x_axis_slice, 1);
    EXPECT_EQ(zorvControl::m_reg_y_axis_slice, 1);
    // Near the top right corner ndcY is 2 * 319 / 320 - 1 = 0.99, above the slice, so y has to
    // stop at 0, coronal slice 5. x falls into voxel 5, sagittal slice 6.
    view.renderer().setMousePosition(view.width() - 1, 1);
    view.draw();
    EXPECT_EQ(zorvControl::m_reg_x_axis_slice, 6);
    EXPECT_EQ(zorvControl::m_reg_y_axis_slice, 5);
}

// The cursor after the pointer rests on a view position: one frame drawn
// before, the pointer set twice (as a press and a motion to the same
// place), and the frame that shows it; `at` is where the pointer is, in
// the view's normalised device coordinates.
struct PointedFrame {
    std::vector<unsigned char> frame;
    std::array<float, 2> at;
};

PointedFrame pointAndDraw(SliceView& view, const std::array<float, 2>& pointer)
{
    view.draw();
    const auto mouse = view.widgetOf(pointer[0], pointer[1]);
    view.renderer().setMousePosition(mouse[0], mouse[1]);
    view.renderer().setMousePosition(mouse[0], mouse[1]);
    // `at` comes from the rounded mouse position, so callers compare with the place the view was
    // actually given and not with `pointer`.
    PointedFrame pointed{view.draw(), view.ndcOf(mouse[0], mouse[1])};
    return pointed;
}

// At zoom 2 the point seen at 0.5 belongs at 0.5 / 2 = 0.25 in the unzoomed slice. The y
// coordinate comes out negative because the volume's y axis runs down the axial view.
TEST_F(SliceCursor, ZoomIsUndoneWhenTheMouseIsUnprojected)
{
    SliceView& view = *views[kAxial];
    view.renderer().setStateCursor2D(true);
    zorvControl::last_focus_cursor3D = 1;
    view.renderer().setScaleMatrix(vmath::Matrix4<float>::createScale(2.0f, 2.0f, 1.0f));
    const auto mouse = view.widgetOf(0.5f, 0.5f);
    view.renderer().setMousePosition(mouse[0], mouse[1]);
    view.draw();
    EXPECT_NEAR(zorvControl::m_position_mouse3D.x, 0.25f, 1e-3f);
    EXPECT_NEAR(zorvControl::m_position_mouse3D.y, -0.25f, 1e-3f);
}

// A rotated view unprojects the pointer as an unrotated one: only the zoom
// is undone, so the cursor lands where the pointer is whatever the angle.
TEST_F(SliceCursor, ARotatedViewPutsTheCursorWhereThePointerIs)
{
    SliceView& view = *views[kAxial];
    view.renderer().setStateCursor2D(true);
    zorvControl::last_focus_cursor3D = kAxial + 1;
    const std::array<float, 2> pointer = {0.5f, 0.25f};
    // An applied rotation would mix x and y at 60 degrees, while 90 and 180 merely swap or negate
    // them. The pointer's unequal coordinates let a swap show as well.
    for (float degrees : {0.0f, 60.0f, 90.0f, 180.0f}) {
        for (float zoom : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, zoom " + std::to_string(zoom));
            view.renderer().setRotationMatrix(vmath::Matrix4<float>::createRotationAroundAxis(0.0f, 0.0f, degrees));
            view.renderer().setScaleMatrix(vmath::Matrix4<float>::createScale(zoom, zoom, zoom));
            const PointedFrame pointed = pointAndDraw(view, pointer);
            const auto& frame = pointed.frame;
            const auto& at = pointed.at;
            EXPECT_NEAR(zorvControl::m_position_mouse3D.x, at[0] / zoom, 1e-4f);
            EXPECT_NEAR(zorvControl::m_position_mouse3D.y, -at[1] / zoom, 1e-4f);
            // checkCrossHair() looks for the bars at a fixed distance from the centre, so the
            // picture is compared at zoom 1 and the shared position at both zooms. The bars are
            // sought straight up, down, left and right at each angle.
            if (zoom == 1.0f) {
                EXPECT_EQ(checkCrossHair(view, frame, at), "");
            }
        }
    }
}

// In a view taller than wide the square viewport starts above the widget's
// bottom; the cursor still lands under the pointer, at either end.
TEST_F(SliceCursor, ATallOrWideViewPutsTheCursorWhereThePointerIs)
{
    // The viewports are {0, 80, 240} and {80, 0, 240}, so one size shifts y and the other shifts
    // x.
    const struct {
        int width;
        int height;
    } sizes[] = {{240, 400}, {400, 240}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        SliceView view(typeOf(kAxial), *volume, size.width, size.height);
        view.renderer().setStateCursor2D(true);
        zorvControl::last_focus_cursor3D = kAxial + 1;
        for (const std::array<float, 2> pointer : {std::array<float, 2>{0.5f, 0.6f}, {-0.4f, -0.6f}}) {
            const PointedFrame pointed = pointAndDraw(view, pointer);
            const auto& frame = pointed.frame;
            const auto& at = pointed.at;
            // The slice fills the viewport and nothing is zoomed, so the cursor equals the
            // pointer's normalised position, with y negated.
            EXPECT_NEAR(zorvControl::m_position_mouse3D.x, at[0], 1e-4f);
            EXPECT_NEAR(zorvControl::m_position_mouse3D.y, -at[1], 1e-4f);
            EXPECT_EQ(checkCrossHair(view, frame, at), "");
        }
    }
}

// --- The reslicing plane ------------------------------------------------------

std::array<int, 3> lineColour(int axis)
{
    // Each of these colours has a channel at 0, where the volume's voxels have at least 40, so a
    // match cannot come from the slice itself.
    switch (axis) {
    case kSagittal:
        return {0, 255, 255};
    case kCoronal:
        return {0, 0, 255};
    default:
        return {255, 0, 255};
    }
}

// Adds the reslicing plane to the cursor fixture. movePlaneTo() places the plane point through
// drag(), the rotation tests then call drag() again with the rotation flag on, and checkTrace()
// compares the drawn line and tick with an expected centre and normal on the screen.
class ReslicingPlane : public SliceCursor {
protected:
    void SetUp() override
    {
        SliceCursor::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        zorvControl::m_stateClipPlane = true;
    }

    // The trace through `centre` (normalised coordinates) perpendicular to
    // `normal`, with the tick on the normal's side.
    std::string checkTrace(int axis, const std::vector<unsigned char>& frame, const std::array<float, 2>& centre,
                           const std::array<float, 2>& normal)
    {
        const SliceView& view = *views[axis];
        const auto colour = lineColour(axis);
        std::string problems;
        for (float along : {-0.5f, -0.25f, 0.25f, 0.5f}) {
            // (-normal[1], normal[0]) is the normal turned a quarter counter-clockwise, so it runs
            // along the trace. For a normal of (0, 1) the samples lie 0.5 and 0.25 to either side
            // of the centre at the same height.
            const auto at = view.widgetOf(centre[0] - along * normal[1], centre[1] + along * normal[0]);
            if (visible(view, at) && !colourNear(view, frame, at[0], at[1], colour)) {
                problems += "no trace at (" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + "); ";
            }
        }
        // 0.06 is 9.6 pixels in a 320 pixel viewport, far enough that the two pixels of tolerance
        // in colourNear() do not reach back to the middle of the trace.
        const auto tick = view.widgetOf(centre[0] + 0.06f * normal[0], centre[1] + 0.06f * normal[1]);
        if (!colourNear(view, frame, tick[0], tick[1], colour)) {
            problems += "no tick; ";
        }
        // A tick drawn to both sides would pass the check above; this one rejects it.
        const auto away = view.widgetOf(centre[0] - 0.06f * normal[0], centre[1] - 0.06f * normal[1]);
        if (colourNear(view, frame, away[0], away[1], colour)) {
            problems += "the tick points the other way; ";
        }
        return problems;
    }

    // Drags the plane in view `axis` from one widget position to another.
    void drag(int axis, const std::array<int, 2>& from, const std::array<int, 2>& to)
    {
        // Focus and movement are set first, so that both position calls see them. The first
        // position starts the drag and the second ends it; callers draw afterwards, and
        // mouseInMove stays set.
        zorvControl::last_focus_cursor3D = axis + 1;
        zorvControl::mouseInMove = true;
        views[axis]->renderer().setMousePosition(from[0], from[1]);
        views[axis]->renderer().setMousePosition(to[0], to[1]);
    }

    // Moves the plane point under the given voxel from view `axis`.
    std::array<float, 2> movePlaneTo(int axis, bool neurological, const std::array<int, 3>& voxel)
    {
        // Both flags are written, because a rotation left on by an earlier loop pass would
        // otherwise still be active during the move.
        zorvControl::m_stateMPRtranslation = true;
        zorvControl::m_stateMPRrotation = false;
        SliceView& view = *views[axis];
        view.renderer().setSliced(sliceShowing(*volume, axis, neurological, voxel));
        const auto ndc = ndcOfVoxel(*volume, axis, neurological, voxel);
        const auto mouse = view.widgetOf(ndc[0], ndc[1]);
        // The drag starts 5 pixels off the target in both directions, since one that ends where it
        // began leaves the plane where it was.
        drag(axis, {mouse[0] + 5, mouse[1] + 5}, mouse);
        // Drawn before the translation flag is cleared, so that this frame still belongs to the
        // move.
        view.draw();
        zorvControl::m_stateMPRtranslation = false;
        return view.ndcOf(mouse[0], mouse[1]);
    }
};

// The normal of the start plane as each view draws it: (0, -1, 1) / sqrt(2)
// points to the front (the sagittal view's left in radiological order) and
// up.
std::array<float, 2> startNormal(int axis, bool neurological)
{
    const float half = 0.70710677f;
    // The sagittal view has volume y running to the right in radiological order, so -y points left
    // there and the sign changes with the order. In the axial view y runs down, so -y points up,
    // and in the coronal view z runs up. In both of those the visible part is (0, 0.707), which is
    // normalised to (0, 1).
    if (axis == kSagittal) {
        return {neurological ? half : -half, half};
    }
    return {0.0f, 1.0f};
}

// Nothing is dragged here: the centre (0, 0) and the start normal belong to the shared state the
// fixture begins with.
TEST_F(ReslicingPlane, EveryViewDrawsTheStartPlane)
{
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (int axis : kAxes) {
            SCOPED_TRACE(nameOf(axis, neurological));
            const auto frame = views[axis]->draw();
            EXPECT_EQ(checkTrace(axis, frame, {0.0f, 0.0f}, startNormal(axis, neurological)), "");
        }
    }
}

TEST_F(ReslicingPlane, MovingThePlaneMovesTheOtherViewsToIt)
{
    const std::array<int, 3> voxel = {4, 1, 3};
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (int master : kAxes) {
            const auto centre = movePlaneTo(master, neurological, voxel);
            {
                SCOPED_TRACE("master " + nameOf(master, neurological));
                EXPECT_EQ(checkTrace(master, views[master]->draw(), centre, startNormal(master, neurological)), "");
            }
            // The drag is over before the other views are drawn, as they are meant to follow the
            // plane and not to drag it.
            zorvControl::mouseInMove = false;
            for (int slave : kAxes) {
                if (slave == master) {
                    continue;
                }
                SCOPED_TRACE("master " + nameOf(master, neurological) + ", view " + nameOf(slave, neurological));
                // This frame lets the view take over its new slice; the next one is the frame
                // compared.
                views[slave]->draw();
                const auto frame = views[slave]->draw();
                const int slice = sliceShowing(*volume, slave, neurological, voxel);
                EXPECT_EQ(zorvControl::m_slice[slave], slice);
                // Through the voxel along the master's axes; along the
                // master's slice axis at that slice's centre.
                const auto point = ndcOfVoxel(*volume, slave, neurological, voxel);
                // Moving the plane must not turn it, so the start normal is still expected.
                EXPECT_EQ(checkTrace(slave, frame, point, startNormal(slave, neurological)), "");
            }
        }
    }
}

TEST_F(ReslicingPlane, TurnsByTheAngleTheMouseSweptAroundThePlanePoint)
{
    const std::array<int, 3> voxel = {4, 1, 3};
    for (bool neurological : {false, true}) {
        setOrder(neurological);
        for (int axis : kAxes) {
            for (int sense : {1, -1}) {
                SCOPED_TRACE(nameOf(axis, neurological) + (sense > 0 ? " counter-clockwise" : " clockwise"));
                // Each turn changes the shared direction, so it is restored before the next one;
                // otherwise startNormal() would no longer describe the plane.
                zorvControl::direction = vmath::Vector3<float>(-4.37114e-05f, -0.70710677f, 0.70710677f);
                SliceView& view = *views[axis];
                const auto centre = movePlaneTo(axis, neurological, voxel);
                const auto pivot = view.widgetOf(centre[0], centre[1]);
                // A quarter turn about the plane point (widget y runs down).
                zorvControl::m_stateMPRrotation = true;
                // The drag goes from 40 pixels right of the pivot to 40 pixels above it for sense
                // 1, or below it for sense -1.
                drag(axis, {pivot[0] + 40, pivot[1]}, {pivot[0], pivot[1] - sense * 40});
                const auto frame = view.draw();
                const auto before = startNormal(axis, neurological);
                // A quarter turn takes (x, y) to (-y, x) counter-clockwise: the axial normal (0,
                // 1) becomes (-1, 0), and (1, 0) when turned clockwise.
                const std::array<float, 2> after = {-sense * before[1], sense * before[0]};
                EXPECT_EQ(checkTrace(axis, frame, centre, after), "");
            }
        }
    }
}

// The order a view is given is published for all: the sense in which a
// view turns the plane follows the order last set in any view.
TEST_F(ReslicingPlane, TheOrderSetInOneViewDecidesTheSenseOfEveryTurn)
{
    const std::array<int, 3> voxel = {4, 1, 3};
    for (bool published : {false, true}) {
        SCOPED_TRACE(published ? "neurological published by the coronal view" : "radiological");
        // All views start out radiological, then the coronal view alone is given the order under
        // test. The calls cannot be swapped, since the order set last is the one that counts.
        setOrder(false);
        views[kCoronal]->renderer().setVoxelOrder(published ? 1 : 0);
        zorvControl::direction = vmath::Vector3<float>(-4.37114e-05f, -0.70710677f, 0.70710677f);
        SliceView& view = *views[kAxial];
        const auto centre = movePlaneTo(kAxial, false, voxel);
        const auto pivot = view.widgetOf(centre[0], centre[1]);
        // movePlaneTo() switches rotation off, so it has to be turned on after that call.
        zorvControl::m_stateMPRrotation = true;
        drag(kAxial, {pivot[0] + 40, pivot[1]}, {pivot[0], pivot[1] - 40});
        const auto frame = view.draw();
        const auto before = startNormal(kAxial, false);
        // The same counter-clockwise drag should turn the axial normal (0, 1) to (-1, 0) in the
        // radiological case, and to (1, 0) once the neurological order has been published.
        const float sense = published ? -1.0f : 1.0f;
        EXPECT_EQ(checkTrace(kAxial, frame, centre, {-sense * before[1], sense * before[0]}), "");
    }
}

TEST_F(ReslicingPlane, IgnoresSmallMovesAndMovesFromThePlanePoint)
{
    SliceView& view = *views[kAxial];
    const auto centre = movePlaneTo(kAxial, false, {4, 1, 3});
    const auto pivot = view.widgetOf(centre[0], centre[1]);
    const vmath::Vector3<float> start = zorvControl::direction;
    zorvControl::m_stateMPRrotation = true;
    // The first drag covers 2 pixels each way, too little to count as a turn. The second starts on
    // the plane point itself, from where there is no starting direction to measure an angle
    // against.
    const std::array<int, 2> steps[][2] = {
        {{pivot[0] + 40, pivot[1]}, {pivot[0] + 38, pivot[1] - 2}},
        {pivot, {pivot[0], pivot[1] - 40}},
    };
    for (const auto& step : steps) {
        drag(kAxial, step[0], step[1]);
        view.draw();
        // The comparison is exact: an ignored drag must not touch the direction, not even by
        // rounding.
        EXPECT_EQ(zorvControl::direction, start);
    }
    // A move that does not move the point under the mouse leaves the plane.
    zorvControl::m_stateMPRrotation = false;
    zorvControl::m_stateMPRtranslation = true;
    const vmath::Vector3<float> point = zorvControl::p_mean;
    drag(kAxial, pivot, pivot);
    view.draw();
    EXPECT_EQ(zorvControl::p_mean, point);
}

TEST_F(ReslicingPlane, TheTraceFollowsTheViewZoom)
{
    SliceView& view = *views[kAxial];
    // The plane point is set directly, without a drag. Its y is negative because the volume's y
    // axis runs down the axial view, so -0.25 lies above the middle.
    zorvControl::p_mean = vmath::Vector3<float>(0.0f, -0.25f, 0.0f);
    view.renderer().setScaleMatrix(vmath::Matrix4<float>::createScale(2.0f, 2.0f, 1.0f));
    const auto frame = view.draw();
    // The plane point, 0.25 up in the slice, is drawn 0.5 up.
    const auto colour = lineColour(kAxial);
    // The start plane cuts the axial slice in a horizontal line, so the trace is sought at one
    // height on both sides of the middle, away from the tick.
    for (float x : {-0.6f, 0.6f}) {
        const auto at = view.widgetOf(x, 0.5f);
        EXPECT_TRUE(colourNear(view, frame, at[0], at[1], colour));
        // An unzoomed trace would lie at widget y = 120 and not 80, well outside the two pixels
        // colourNear() allows, so the two checks together tell the zoomed line from an unzoomed
        // one.
        const auto unzoomed = view.widgetOf(x, 0.25f);
        EXPECT_FALSE(colourNear(view, frame, unzoomed[0], unzoomed[1], colour));
    }
}

} // namespace
