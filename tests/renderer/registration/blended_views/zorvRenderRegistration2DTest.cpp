/*
 * Draws two-volume slice views offscreen and checks their pixels against the voxels that should
 * lie there. A RegistrationSlice pairs a target with a renderer: a test sets weight, slice,
 * orientation or pointer, calls draw(), then maps view coordinates to a pixel through widgetOf()
 * and pixel() and decodes it back to a voxel index. The views share no pointers; a cursor or plane
 * passes between them through the static fields of zorvControl. A view acts on that state while
 * drawing, so the view under the pointer has to be drawn before the ones that follow it. Tests
 * that loop over cases clear the focus and mode fields they set, or the next round would start in
 * the middle of a drag.
 */
#include "zorvRenderRegistration2D.h"
#include "GLStateRecord.h"
#include "GLTestHarness.h"
#include "PositionVolume.h"
#include "SliceView.h"
#include "zorvControl.h"
#include "zorvSliceGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvtest;

// Default width and height of a target. One view unit is then 120 pixels and one pixel is 2/240,
// about 0.0083 units, which is what the position tolerances below are measured against.
constexpr int kSize = 240;

// The axis values match the type constants one to one; an axis that is neither sagittal nor
// coronal gets the axial type.
zorvRendererType registrationType(int sliceAxis)
{
    switch (sliceAxis) {
    case zorvSliceGeometry::kSagittal:
        return ZORV_RENDERER_REGISTRATION_2D_SAGITTAL_GL_330_CORE;
    case zorvSliceGeometry::kCoronal:
        return ZORV_RENDERER_REGISTRATION_2D_CORONAL_GL_330_CORE;
    default:
        return ZORV_RENDERER_REGISTRATION_2D_AXIAL_GL_330_CORE;
    }
}

// One registration slice view drawing a reference and a floating position
// volume into an offscreen target of its own.
class RegistrationSlice {
public:
    // Type, axis and both volumes are set before initialize(), and the target is bound before it
    // so that the renderer's OpenGL set-up and resize() run against this view's own framebuffer.
    // The volumes are taken by reference and must outlive the view.
    RegistrationSlice(int sliceAxis, PositionVolume& reference, PositionVolume& floating, int width = kSize,
                      int height = kSize)
        : m_target(std::make_unique<OffscreenTarget>(width, height))
        , m_renderer(std::make_unique<zorvRenderRegistration2D>())
    {
        m_renderer->setType(registrationType(sliceAxis));
        m_renderer->setAxis(sliceAxis);
        m_renderer->setAcquisition(reference.acquisition(), floating.acquisition());
        m_target->bind();
        m_renderer->initialize();
        m_renderer->resize(width, height);
    }

    zorvRenderRegistration2D& renderer() { return *m_renderer; }

    // Binds its own target again each time, because several views can be alive at once and another
    // may have drawn last. glFinish() completes the drawing before the pixels are read. A failed
    // state check is reported but does not stop the test, so a frame is still returned.
    std::vector<unsigned char> draw()
    {
        m_target->bind();
        EXPECT_TRUE(zorvtest::keepsGLState([this] { m_renderer->render(); }));
        glFinish();
        return m_target->readRGBA();
    }

    // The pixel at widget position (x right, y down).
    const unsigned char* pixel(const std::vector<unsigned char>& frame, int x, int y) const
    {
        // The frame's rows run from the bottom up, so y is flipped: in a target 240 high, y = 0
        // reads row 239. There is no range check, and the pointer is valid only while the frame
        // lives.
        return &frame[static_cast<size_t>(((m_target->height() - 1 - y) * m_target->width() + x) * 4)];
    }

