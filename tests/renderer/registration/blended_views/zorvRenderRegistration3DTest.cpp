// The registration 3D renderer drawn offscreen from small volumes built in
// code, with a co-registration taken as loaded (the engine is tested on its
// own and through the main window).
#include "zorvRenderRegistration3D.h"
#include "ControlStateGuard.h"
#include "GLStateRecord.h"
#include "GLTestHarness.h"
#include "Render3DTestVolumes.h"
#include "zorvControl.h"
#include "zorvCoregistrationFile.h"
#include "zorvRender3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using zorvtest::pixelAt;
using zorvtest::SyntheticVolume;
using zorvtest::TransferFunction;
using Colour = std::array<int, 4>;

constexpr int kView = 130;
constexpr int kCentre = 65;

float cube(float x, float y, float z)
{
    const auto inside = [](float t) { return t > 0.25f && t < 0.75f; };
    return inside(x) && inside(y) && inside(z) ? 0.8f : 0.0f;
}

// Transparent below half density, one opaque colour above.
TransferFunction opaqueAbove(float r, float g, float b)
{
    return TransferFunction::bands({{0, 0, 0, 0}, {r, g, b, 1}});
}

class RenderRegistration3DTest : public zorvtest::GLTest {
protected:
    void SetUp() override
    {
        zorvtest::GLTest::SetUp();
        zorvControl::m_state_load_reg_parameters = true;
        zorvControl::m_registration_matrix = vmath::Matrix4<float>();
    }
    void TearDown() override
    {
        zorvControl::m_state_load_reg_parameters = false;
        zorvtest::GLTest::TearDown();
    }

    // The pair with a red reference and a green floating transfer function,
    // registered as loaded (the identity unless set before).
    std::unique_ptr<zorvRenderRegistration3D> pairRenderer()
    {
        reference.recordTexture();
        floating.recordTexture();
        referenceTF.record(reference.id());
        floatingTF.record(floating.id());
        auto renderer = std::make_unique<zorvRenderRegistration3D>();
        renderer->setType(ZORV_RENDERER_REGISTRATION_3D_GL_330_CORE);
        renderer->setAcquisition(reference.record(), floating.record());
        renderer->initialize();
        return renderer;
    }

    std::vector<unsigned char> frame(zorvRenderRegistration3D& renderer, int width = kView, int height = kView)
    {
        zorvtest::OffscreenTarget target(width, height);
        EXPECT_TRUE(target.complete());
        renderer.resize(width, height);
        target.bind();
        EXPECT_TRUE(zorvtest::keepsGLState([&] { renderer.render(); }));
        glFinish();
        return target.readRGBA();
    }

    // With a red reference and a green floating cube, the centre takes the
    // reference's colour with weight 1, the floating volume's with weight 0
    // and the mean of both with 0.5; the `grey` pixels show the background
    // whatever the weight.
    void expectBlends(zorvRenderRegistration3D& renderer, std::initializer_list<std::array<int, 2>> grey)
    {
        const struct {
            float factor;
            Colour colour;
        } cases[] = {{1.0f, {255, 0, 0, 255}}, {0.0f, {0, 255, 0, 255}}, {0.5f, {128, 128, 0, 255}}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.factor);
            renderer.setBlendingFactor(c.factor);
            const std::vector<unsigned char> image = frame(renderer);
            const Colour centre = pixelAt(image, kView, kCentre, kCentre);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(centre[k], c.colour[k], 3) << "channel " << k;
            }
            for (const std::array<int, 2>& at : grey) {
                const Colour background = pixelAt(image, kView, at[0], at[1]);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(background[k], 128, 2) << "channel " << k << " at " << at[0] << "," << at[1];
                }
            }
        }
    }

    zorvtest::ControlStateGuard guard;
    SyntheticVolume reference{16, 16, 16, cube};
    SyntheticVolume floating{16, 16, 16, cube};
    TransferFunction referenceTF = opaqueAbove(1, 0, 0);
    TransferFunction floatingTF = opaqueAbove(0, 1, 0);
};

TEST_F(RenderRegistration3DTest, TheBlendingFactorWeighsTheReferenceColour)
{
    auto renderer = pairRenderer();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    // Outside the cube every ray meets only transparent samples, and outside
    // the box the rays miss it: both grey.
    expectBlends(*renderer, {{kCentre, kCentre + 38}, {2, 2}});
}