    // The widget pixel at view coordinates (u, v) of the unzoomed view.
    std::array<int, 2> widgetOf(float u, float v) const
    {
        // Maps [-1, 1] onto the viewport, with v up and widget y down. In a 240 square, (0.5,
        // 0.25) gives x = 1.5 * 120 = 180 and y = 240 - 1.25 * 120 = 90. Fractions are cut off,
        // and u = 1 or v = -1 lands one pixel outside the target, so such a point must not be
        // passed to pixel().
        const int* vp = m_renderer->viewport();
        return {static_cast<int>(vp[0] + (u + 1.0f) * 0.5f * vp[2]),
                static_cast<int>(m_target->height() - vp[1] - (v + 1.0f) * 0.5f * vp[3])};
    }

private:
    // Declared before the renderer, so it is built first and destroyed last: the renderer is torn
    // down while its target still exists.
    std::unique_ptr<OffscreenTarget> m_target;
    std::unique_ptr<zorvRenderRegistration2D> m_renderer;
};

// Widget pixels at the centres of a grid over the middle of the view, clear
// of the overlay texts.
std::vector<std::array<int, 2>> samplePixels()
{
    // Gives 11 rows of 15 columns, 165 pixels. The steps of 11 and 13 are smaller than a voxel on
    // screen (40, 48 or 60 pixels), so no voxel within the sampled area is stepped over.
    std::vector<std::array<int, 2>> pixels;
    for (int y = 50; y < kSize - 50; y += 13) {
        for (int x = 40; x < kSize - 40; x += 11) {
            pixels.push_back({x, y});
        }
    }
    return pixels;
}

// Supplies two volumes of the same shape and an identity registration, so that a test changes just
// the setting it is about.
class RegistrationSliceTest : public SliceViewTest {
protected:
    void SetUp() override
    {
        // Has to come first: the uploads below need a current OpenGL context. The sizes work out
        // as 6 * 2.0 = 5 * 2.4 = 4 * 3.0 = 12.
        SliceViewTest::SetUp();
        // Every extent 12 mm, so each view's slice fills its viewport.
        reference =
            std::make_unique<PositionVolume>(std::array<int, 3>{6, 5, 4}, std::array<double, 3>{2.0, 2.4, 3.0}, 40);
        // Same grid and spacing as the reference, so under the identity a pixel shows the same
        // voxel index in both volumes.
        floating =
            std::make_unique<PositionVolume>(std::array<int, 3>{6, 5, 4}, std::array<double, 3>{2.0, 2.4, 3.0}, 50);
        reference->upload();
        floating->upload();
        // This field is static and one of the tests stores a shift in it, so it is put back to the
        // identity before each test.
        zorvControl::m_registration_matrix_inv = vmath::Matrix4<float>();
    }

    std::unique_ptr<PositionVolume> reference;
    std::unique_ptr<PositionVolume> floating;
};

// The matrix is stored row by row, as the engine hands it: element 3 is the
// x translation. Floating voxel = reference voxel + (1, 0, 0).
vmath::Matrix4<float> shiftOneVoxelInX()
{
    vmath::Matrix4<float> m;
    m.data[3] = 1.0f;
    return m;
}

// The frames at weight 1 and 0 show one volume each and tell which voxel lies under a pixel; the
// third frame is then compared with a mix computed from the two known colours.
TEST_F(RegistrationSliceTest, TheBlendingFactorMixesTheReferenceWithTheFloatingVolume)
{
    for (int axis : {zorvSliceGeometry::kAxial, zorvSliceGeometry::kSagittal, zorvSliceGeometry::kCoronal}) {
        SCOPED_TRACE(sliceAxisName(axis));
        RegistrationSlice view(axis, *reference, *floating);
        view.renderer().updateRegistrationMatrix();
        view.renderer().setBlendingFactor(1.0f);
        const std::vector<unsigned char> referenceOnly = view.draw();
        view.renderer().setBlendingFactor(0.0f);
        const std::vector<unsigned char> floatingOnly = view.draw();
        view.renderer().setBlendingFactor(0.25f);
        const std::vector<unsigned char> mixed = view.draw();

        int checked = 0;
        for (const auto& p : samplePixels()) {
            std::array<int, 3> voxel{};
            // A pixel that does not decode to a reference voxel is passed over, which is why the
            // pixels that did are counted.
            if (!reference->decode(view.pixel(referenceOnly, p[0], p[1]), voxel)) {
                continue;
            }
            ++checked;
            std::array<int, 3> floated{};
            ASSERT_TRUE(floating->decode(view.pixel(floatingOnly, p[0], p[1]), floated)) << p[0] << "," << p[1];
            EXPECT_EQ(floated, voxel) << "the identity samples the same voxel";
            const auto r = reference->colour(voxel[0], voxel[1], voxel[2]);
            const auto f = floating->colour(voxel[0], voxel[1], voxel[2]);
            const unsigned char* m = view.pixel(mixed, p[0], p[1]);
            for (int c = 0; c < 3; ++c) {
                // The factor weighs the reference and the rest goes to the floating volume:
                // channels of 200 and 40 give 0.25 * 200 + 0.75 * 40 = 80. The tolerance allows
                // for rounding to 8 bits.
                EXPECT_NEAR(m[c], 0.25 * r[static_cast<size_t>(c)] + 0.75 * f[static_cast<size_t>(c)], 1.5);
            }
            EXPECT_EQ(m[3], 255) << "opaque whatever the tables' alpha";
        }
        // Without this the test would pass if no sample decoded at all.
        EXPECT_GT(checked, 50);
    }
}