// In 32 voxels a side the reference cube leaves the outer bricks empty, so
// the rays pass over them before and behind it; the floating cube reaches
// into those bricks, where the reference's transparency still hides it.
TEST_F(RenderRegistration3DTest, RaysPassingOverEmptyBricksKeepTheBlend)
{
    reference = SyntheticVolume(32, 32, 32, [](float x, float y, float z) {
        const auto inside = [](float t) { return t > 0.3f && t < 0.7f; };
        return inside(x) && inside(y) && inside(z) ? 0.8f : 0.0f;
    });
    floating = SyntheticVolume(32, 32, 32, cube);
    auto renderer = pairRenderer();
    expectBlends(*renderer, {{kCentre, kCentre + 38}});
}

// Tables whose opacity lies at the bottom leave the rays almost transparent:
// the background shows through the volume instead of black.
TEST_F(RenderRegistration3DTest, ANearlyTransparentPairShowsTheBackground)
{
    reference = SyntheticVolume(16, 16, 16, [](float, float, float) { return 0.8f; });
    floating = SyntheticVolume(16, 16, 16, [](float, float, float) { return 0.8f; });
    referenceTF = TransferFunction(std::vector<TransferFunction::Entry>(256, {0, 0, 0, 2.0f / 255}));
    floatingTF = referenceTF;
    auto renderer = pairRenderer();
    const Colour centre = pixelAt(frame(*renderer), kView, kCentre, kCentre);
    // About 32 samples keep (1 - 2/255)^32 of the background's 128.
    EXPECT_GT(centre[0], 80);
    EXPECT_LE(centre[0], 128);
    EXPECT_EQ(centre[1], centre[0]);
    EXPECT_EQ(centre[2], centre[0]);
}

// The floating volume is sampled through the inverse matrix: shifting the
// floating cube by a quarter of the box and telling the renderer so puts the
// floating colour back on the reference cube.
TEST_F(RenderRegistration3DTest, TheFloatingVolumeIsSampledThroughTheInverseMatrix)
{
    floating = SyntheticVolume(16, 16, 16, [](float x, float y, float z) { return cube(x - 0.25f, y, z); });
    // Forward: floating voxel index to reference voxel index, 4 voxels down x.
    const double forward[4][4] = {{1, 0, 0, -4}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int k = 0; k < 16; ++k) {
        zorvControl::m_registration_matrix.data[k] = static_cast<float>(forward[k / 4][k % 4]);
    }
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(0.0f);
    const Colour centre = pixelAt(frame(*renderer), kView, kCentre, kCentre);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[0], 20);
}

TEST_F(RenderRegistration3DTest, ASingularLoadedMatrixIsRefusedAndLeavesTheStudyUnregistered)
{
    zorvControl::m_registration_matrix = vmath::Matrix4<float>() * 0.0f;
    zorvControl::m_coregister_ok = false;
    auto renderer = pairRenderer();
    EXPECT_FALSE(zorvControl::m_coregister_ok);
    EXPECT_FALSE(renderer->registrationError().empty());
    for (float value : zorvControl::m_new_inv_registrationMatrix3D.data) {
        EXPECT_TRUE(std::isfinite(value));
    }
}

// The matrix file's reader accepts what is adopted here: an oblique matrix,
// written with six significant digits, whose inverse taken in single
// precision ends its last row in 0.99999994, and a transposed one refused by
// both.
TEST_F(RenderRegistration3DTest, ALoadedMatrixIsAdoptedExactlyWhenTheFileReaderAcceptsIt)
{
    const struct {
        const char* what;
        float stored[16];
        bool adopted;
    } cases[] = {
        {"oblique",
         {0.498097f, -0.043412f, 0.0113942f, 4.0f, 0.0435779f, 0.496202f, -0.130236f, -3.0f, 0.0f, 0.0435779f, 1.49429f,
          2.0f, 0.0f, 0.0f, 0.0f, 1.0f},
         true},
        {"transposed", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zorvCoregistrationFile::Contents written{};
        std::copy(c.stored, c.stored + 16, written.matrix.begin());
        zorvCoregistrationFile::Contents read{};
        const auto status = zorvCoregistrationFile::parse(zorvCoregistrationFile::format(written), {1, 1}, &read);
        EXPECT_EQ(status == zorvCoregistrationFile::Status::Ok, c.adopted);

        zorvControl::m_coregister_ok = false;
        std::copy(c.stored, c.stored + 16, &zorvControl::m_registration_matrix.data[0]);
        auto renderer = pairRenderer();
        EXPECT_EQ(zorvControl::m_coregister_ok, c.adopted);
        EXPECT_EQ(renderer->registrationError().empty(), c.adopted) << renderer->registrationError();
    }
}

// Thresholds come from a matrix file with a loaded co-registration; one
// beyond the equalisation table takes its last entry, one below it the first.
TEST_F(RenderRegistration3DTest, LoadedThresholdsOutsideTheTableAreBroughtIntoIt)
{
    const struct {
        int threshold;
        float noise;
    } cases[] = {{1000000, 65534.0f / 65535.0f}, {-5, 0.0f}, {6553, 6553.0f / 65535.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        zorvControl::threshold_noise_ref = c.threshold;
        zorvControl::threshold_noise_float = c.threshold;
        auto renderer = pairRenderer();
        EXPECT_FLOAT_EQ(renderer->getReferenceNoise(), c.noise);
        EXPECT_EQ(zorvControl::threshold_noise_ref, c.threshold);
    }
}

// The depth maps are read back as floats: quantised to 8 bits every depth
// would be a multiple of 1/255, about a voxel of a 256-voxel axis.
TEST_F(RenderRegistration3DTest, DepthMapsKeepTheirPrecision)
{
    SyntheticVolume slope(64, 64, 64, [](float x, float, float z) { return z > 0.2f + 0.5f * x ? 0.9f : 0.0f; });
    slope.recordTexture();
    auto renderer = pairRenderer();
    const std::vector<float> depth = renderer->depthMap(*slope.record(), 0, 0.5f);
    ASSERT_EQ(depth.size(), 64u * 64u);
    int between = 0;
    for (float d : depth) {
        const float steps = d * 255.0f;
        between += std::fabs(steps - std::round(steps)) > 0.05f;
    }
    EXPECT_GT(between, 64);
    // Along z from the first slice, with the columns mirrored: the column
    // whose x is 0 lies at the right of the map and sees the surface at 0.2.
    EXPECT_NEAR(depth[32 * 64 + 63], 0.2f, 0.03f);
    EXPECT_NEAR(depth[32 * 64 + 0], 0.7f, 0.03f);
}

// The progress dialog processes events during the registration: a 3D
// renderer, of either kind, may be asked for a frame before it was set up.
TEST_F(RenderRegistration3DTest, AFrameBeforeTheInitialisationDrawsNothing)
{
    zorvRenderRegistration3D registration;
    registration.setAcquisition(reference.record(), floating.record());
    zorvRender3D study;
    study.setAcquisition(reference.record());
    for (zorvAbstractRender* renderer : std::initializer_list<zorvAbstractRender*>{&registration, &study}) {
        zorvtest::OffscreenTarget target(kView, kView);
        target.bind();
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->render();
        glFinish();
        EXPECT_EQ(pixelAt(target.readRGBA(), kView, kCentre, kCentre), (Colour{0, 0, 255, 255}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

bool reddish(const Colour& c)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

bool grey(const Colour& c)
{
    return std::abs(c[0] - 128) <= 3 && std::abs(c[1] - 128) <= 3 && std::abs(c[2] - 128) <= 3;
}

// The square of [-1.3, 1.3] fills the largest centred square of the view:
// the cube (half a box wide) spans 0.5 / 1.3 of that square's half side on
// both axes, in a wide view and in a tall one alike.
TEST_F(RenderRegistration3DTest, TheImageFillsTheCentredSquareOfAWideOrATallView)
{
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    for (const auto& size : {std::array<int, 2>{200, 100}, std::array<int, 2>{100, 200}}) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        const std::vector<unsigned char> image = frame(*renderer, size[0], size[1]);
        const int cx = size[0] / 2;
        const int cy = size[1] / 2;
        // About 19 pixels from the centre on both axes.
        for (const auto& offset : {std::array<int, 2>{14, 0}, std::array<int, 2>{-14, 0}, std::array<int, 2>{0, 14},
                                   std::array<int, 2>{0, -14}}) {
            EXPECT_TRUE(reddish(pixelAt(image, size[0], cx + offset[0], cy + offset[1])))
                << offset[0] << ", " << offset[1];
            EXPECT_TRUE(grey(pixelAt(image, size[0], cx + 2 * offset[0], cy + 2 * offset[1])))
                << 2 * offset[0] << ", " << 2 * offset[1];
        }
        // Outside the square, the background.
        EXPECT_TRUE(grey(pixelAt(image, size[0], 2, 2)));
    }
}

// setFBOSize(i) renders at 2^(i - 3) of the view; whatever the scale the
// image is the same picture, shown in the centred square.
TEST_F(RenderRegistration3DTest, TheFrameBufferSizeScalesTheRayCastingNotThePicture)
{
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    renderer->resize(500, 400);
    const struct {
        int index;
        int width;
        int height;
    } cases[] = {{3, 500, 400}, {2, 250, 200}, {0, 62, 50}, {4, 1000, 800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        renderer->setFBOSize(c.index);
        EXPECT_EQ(renderer->scaledWidth(), c.width);
        EXPECT_EQ(renderer->scaledHeight(), c.height);
        const std::vector<unsigned char> image = frame(*renderer, 500, 400);
        EXPECT_EQ(renderer->scaledWidth(), c.width) << "kept over a resize";
        EXPECT_TRUE(reddish(pixelAt(image, 500, 250, 200)));
        EXPECT_TRUE(reddish(pixelAt(image, 500, 250 - 60, 200 + 60)));
        EXPECT_TRUE(grey(pixelAt(image, 500, 250 - 100, 200 + 100)));
    }
}

// A drag's frame is ray-cast coarser, into the corner of the image, and
// enlarged over the same square; the black the image is cleared to beyond
// that corner does not bleed into the square's far edges. The still frame
// after it is the still frame before, exactly.
TEST_F(RenderRegistration3DTest, ACoarseFrameShowsThePairInPlaceAndTheStillFrameStaysExact)
{
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    const std::vector<unsigned char> still = frame(*renderer, 500, 400);
    renderer->setReducedScale(0.25f);
    const std::vector<unsigned char> coarse = frame(*renderer, 500, 400);
    EXPECT_EQ(renderer->drawnWidth(), 125);
    EXPECT_EQ(renderer->drawnHeight(), 100);
    EXPECT_TRUE(reddish(pixelAt(coarse, 500, 250, 200)));
    EXPECT_TRUE(reddish(pixelAt(coarse, 500, 250 - 60, 200 + 60)));
    EXPECT_TRUE(grey(pixelAt(coarse, 500, 250 - 100, 200 + 100)));
    for (const auto& [column, row] : {std::pair{449, 200}, {250, 399}, {449, 399}}) {
        EXPECT_TRUE(grey(pixelAt(coarse, 500, column, row))) << "the square's far edge at " << column << ", " << row;
    }
    renderer->setReducedScale(1.0f);
    EXPECT_EQ(frame(*renderer, 500, 400), still);
}

// With the cursor on, a red cross of six arms, from 0.05 to 0.1 either side
// of the shared cursor, lies over the picture; its centre stays free.
TEST_F(RenderRegistration3DTest, TheCursorIsACrossWithAnOpenCentre)
{
    auto renderer = pairRenderer();
    // At model (0.61, 0.61), outside the cube: the pixel (95, 95).
    zorvControl::m_position_mouse3D = vmath::Vector3<float>(0.61f, 0.61f, 0.0f);
    const auto redNear = [](const std::vector<unsigned char>& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (reddish(pixelAt(image, kView, x + dx, y + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    zorvControl::m_state_cursor = false;
    const std::vector<unsigned char> without = frame(*renderer);
    zorvControl::m_state_cursor = true;
    const std::vector<unsigned char> with = frame(*renderer);
    for (const auto& arm : {std::array<int, 2>{99, 95}, std::array<int, 2>{91, 95}, std::array<int, 2>{95, 99},
                            std::array<int, 2>{95, 91}}) {
        EXPECT_FALSE(redNear(without, arm[0], arm[1])) << arm[0] << ", " << arm[1];
        EXPECT_TRUE(redNear(with, arm[0], arm[1])) << arm[0] << ", " << arm[1];
    }
    EXPECT_TRUE(grey(pixelAt(with, kView, 95, 95))) << "the gap at the cursor";
}

// With the cursor on and the slices synchronised with the clip box, the box
// is cut at the cursor along the focused slice view's axis; turned off, the
// box opens again.
TEST_F(RenderRegistration3DTest, TheCursorCutsTheBoxAlongTheFocusedSlicesAxis)
{
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    zorvControl::m_synchronize2D3DClip = true;
    zorvControl::m_state_cursor = true;
    zorvControl::m_position_mouse3D = vmath::Vector3<float>(0.25f, -0.5f, 0.4f);
    const struct {
        int focus;
        std::array<float, 6> box;
    } cases[] = {
        {1, {-1, 1, -1, 1, 0.4f, -1}},
        {2, {-1, 0.25f, -1, 1, 1, -1}},
        {3, {-1, 1, -0.5f, 1, 1, -1}},
        {0, {-1, 1, -0.5f, 1, 1, -1}}, // the 3D view focused: the box stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        zorvControl::m_lastFocus = c.focus;
        frame(*renderer);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(renderer->getClippingValues()[static_cast<size_t>(i)], c.box[static_cast<size_t>(i)])
                << "value " << i;
        }
    }
    // Cut at x = 0 in the sagittal view: the cube's right half is gone.
    zorvControl::m_lastFocus = 2;
    zorvControl::m_position_mouse3D = vmath::Vector3<float>(0.0f, 0.0f, 0.0f);
    const std::vector<unsigned char> cut = frame(*renderer);
    EXPECT_TRUE(reddish(pixelAt(cut, kView, kCentre - 10, kCentre)));
    EXPECT_TRUE(grey(pixelAt(cut, kView, kCentre + 10, kCentre)));

    zorvControl::m_state_cursor = false;
    frame(*renderer);
    EXPECT_EQ(renderer->getClippingValues(), (std::array<float, 6>{-1, 1, -1, 1, 1, -1}));
}

// Each view remembers whether it cut its own box: a view that never
// followed the cursor keeps the box it was given when the cursor goes off,
// and the one that did opens its box again.
TEST_F(RenderRegistration3DTest, EachViewOpensOnlyTheBoxItCutAtTheCursor)
{
    auto cutting = pairRenderer();
    auto other = pairRenderer();
    zorvControl::m_synchronize2D3DClip = true;
    zorvControl::m_state_cursor = true;
    zorvControl::m_lastFocus = 2;
    zorvControl::m_position_mouse3D = vmath::Vector3<float>(0.25f, 0.0f, 0.0f);
    frame(*cutting);
    EXPECT_FLOAT_EQ(cutting->getClippingValues()[1], 0.25f);

    zorvControl::m_state_cursor = false;
    const std::array<float, 6> given = {-0.5f, 0.5f, -1, 1, 1, -1};
    other->setClippingValues(given[0], given[1], given[2], given[3], given[4], given[5]);
    frame(*other);
    EXPECT_EQ(other->getClippingValues(), given);
    frame(*cutting);
    EXPECT_EQ(cutting->getClippingValues(), (std::array<float, 6>{-1, 1, -1, 1, 1, -1}));
}

// In reslicing-plane mode the view looks along the plane's normal and every
// ray shows the section on the plane: the cube where the plane cuts it, the
// box's blue elsewhere. The volumes are opaque everywhere.
TEST_F(RenderRegistration3DTest, ThePlaneModeShowsTheSectionOnThePlane)
{
    referenceTF = TransferFunction::bands({{0, 0, 1, 1}, {1, 0, 0, 1}});
    floatingTF = TransferFunction::bands({{0, 0, 1, 1}, {1, 0, 0, 1}});
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    const auto blue = [](const Colour& c) { return c[2] > 200 && c[0] < 60 && c[1] < 60; };
    zorvControl::m_stateClipPlane = false;
    EXPECT_TRUE(blue(pixelAt(frame(*renderer), kView, kCentre, kCentre))) << "the box's front without the plane";
    const struct {
        vmath::Vector3<float> normal;
        vmath::Vector3<float> point;
        bool throughTheCube;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}, true},
        {{0, 0, 1}, {0, 0, 0.8f}, false},
        {{1, 0, 0}, {0, 0, 0}, true},
        {{1, 0, 0}, {-0.8f, 0, 0}, false},
    };
    zorvControl::m_stateClipPlane = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.normal.x) + " " + std::to_string(c.point.x) + " " + std::to_string(c.point.z));
        zorvControl::direction = c.normal;
        zorvControl::p_mean = c.point;
        const std::vector<unsigned char> image = frame(*renderer);
        const Colour centre = pixelAt(image, kView, kCentre, kCentre);
        EXPECT_EQ(reddish(centre), c.throughTheCube);
        EXPECT_EQ(blue(centre), !c.throughTheCube);
        EXPECT_TRUE(grey(pixelAt(image, kView, 2, 2))) << "rays that miss the box";
    }
}

// The crop: inside the painted region a ray passes the first surface,
// skips the slab down to the chosen layer and shows the volume just behind
// it. Here air lies in front, a blue layer of tissue above the middle of
// the box and red below it; the chosen layer lies in the middle.
TEST_F(RenderRegistration3DTest, TheCropShowsTheVolumeJustBehindTheChosenLayer)
{
    const auto layered = [](float, float, float z) { return z > 0.75f ? 0.0f : (z > 0.5f ? 0.5f : 0.9f); };
    reference = SyntheticVolume(16, 16, 16, layered);
    floating = SyntheticVolume(16, 16, 16, layered);
    referenceTF = TransferFunction::bands({{0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}});
    floatingTF = referenceTF;
    auto renderer = pairRenderer();
    renderer->setBlendingFactor(1.0f);
    const auto blue = [](const Colour& c) { return c[2] > 200 && c[0] < 60 && c[1] < 60; };
    const auto square = [](float z) {
        const float h = 0.2f;
        return std::vector<float>{-h, -h, z, h, -h, z, h, h, z, -h, -h, z, h, h, z, -h, h, z};
    };
    zorvControl::mesh_displaced[0] = square(0.8f);
    zorvControl::mesh_displaced[1] = square(0.0f);
    zorvControl::slider_crop = 1;

    zorvControl::m_status_crop = false;
    EXPECT_TRUE(blue(pixelAt(frame(*renderer), kView, kCentre, kCentre))) << "without the crop";
    zorvControl::m_status_crop = true;
    const std::vector<unsigned char> cropped = frame(*renderer);
    EXPECT_TRUE(reddish(pixelAt(cropped, kView, kCentre, kCentre)));
    EXPECT_TRUE(blue(pixelAt(cropped, kView, kCentre + 20, kCentre))) << "outside the painted region";

    zorvControl::m_status_crop = false;
    zorvControl::slider_crop = 0;
    zorvControl::mesh_displaced[0].clear();
    zorvControl::mesh_displaced[1].clear();
}

TEST(RenderRegistration3DGeometry, EqualClipBoundsKeepASlabAndThePublishedRangeIsInTextureSpace)
{
    zorvtest::ControlStateGuard guard;
    zorvRenderRegistration3D renderer;
    renderer.setClippingValues(0.3f, 0.3f, -1.0f, 1.0f, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(zorvControl::m_clipping_min.x, 0.65f);
    EXPECT_FLOAT_EQ(zorvControl::m_clipping_max.x, 0.65f);
    EXPECT_FLOAT_EQ(renderer.getClippingValues()[0], 0.29f);
    EXPECT_FLOAT_EQ(renderer.getClippingValues()[1], 0.3f);
}

TEST(RenderRegistration3DGeometry, TheWallBetweenTwoLoopsAndEmptyLoops)
{
    const std::vector<float> first(100 * 3, 1.0f);
    const std::vector<float> layer(98 * 3, 2.0f);
    EXPECT_EQ(zorvRenderRegistration3D::boundaryWall(first, layer).size(), (6u * 97 + 6) * 3);
    EXPECT_TRUE(zorvRenderRegistration3D::boundaryWall({}, layer).empty());
    EXPECT_TRUE(zorvRenderRegistration3D::boundaryWall(first, {}).empty());
    EXPECT_EQ(zorvRenderRegistration3D::boundaryWall({0, 0, 0}, {1, 1, 1}).size(), 6u * 3);
}

// The reslicing-plane view turns every normal towards the viewer, those in
// the xy plane included, with a rotation: no NaN reaches the shaders.
TEST(RenderRegistration3DGeometry, ThePlaneViewIsARotationForNormalsWithoutZ)
{
    const vmath::Vector3<float> normals[] = {{1, 0, 0},        {-1, 0, 0},       {0, 1, 0}, {0, -1, 0}, {1, 1, 0},
                                             {-0.6f, 0.8f, 0}, {0.3f, -0.2f, 0}, {0, 0, 1}, {1, 2, 3}};
    for (const auto& n : normals) {
        SCOPED_TRACE(n.toString());
        vmath::Matrix4<float> view;
        ASSERT_TRUE(zorvRenderRegistration3D::planeView(n, vmath::Matrix4<float>(), &view));
        for (float value : view.data) {
            ASSERT_TRUE(std::isfinite(value));
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                float dot = 0.0f;
                for (int r = 0; r < 3; ++r) {
                    dot += view.at(a, r) * view.at(b, r);
                }
                EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-4f) << "columns " << a << ", " << b;
            }
        }
        vmath::Vector3<float> unit = n;
        unit.normalize();
        EXPECT_NEAR((view * unit).z, 1.0f, 1e-4f);
    }
    vmath::Matrix4<float> untouched;
    EXPECT_FALSE(zorvRenderRegistration3D::planeView({0, 0, 0}, vmath::Matrix4<float>(), &untouched));
}

} // namespace