TEST_F(RegistrationSliceTest, TheFloatingVolumeIsSampledThroughTheInverseMatrixUntilThenTheIdentity)
{
    RegistrationSlice view(zorvSliceGeometry::kAxial, *reference, *floating);
    // Stored after the view was built and not yet handed over: the first two frames must still use
    // the identity, and the shift may show only after updateRegistrationMatrix().
    zorvControl::m_registration_matrix_inv = shiftOneVoxelInX();
    view.renderer().setBlendingFactor(1.0f);
    const std::vector<unsigned char> referenceOnly = view.draw();
    view.renderer().setBlendingFactor(0.0f);
    const std::vector<unsigned char> beforeHandOver = view.draw();
    view.renderer().updateRegistrationMatrix();
    const std::vector<unsigned char> shifted = view.draw();

    int checked = 0;
    for (const auto& p : samplePixels()) {
        std::array<int, 3> voxel{};
        // Column 5 is the last of six, so its shifted partner, column 6, does not exist and the
        // pixel is left out.
        if (!reference->decode(view.pixel(referenceOnly, p[0], p[1]), voxel) || voxel[0] >= 5) {
            continue;
        }
        std::array<int, 3> before{};
        std::array<int, 3> after{};
        ASSERT_TRUE(floating->decode(view.pixel(beforeHandOver, p[0], p[1]), before));
        ASSERT_TRUE(floating->decode(view.pixel(shifted, p[0], p[1]), after));
        EXPECT_EQ(before, voxel);
        EXPECT_EQ(after, (std::array<int, 3>{voxel[0] + 1, voxel[1], voxel[2]}));
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

// Slice n samples the centre of voxel n - 1, and every slice shown is
// published for the main window.
TEST_F(RegistrationSliceTest, EachViewShowsAndPublishesItsSliceWithinTheVolume)
{
    // Links each view to the volume axis it steps along and to the two fields it publishes: the
    // slice number and its texture coordinate.
    const struct {
        int axis;
        int volumeAxis;
        unsigned short* published;
        float* publishedTex;
    } views[] = {
        {zorvSliceGeometry::kAxial, 2, &zorvControl::m_reg_z_axis_slice, &zorvControl::m_reg_z_axis_slice_tex},
        {zorvSliceGeometry::kSagittal, 0, &zorvControl::m_reg_x_axis_slice, &zorvControl::m_reg_x_axis_slice_tex},
        {zorvSliceGeometry::kCoronal, 1, &zorvControl::m_reg_y_axis_slice, &zorvControl::m_reg_y_axis_slice_tex},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(sliceAxisName(v.axis));
        RegistrationSlice view(v.axis, *reference, *floating);
        const int count = reference->dimension(v.volumeAxis);
        // Integer division: 4, 6 and 5 voxels start at slices 2, 3 and 2.
        EXPECT_EQ(view.renderer().getSliced(), count / 2) << "starts half way";
        view.renderer().setBlendingFactor(1.0f);
        for (int slice = 1; slice <= count; ++slice) {
            view.renderer().setSliced(slice);
            EXPECT_EQ(*v.published, slice);
            // The texture coordinate of the voxel's centre: slice 2 of 6 gives (4 - 1) / 12 =
            // 0.25, which is 1.5 / 6, the middle of voxel 1.
            EXPECT_FLOAT_EQ(*v.publishedTex, (2.0f * slice - 1.0f) / (2.0f * count));
            const std::vector<unsigned char> frame = view.draw();
            EXPECT_EQ(zorvControl::m_slice[v.axis], slice);
            std::array<int, 3> voxel{};
            ASSERT_TRUE(reference->decode(view.pixel(frame, kSize / 2, kSize / 2), voxel));
            // Coronal slices count from the back.
            const int expected = v.axis == zorvSliceGeometry::kCoronal ? count - slice : slice - 1;
            EXPECT_EQ(voxel[static_cast<size_t>(v.volumeAxis)], expected) << "slice " << slice;
        }
        // Numbers outside 1 to count are brought to the nearest end, and the published field holds
        // the corrected number.
        view.renderer().setSliced(0);
        EXPECT_EQ(*v.published, 1);
        view.renderer().setSliced(count + 1);
        EXPECT_EQ(*v.published, count);
    }
}

// The side is the shorter dimension and the rest is split evenly: 300 x 200 gives a side of 200
// and a margin of (300 - 200) / 2 = 50.
TEST_F(RegistrationSliceTest, TheViewportIsTheCentredSquare)
{
    const struct {
        int width, height;
        std::array<int, 4> viewport;
    } cases[] = {{300, 200, {50, 0, 200, 200}}, {200, 300, {0, 50, 200, 200}}, {240, 240, {0, 0, 240, 240}}};
    for (const auto& c : cases) {
        RegistrationSlice view(zorvSliceGeometry::kAxial, *reference, *floating, c.width, c.height);
        view.draw();
        const int* vp = view.renderer().viewport();
        EXPECT_EQ((std::array<int, 4>{vp[0], vp[1], vp[2], vp[3]}), c.viewport) << c.width << "x" << c.height;
    }
}

// The master view writes the cursor under the pointer; each slave moves to
// the slice through it and draws the cross-hair where it lies.
TEST_F(RegistrationSliceTest, ACursorPlacedInOneViewMovesTheOtherTwo)
{
    for (bool neurological : {false, true}) {
        SCOPED_TRACE(neurological ? "neurological" : "radiological");
        RegistrationSlice axial(zorvSliceGeometry::kAxial, *reference, *floating);
        RegistrationSlice sagittal(zorvSliceGeometry::kSagittal, *reference, *floating);
        RegistrationSlice coronal(zorvSliceGeometry::kCoronal, *reference, *floating);
        // Each view is drawn once before the pointer is used, while no cursor is active, so that
        // the later change of slice can come only from the cursor.
        for (RegistrationSlice* view : {&axial, &sagittal, &coronal}) {
            view->renderer().setVoxelOrder(neurological ? 1 : 0);
            view->renderer().setBlendingFactor(1.0f);
            view->draw();
        }
        axial.renderer().setStateCursor2D(true);
        // The focus field holds the axis plus one for the view that leads; the -1 stored at the
        // end of the round leaves none leading.
        zorvControl::last_focus_cursor3D = zorvSliceGeometry::kAxial + 1;
        // The centre of voxel column x = 4 (radiological; 1 mirrored), row y = 1.
        const float u = (neurological ? -1.0f : 1.0f) * (-1.0f + (2.0f * 4 + 1.0f) / 6.0f);
        // Model y runs against view v, hence the minus: row 1 of 5 has its centre at -0.6 + 0.2 =
        // -0.4 in the model, so v = 0.4. With u = 0.5 or -0.5 the press falls near (180, 72) or
        // (60, 72).
        const float v = -(-1.0f + (2.0f * 1 + 1.0f) / 5.0f);
        const std::array<int, 2> press = axial.widgetOf(u, v);
        axial.renderer().setMousePosition(press[0], press[1]);
        // This draw turns the pointer into the shared cursor and publishes the slices through it,
        // so it must precede the draws of the other two views.
        const std::vector<unsigned char> master = axial.draw();
        // Neurological order counts the sagittal slices from the other side.
        EXPECT_EQ(zorvControl::m_reg_x_axis_slice, neurological ? 2 : 5);
        EXPECT_EQ(zorvControl::m_reg_y_axis_slice, 4) << "coronal slices count from the back";
        EXPECT_TRUE(isColour(axial.pixel(master, press[0], press[1] - 7), 255, 0, 0)) << "the cross-hair's bar";

        sagittal.draw();
        coronal.draw();
        // Column 4 is slice 4 + 1 = 5 counted from one side and 6 - 4 = 2 from the other.
        const int sagittalSlice = neurological ? 6 - 4 : 4 + 1;
        EXPECT_EQ(sagittal.renderer().getSliced(), sagittalSlice);
        EXPECT_EQ(coronal.renderer().getSliced(), 5 - 1);
        zorvControl::last_focus_cursor3D = -1;
        axial.renderer().setStateCursor2D(false);
    }
}

// A rotated view unprojects the pointer as an unrotated one: only the zoom
// is undone, so the cursor lands where the pointer is whatever the angle.
TEST_F(RegistrationSliceTest, ARotatedViewPutsTheCursorWhereThePointerIs)
{
    RegistrationSlice axial(zorvSliceGeometry::kAxial, *reference, *floating);
    axial.renderer().setStateCursor2D(true);
    zorvControl::last_focus_cursor3D = zorvSliceGeometry::kAxial + 1;
    for (float degrees : {0.0f, 60.0f, 90.0f, 180.0f}) {
        for (float zoom : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, zoom " + std::to_string(zoom));
            axial.renderer().setRotationMatrix(vmath::Matrix4<float>::createRotationAroundAxis(0.0f, 0.0f, degrees));
            axial.renderer().setScaleMatrix(vmath::Matrix4<float>::createScale(zoom, zoom, zoom));
            axial.draw();
            const std::array<int, 2> pointer = axial.widgetOf(0.5f, 0.25f);
            axial.renderer().setMousePosition(pointer[0], pointer[1]);
            // Giving the same point twice makes the pointer's previous and current positions
            // equal, so the view sees a pointer at rest and not a drag from the last round's
            // place.
            axial.renderer().setMousePosition(pointer[0], pointer[1]);
            const std::vector<unsigned char> frame = axial.draw();
            // The zoom divides the view position: the pointer at (0.5, 0.25) gives (0.5, -0.25) at
            // zoom 1 and (0.25, -0.125) at zoom 2. The angle does not enter, and 0.01 is little
            // more than one pixel.
            EXPECT_NEAR(zorvControl::m_position_mouse3D.x, 0.5f / zoom, 0.01f);
            EXPECT_NEAR(zorvControl::m_position_mouse3D.y, -0.25f / zoom, 0.01f);
            if (zoom == 1.0f) {
                EXPECT_TRUE(isColour(axial.pixel(frame, pointer[0], pointer[1] - 7), 255, 0, 0)) << "the bar above";
                EXPECT_FALSE(isColour(axial.pixel(frame, pointer[0], pointer[1]), 255, 0, 0)) << "the gap";
            }
        }
    }
    zorvControl::last_focus_cursor3D = -1;
}

// A drag straight away from the plane point gives a cosine that rounding
// can push past 1: the normal the other views read stays defined.
TEST_F(RegistrationSliceTest, APlaneRotationAlongTheLineThroughThePlanePointKeepsTheNormalDefined)
{
    RegistrationSlice axial(zorvSliceGeometry::kAxial, *reference, *floating);
    axial.draw();
    // A plane rotation needs the plane shown, the rotation mode on, the mouse moving and this view
    // in focus. With the plane point at the origin, the turn is about the middle of the view.
    zorvControl::m_stateClipPlane = true;
    zorvControl::m_stateMPRrotation = true;
    zorvControl::mouseInMove = true;
    zorvControl::last_focus_cursor3D = zorvSliceGeometry::kAxial + 1;
    zorvControl::p_mean = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
    const vmath::Vector3<float> before = zorvControl::direction;
    // Both ends lie on one line through the centre, the second further out, so the angle between
    // them is close to zero. In the last steps v passes 1 and the pointer leaves the widget, which
    // is harmless here because no pixel is read.
    for (int step = 1; step < 30; ++step) {
        const std::array<int, 2> from = axial.widgetOf(0.013f * step, 0.0371f * step);
        const std::array<int, 2> to = axial.widgetOf(0.013f * (step + 7), 0.0371f * (step + 7));
        axial.renderer().setMousePosition(from[0], from[1]);
        axial.renderer().setMousePosition(to[0], to[1]);
        axial.draw();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::isfinite(zorvControl::direction[i])) << "step " << step;
        }
    }
    // A rotation may turn the normal a little, since the pointer is cut to whole pixels, but must
    // not change its length.
    EXPECT_NEAR(zorvControl::direction.length(), before.length(), 1e-3f);
    // Starts away from zero, so the zero expected below must have been written by the call.
    float angle = 1.0f;
    EXPECT_TRUE(zorvSliceGeometry::sweptAngle(0.1f, 0.3f, 0.2f, 0.6f, &angle));
    EXPECT_FLOAT_EQ(angle, 0.0f) << "parallel";
    EXPECT_TRUE(zorvSliceGeometry::sweptAngle(0.1f, 0.3f, -0.2f, -0.6f, &angle));
    EXPECT_NEAR(std::fabs(angle), static_cast<float>(M_PI), 1e-6f) << "opposite";
    // A start on the plane point has no direction, so there is no angle to report and the call
    // returns false.
    EXPECT_FALSE(zorvSliceGeometry::sweptAngle(0.0f, 0.0f, 0.2f, 0.6f, &angle)) << "from the plane point";
}

// A drag a quarter turn around the plane point turns the plane's trace a
// quarter turn the same way, in every view and order.
TEST_F(RegistrationSliceTest, APlaneTurnsWithThePointerAroundThePlanePoint)
{
    // One over the square root of two, which makes the start normal (0, -half, half) of unit
    // length.
    const float half = 0.70710677f;
    for (int axis : {zorvSliceGeometry::kAxial, zorvSliceGeometry::kSagittal, zorvSliceGeometry::kCoronal}) {
        for (bool neurological : {false, true}) {
            for (int sense : {1, -1}) {
                SCOPED_TRACE(std::string(sliceAxisName(axis)) + (neurological ? " neurological" : " radiological") +
                             (sense > 0 ? " counter-clockwise" : " clockwise"));
                RegistrationSlice view(axis, *reference, *floating);
                view.renderer().setVoxelOrder(neurological ? 1 : 0);
                view.draw();
                zorvControl::m_stateClipPlane = true;
                zorvControl::m_stateMPRrotation = true;
                zorvControl::mouseInMove = true;
                zorvControl::last_focus_cursor3D = axis + 1;
                zorvControl::p_mean = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
                zorvControl::direction = vmath::Vector3<float>(0.0f, -half, half);
                // The start normal as the view draws it: front and up.
                std::array<float, 2> before = {0.0f, half};
                if (axis == zorvSliceGeometry::kSagittal) {
                    before[0] = neurological ? half : -half;
                }
                const std::array<int, 2> from = view.widgetOf(0.5f, 0.0f);
                const std::array<int, 2> to = view.widgetOf(0.0f, sense * 0.5f);
                view.renderer().setMousePosition(from[0], from[1]);
                view.renderer().setMousePosition(to[0], to[1]);
                const std::vector<unsigned char> frame = view.draw();
                // A quarter turn takes (a, b) to (-b, a), and the sense flips it.
                // Counter-clockwise, an axial normal of (0, 0.707) becomes (-0.707, 0), so the
                // tick is looked for at (-0.07, 0), about 8 pixels left of the centre.
                const std::array<float, 2> after = {-sense * before[1], sense * before[0]};
                const float length = std::hypot(after[0], after[1]);
                const std::array<int, 2> tick = view.widgetOf(0.07f * after[0] / length, 0.07f * after[1] / length);
                const std::array<int, 2> away = view.widgetOf(-0.07f * after[0] / length, -0.07f * after[1] / length);
                float colour[4];
                zorvSliceGeometry::traceColour(axis, colour);
                const auto isTrace = [&](const std::array<int, 2>& at) {
                    return isColour(view.pixel(frame, at[0], at[1]), static_cast<int>(colour[0] * 255),
                                    static_cast<int>(colour[1] * 255), static_cast<int>(colour[2] * 255));
                };
                EXPECT_TRUE(isTrace(tick)) << "the tick along the turned normal";
                // The trace is a line through the centre and looks the same after a half turn; the
                // tick lies on one side of it, so the bare opposite side tells the right sense
                // from the reverse.
                EXPECT_FALSE(isTrace(away));
                // Cleared before the next round, whose first draw must show a view with no drag
                // under way.
                zorvControl::m_stateClipPlane = false;
                zorvControl::m_stateMPRrotation = false;
                zorvControl::mouseInMove = false;
                zorvControl::last_focus_cursor3D = -1;
            }
        }
    }
}

// The master writes the plane point under the pointer; a slave moves to the
// slice through it and draws the trace through the same place.
TEST_F(RegistrationSliceTest, APlaneMovedInOneViewIsFollowedByTheOthers)
{
    RegistrationSlice sagittal(zorvSliceGeometry::kSagittal, *reference, *floating);
    RegistrationSlice axial(zorvSliceGeometry::kAxial, *reference, *floating);
    sagittal.draw();
    axial.draw();
    zorvControl::m_stateClipPlane = true;
    zorvControl::m_stateMPRtranslation = true;
    zorvControl::last_focus_cursor3D = zorvSliceGeometry::kAxial + 1;
    // Axial view: u = model x; column x = 1 of 6.
    const float u = -1.0f + 3.0f / 6.0f;
    const std::array<int, 2> from = axial.widgetOf(0.5f, 0.5f);
    const std::array<int, 2> to = axial.widgetOf(u, 0.1f);
    axial.renderer().setMousePosition(from[0], from[1]);
    axial.renderer().setMousePosition(to[0], to[1]);
    axial.draw();
    // The plane point takes the place where the drag ends, (-0.5, 0.1) in the view and so (-0.5,
    // -0.1) in the model, not its old place plus the distance dragged. The tolerance is a little
    // over two pixels.
    EXPECT_NEAR(zorvControl::p_mean.x, u, 0.02f);
    EXPECT_NEAR(zorvControl::p_mean.y, -0.1f, 0.02f);
    // The sagittal view picks up the moved point during its own draw; column 1 is its slice 1 + 1
    // = 2.
    sagittal.draw();
    EXPECT_EQ(sagittal.renderer().getSliced(), 2);
}

} // namespace
