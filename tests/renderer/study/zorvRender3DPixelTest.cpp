// Pixel tests of the 3D renderer: synthetic volumes rendered offscreen under
// the GL harness and read back. A 130 x 130 view shows the projected square
// [-1.3, 1.3], so one model unit is 50 pixels and the model origin lies at
// pixel (65, 65).
#include "ControlStateGuard.h"
#include "GLStateRecord.h"
#include "GLTestHarness.h"
#include "Render3DTestVolumes.h"
#include "zorvControl.h"
#include "zorvRender3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using zorvtest::bandDensity;
using zorvtest::ControlStateGuard;
using zorvtest::pixelAt;
using zorvtest::SyntheticVolume;
using zorvtest::TransferFunction;
using Matrix = vmath::Matrix4<float>;
using Vector3 = vmath::Vector3<float>;
using Colour = std::array<int, 4>;

constexpr int kView = 130;
constexpr int kCentre = 65;
constexpr float kPixelsPerUnit = 50.0f;

// Colours of the bands of the upper half of the density range; below 0.5
// everything is transparent, so the half density that the texture border
// gives at the volume's faces stays invisible.
const std::vector<TransferFunction::Entry> kColours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                                                       {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
enum Band { Red, Green, Blue, Yellow, Cyan, Magenta, White };

float colourDensity(Band band)
{
    return 0.5f + 0.5f * bandDensity(band, static_cast<int>(kColours.size()));
}

TransferFunction colourBands()
{
    std::vector<TransferFunction::Entry> bands(kColours.size(), {0, 0, 0, 0});
    bands.insert(bands.end(), kColours.begin(), kColours.end());
    return TransferFunction::bands(bands);
}

const Colour kGrey = {128, 128, 128, 255};

Colour expected(Band band)
{
    const auto& c = kColours[band];
    return {static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255), 255};
}

std::string describe(const Colour& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

::testing::AssertionResult near(const Colour& actual, const Colour& wanted, int tolerance = 3)
{
    for (int k = 0; k < 3; ++k) {
        if (std::abs(actual[k] - wanted[k]) > tolerance) {
            return ::testing::AssertionFailure() << "pixel " << describe(actual) << ", expected " << describe(wanted);
        }
    }
    return ::testing::AssertionSuccess();
}

bool isCursorRed(const Colour& c)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

// The rotation whose rows are the given vectors.
Matrix rotationRows(const Vector3& r0, const Vector3& r1, const Vector3& r2)
{
    const vmath::Vector4<float> columns[4] = {{r0, 0}, {r1, 0}, {r2, 0}, {0, 0, 0, 1}};
    return Matrix(columns).transpose();
}

class Render3DPixelTest : public zorvtest::GLTest {
protected:
    // A renderer of `volume`, whose texture and the colour bands are
    // recorded for it first.
    std::unique_ptr<zorvRender3D> rendererFor(SyntheticVolume& volume, TransferFunction tf = colourBands())
    {
        volume.recordTexture();
        m_tf = std::make_unique<TransferFunction>(std::move(tf));
        m_tf->record(volume.id());
        auto renderer = std::make_unique<zorvRender3D>();
        renderer->setAcquisition(volume.record());
        renderer->initialize();
        return renderer;
    }

    std::vector<unsigned char> frame(zorvRender3D& renderer, int width = kView, int height = kView)
    {
        zorvtest::OffscreenTarget target(width, height);
        EXPECT_TRUE(target.complete());
        renderer.resize(width, height);
        target.bind();
        EXPECT_TRUE(zorvtest::keepsGLState([&] { renderer.render(); }));
        glFinish();
        m_width = width;
        return target.readRGBA();
    }

    // The pixel showing model point (x, y) in a kView x kView frame.
    Colour at(const std::vector<unsigned char>& image, float x, float y) const
    {
        return pixelAt(image, m_width, static_cast<int>(std::lround(kCentre + x * kPixelsPerUnit - 0.5f)),
                       static_cast<int>(std::lround(kCentre + y * kPixelsPerUnit - 0.5f)));
    }

    ControlStateGuard m_guard;
    std::unique_ptr<TransferFunction> m_tf;
    int m_width = kView;
};

float opaqueCube(float x, float y, float z)
{
    const auto inside = [](float t) { return t > 0.25f && t < 0.75f; };
    return inside(x) && inside(y) && inside(z) ? colourDensity(Red) : 0.0f;
}

TEST_F(Render3DPixelTest, OpaqueCubeAppearsWhereAndAsLargeAsTheProjectionSays)
{
    struct Case {
        int nx, ny, nz;
        vmath::Vector3<double> spacing;
        int width, height;
    };
    const Case cases[] = {
        {32, 32, 32, {1, 1, 1}, 130, 130},
        {32, 32, 32, {1, 1, 1}, 230, 130},   // wide view: the image sits in the centred square
        {32, 32, 32, {1, 1, 1}, 130, 190},   // tall view
        {32, 16, 32, {1, 1, 1}, 130, 130},   // half as many rows: half as high
        {32, 32, 16, {1, 0.5, 2}, 130, 130}, // spacing counts: rows half as high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) + " in " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        SyntheticVolume volume(c.nx, c.ny, c.nz, opaqueCube, c.spacing);
        auto renderer = rendererFor(volume);
        const auto image = frame(*renderer, c.width, c.height);
        const vmath::Vector4<float> scale = renderer->getScaleFactors();
        const int side = std::min(c.width, c.height);
        const float pixelsPerUnit = side / 2.6f;
        const float originX = (c.width - side) / 2 + side / 2.0f;
        const float originY = (c.height - side) / 2 + side / 2.0f;
        // The cube's faces lie at +-0.5 in cube coordinates.
        const float halfX = 0.5f * scale.x * pixelsPerUnit;
        const float halfY = 0.5f * scale.y * pixelsPerUnit;
        const auto probe = [&](float dx, float dy) {
            return pixelAt(image, c.width, static_cast<int>(originX + dx), static_cast<int>(originY + dy));
        };
        EXPECT_TRUE(near(probe(0, 0), expected(Red)));
        for (float sx : {-1.0f, 1.0f}) {
            EXPECT_TRUE(near(probe(sx * (halfX - 3), 0), expected(Red)));
            EXPECT_TRUE(near(probe(sx * (halfX + 3), 0), kGrey));
        }
        for (float sy : {-1.0f, 1.0f}) {
            EXPECT_TRUE(near(probe(0, sy * (halfY - 3)), expected(Red)));
            EXPECT_TRUE(near(probe(0, sy * (halfY + 3)), kGrey));
        }
        EXPECT_TRUE(near(pixelAt(image, c.width, 1, 1), kGrey)) << "outside the box";
    }
}

TEST_F(Render3DPixelTest, EachClipBoundRemovesItsPart)
{
    const auto halves = [](int axis, Band low, Band high) {
        return [=](float x, float y, float z) {
            const float t[3] = {x, y, z};
            const Band band = t[axis] < 0.5f ? low : high;
            return band == White ? 0.0f : colourDensity(band);
        };
    };
    struct Case {
        const char* name;
        zorvtest::DensityField density;
        float box[6];
        float probeX, probeY;
        Colour whole, clipped;
    };
    // White stands for a transparent half here.
    const Case cases[] = {
        {"x left", halves(0, Green, Blue), {0, 1, -1, 1, 1, -1}, -0.5f, 0, expected(Green), kGrey},
        {"x left keeps the right",
         halves(0, Green, Blue),
         {0, 1, -1, 1, 1, -1},
         0.5f,
         0,
         expected(Blue),
         expected(Blue)},
        {"x right", halves(0, Green, Blue), {-1, 0, -1, 1, 1, -1}, 0.5f, 0, expected(Blue), kGrey},
        {"y bottom", halves(1, Green, Blue), {-1, 1, 0, 1, 1, -1}, 0, -0.5f, expected(Green), kGrey},
        {"y top", halves(1, Green, Blue), {-1, 1, -1, 0, 1, -1}, 0, 0.5f, expected(Blue), kGrey},
        {"z front", halves(2, Blue, Green), {-1, 1, -1, 1, -0.1f, -1}, 0, 0, expected(Green), expected(Blue)},
        // Red is the lowest colour, so the way from transparent to it passes
        // no other band.
        {"z back", halves(2, Red, White), {-1, 1, -1, 1, 1, 0}, 0, 0, expected(Red), kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticVolume volume(32, 32, 32, c.density);
        auto renderer = rendererFor(volume);
        EXPECT_TRUE(near(at(frame(*renderer), c.probeX, c.probeY), c.whole));
        renderer->setClippingValues(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        EXPECT_TRUE(near(at(frame(*renderer), c.probeX, c.probeY), c.clipped));
    }
}

// Thin coloured slabs on the six faces and a white mark on the front one,
// right of the centre.
float labelledFaces(float x, float y, float z)
{
    if (z > 0.85f && x > 0.6f && x < 0.8f && std::fabs(y - 0.5f) < 0.1f) {
        return colourDensity(White);
    }
    if (z > 0.85f) {
        return colourDensity(Cyan);
    }
    if (z < 0.15f) {
        return colourDensity(Magenta);
    }
    if (x > 0.85f) {
        return colourDensity(Red);
    }
    if (x < 0.15f) {
        return colourDensity(Green);
    }
    if (y > 0.85f) {
        return colourDensity(Blue);
    }
    if (y < 0.15f) {
        return colourDensity(Yellow);
    }
    return 0.0f;
}

TEST_F(Render3DPixelTest, QuarterTurnsBringTheExpectedFaceToTheFront)
{
    const Vector3 ex(1, 0, 0);
    const Vector3 ey(0, 1, 0);
    const Vector3 ez(0, 0, 1);
    struct Case {
        const char* name;
        Matrix rotation;
        Colour centre;
        float markX, markY;
    };
    const Case cases[] = {
        {"none", Matrix(), expected(Cyan), 0.4f, 0.0f},
        {"about y, +x to the front", rotationRows(-ez, ey, ex), expected(Red), 0.0f, 0.0f},
        {"about y, -x to the front", rotationRows(ez, ey, -ex), expected(Green), 0.0f, 0.0f},
        {"about x, +y to the front", rotationRows(ex, -ez, ey), expected(Blue), 0.0f, 0.0f},
        {"about x, -y to the front", rotationRows(ex, ez, -ey), expected(Yellow), 0.0f, 0.0f},
        {"about y by a half turn", rotationRows(-ex, ey, -ez), expected(Magenta), 0.0f, 0.0f},
        {"about z, +x up", rotationRows(-ey, ex, ez), expected(Cyan), 0.0f, 0.4f},
    };
    SyntheticVolume volume(40, 40, 40, labelledFaces);
    auto renderer = rendererFor(volume);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setRotationMatrix(c.rotation);
        const auto image = frame(*renderer);
        EXPECT_TRUE(near(at(image, 0.0f, -0.3f), c.centre));
        if (c.markX != 0.0f || c.markY != 0.0f) {
            EXPECT_TRUE(near(at(image, c.markX, c.markY), expected(White))) << "the mark on the front face";
        }
    }
}

float shellAndCore(float x, float y, float z)
{
    const float r = std::max({std::fabs(x - 0.5f), std::fabs(y - 0.5f), std::fabs(z - 0.5f)});
    if (r < 0.15f) {
        return 0.95f;
    }
    return r < 0.3f ? 0.6f : 0.0f;
}

TEST_F(Render3DPixelTest, NoiseThresholdHidesVoxelsBelowItEvenWhenSwitchedOff)
{
    // Below 0.5 transparent, green to 0.8, blue above.
    std::vector<TransferFunction::Entry> bands(10, {0, 0, 0, 0});
    bands.resize(16, {0, 1, 0, 1});
    bands.resize(20, {0, 0, 1, 1});
    SyntheticVolume volume(40, 40, 40, shellAndCore);
    auto renderer = rendererFor(volume, TransferFunction::bands(bands));
    const Colour green = {0, 255, 0, 255};
    const Colour blue = {0, 0, 255, 255};
    struct Case {
        int threshold;
        bool enabled;
        Colour centre, shellOnly;
    };
    const Case cases[] = {
        {0, false, green, green},
        {static_cast<int>(0.85 * 65535), true, blue, kGrey},
        {static_cast<int>(0.85 * 65535), false, blue, kGrey},
        // Beyond the volume's largest value: the table's last entry hides all.
        {70000, true, kGrey, kGrey},
        {-20, true, green, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + (c.enabled ? " on" : " off"));
        renderer->setNoiseThreshold(c.threshold);
        renderer->setEnabledThreshold(c.enabled);
        EXPECT_EQ(volume.record()->getThreshold(), c.threshold);
        const auto image = frame(*renderer);
        EXPECT_TRUE(near(at(image, 0, 0), c.centre));
        EXPECT_TRUE(near(at(image, 0.45f, 0), c.shellOnly));
    }
}

TEST_F(Render3DPixelTest, CompositesEachSampleWeightedByItsOwnOpacity)
{
    // One uniform volume sampled 100 times inside the clip box: with sample
    // colour c and opacity a, after k samples the ray keeps a transparency
    // T = (1 - a)^k, through which the grey background shows: the result is
    // c (1 - T) + 0.5 T once k samples brought the opacity to 0.99, or after
    // all 100 samples.
    const auto geometric = [](float colour, float alpha, int samples) {
        // The table holds bytes.
        const double c = std::lround(colour * 255.0) / 255.0;
        const double a = std::lround(alpha * 255.0) / 255.0;
        const double transparency = std::pow(1.0 - a, samples);
        return static_cast<int>(std::lround(255.0 * (c * (1.0 - transparency) + kGrey[0] / 255.0 * transparency)));
    };
    struct Case {
        TransferFunction::Entry entry;
        int samples;
    };
    const Case cases[] = {
        {{0.25f, 0.1f, 0.05f, 0.5f}, 7},       // stops after 7 samples: 1 - 0.5^7 >= 0.99
        {{0.5f, 0.4f, 0.2f, 0.01f}, 100},      // never opaque: every sample adds
        {{0.9f, 0.6f, 0.3f, 1.0f}, 1},         // one opaque sample
        {{0.0f, 0.0f, 0.0f, 2.0f / 255}, 100}, // opacity at the bottom: mostly background, not black
    };
    SyntheticVolume volume(32, 32, 32, [](float, float, float) { return 1.0f; });
    for (const Case& c : cases) {
        auto renderer = rendererFor(volume, TransferFunction(std::vector<TransferFunction::Entry>(256, c.entry)));
        renderer->setSteps(1);
        renderer->setClippingValues(-0.9f, 0.9f, -0.9f, 0.9f, 0.9f, -0.9f);
        const Colour wanted = {geometric(c.entry[0], c.entry[3], c.samples),
                               geometric(c.entry[1], c.entry[3], c.samples),
                               geometric(c.entry[2], c.entry[3], c.samples), 255};
        SCOPED_TRACE("expected " + describe(wanted));
        const auto image = frame(*renderer);
        EXPECT_TRUE(near(at(image, 0, 0), wanted, 2));
        EXPECT_EQ(at(image, 0, 0)[3], 255);
    }
}

TEST_F(Render3DPixelTest, LoweringTheOpacityKeepsTheTablesColour)
{
    // A constant grey of 51 stays 51 whatever opacity the table gives, as
    // long as the ray gathers enough of it: opacity is not a brightness.
    SyntheticVolume volume(32, 32, 32, [](float, float, float) { return 1.0f; });
    for (const float alpha : {1.0f, 0.5f, 0.2f}) {
        SCOPED_TRACE("opacity " + std::to_string(alpha));
        const float grey = 51.0f / 255.0f;
        auto renderer =
            rendererFor(volume, TransferFunction(std::vector<TransferFunction::Entry>(256, {grey, grey, grey, alpha})));
        renderer->setSteps(1);
        renderer->setClippingValues(-0.9f, 0.9f, -0.9f, 0.9f, 0.9f, -0.9f);
        EXPECT_TRUE(near(at(frame(*renderer), 0, 0), {51, 51, 51, 255}, 2));
    }
}

TEST_F(Render3DPixelTest, NearerSamplesDominate)
{
    // A thin half-transparent red layer before an opaque blue body: the red
    // seen first keeps its weight and the blue only gets the part of the
    // light that the red lets through.
    std::vector<TransferFunction::Entry> bands(2, {0, 0, 0, 0});
    bands.push_back({0, 0, 1, 1});
    bands.push_back({1, 0, 0, 0.3f});
    SyntheticVolume volume(32, 32, 32, [](float, float, float z) { return z > 0.9f ? 0.9f : 0.6f; });
    auto renderer = rendererFor(volume, TransferFunction::bands(bands));
    renderer->setSteps(1);
    renderer->setClippingValues(-0.9f, 0.9f, -0.9f, 0.9f, 0.9f, -0.9f);
    const Colour pixel = at(frame(*renderer), 0, 0);
    EXPECT_GT(pixel[0], 170);
    EXPECT_GT(pixel[2], 10) << "the body shows through";
    EXPECT_GT(pixel[0], 3 * pixel[2]) << "the nearer layer dominates";
}

TEST_F(Render3DPixelTest, CursorLinesCrossAtTheSharedCursor)
{
    SyntheticVolume volume(32, 32, 32, [](float, float, float) { return 0.0f; });
    auto renderer = rendererFor(volume);
    zorvControl::m_state_cursor = true;
    zorvControl::m_position_mouse3D = Vector3(0.3f, -0.2f, 0.0f);
    const auto image = frame(*renderer);
    const auto redNear = [&](float x, float y) {
        const int px = static_cast<int>(kCentre + x * kPixelsPerUnit);
        const int py = static_cast<int>(kCentre + y * kPixelsPerUnit);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (isCursorRed(pixelAt(image, kView, px + dx, py + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    // Arms from 0.05 to 0.075 on each side of the cursor, none on it.
    for (float offset : {-0.0625f, 0.0625f}) {
        EXPECT_TRUE(redNear(0.3f + offset, -0.2f)) << "x arm at " << offset;
        EXPECT_TRUE(redNear(0.3f, -0.2f + offset)) << "y arm at " << offset;
    }
    EXPECT_FALSE(redNear(0.3f, -0.2f)) << "the gap around the cursor";
    EXPECT_FALSE(redNear(0.0f, 0.0f));
}

TEST_F(Render3DPixelTest, CursorFadesBehindTheVisibleSurface)
{
    struct Case {
        const char* name;
        float slabLow, slabHigh; // texture z range of an opaque blue slab
        int red;                 // expected red channel over the slab
    };
    const Case cases[] = {
        {"in front of the surface", 0.0f, 0.25f, 255},
        // The slab starts at the box front (depth 0), the cursor at depth
        // 0.5 behind it: alpha 0.5.
        {"behind the surface", 0.75f, 1.0f, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticVolume volume(32, 32, 32, [&](float, float, float z) {
            return z > c.slabLow && z < c.slabHigh ? colourDensity(Blue) : 0.0f;
        });
        auto renderer = rendererFor(volume);
        zorvControl::m_state_cursor = true;
        zorvControl::m_position_mouse3D = Vector3(0.0f, 0.0f, 0.0f);
        const auto image = frame(*renderer);
        int brightest = 0;
        for (int x = 66; x < 75; ++x) {
            for (int y = 63; y <= 67; ++y) {
                brightest = std::max(brightest, pixelAt(image, kView, x, y)[0]);
            }
        }
        EXPECT_NEAR(brightest, c.red, 12);
    }
}

TEST_F(Render3DPixelTest, ReslicingPlaneShowsTheFirstVoxelOnTheKeptSide)
{
    // The front half red, the back half green on the left and blue on the
    // right.
    SyntheticVolume volume(32, 32, 32, [](float x, float, float z) {
        if (z > 0.5f) {
            return colourDensity(Red);
        }
        return colourDensity(x < 0.5f ? Green : Blue);
    });
    auto renderer = rendererFor(volume);
    EXPECT_TRUE(near(at(frame(*renderer), -0.5f, 0), expected(Red)));
    // The plane z = -0.2 with its normal towards the viewer cuts away the
    // front; the first voxels behind it lie in the back half.
    zorvControl::m_stateClipPlane = true;
    zorvControl::direction = Vector3(0, 0, 1);
    zorvControl::p_mean = Vector3(0, 0, -0.2f);
    const auto image = frame(*renderer);
    EXPECT_TRUE(near(at(image, -0.5f, 0), expected(Green)));
    EXPECT_TRUE(near(at(image, 0.5f, 0), expected(Blue)));
}

TEST_F(Render3DPixelTest, ReslicingPlaneAlongXTurnsTheVolumeInsteadOfBreakingIt)
{
    // Normal along x: the view looks down the x axis at the slice x = 0; y
    // runs across the view, so green (low y) is left and blue right.
    SyntheticVolume volume(32, 32, 32, [](float, float y, float) { return colourDensity(y < 0.5f ? Green : Blue); });
    auto renderer = rendererFor(volume);
    zorvControl::m_stateClipPlane = true;
    zorvControl::p_mean = Vector3(0, 0, 0);
    for (const Vector3& normal : {Vector3(1, 0, 0), Vector3(-2, 0, 0)}) {
        SCOPED_TRACE(normal.toString());
        zorvControl::direction = normal;
        const auto image = frame(*renderer);
        for (int k = 0; k < 16; ++k) {
            EXPECT_TRUE(std::isfinite(renderer->getModelMatrix().data[k]));
        }
        const Colour left = at(image, -0.5f, 0);
        const Colour right = at(image, 0.5f, 0);
        EXPECT_FALSE(near(left, kGrey)) << "the slice is shown";
        EXPECT_TRUE(near(left, expected(Green)) || near(left, expected(Blue)));
        EXPECT_TRUE(near(right, expected(Green)) || near(right, expected(Blue)));
        EXPECT_FALSE(near(left, right));
    }
    // A zero normal defines no plane: the volume is drawn as without one.
    zorvControl::direction = Vector3(0, 0, 0);
    const auto image = frame(*renderer);
    EXPECT_TRUE(near(at(image, -0.5f, 0), expected(Green)) || near(at(image, -0.5f, 0), expected(Blue)));
}

TEST_F(Render3DPixelTest, DrawsIntoAShownWindowsFramebuffer)
{
    SyntheticVolume volume(32, 32, 32, opaqueCube);
    volume.recordTexture();
    TransferFunction tf = colourBands();
    tf.record(volume.id());
    const auto image = renderShown(kView, kView, [&] {
        zorvRender3D renderer;
        renderer.setAcquisition(volume.record());
        renderer.initialize();
        renderer.resize(kView, kView);
        EXPECT_TRUE(zorvtest::keepsGLState([&] { renderer.render(); }));
        glFinish();
    });
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kView * kView * 4));
    EXPECT_TRUE(near(pixelAt(image, kView, kCentre, kCentre), expected(Red)));
    EXPECT_TRUE(near(pixelAt(image, kView, 5, kCentre), kGrey));
}

TEST_F(Render3DPixelTest, ResizeKeepsTheSharedDepthMapsValid)
{
    SyntheticVolume volume(8, 8, 8, opaqueCube);
    auto first = rendererFor(volume);
    auto second = std::make_unique<zorvRender3D>();
    second->setAcquisition(volume.record());
    float* const secondMap1 = zorvControl::depthMap_1;
    float* const secondMap2 = zorvControl::depthMap_2;
    // The first renderer's resize must neither free nor resize the maps the
    // second one published.
    frame(*first, 90, 60);
    EXPECT_EQ(zorvControl::depthMap_1, secondMap1);
    EXPECT_EQ(zorvControl::depthMap_2, secondMap2);
    EXPECT_EQ(first->depthMapWidth(), 90);
    EXPECT_EQ(first->depthMapHeight(), 60);

    // Its own published maps follow it to the new size.
    second->initialize();
    const float* before = zorvControl::depthMap_1;
    frame(*second, 70, 40);
    EXPECT_NE(zorvControl::depthMap_1, before);
    EXPECT_EQ(second->depthMapWidth(), 70);
    EXPECT_EQ(zorvControl::depthMap_1[70 * 40 - 1], 1.0f);
    second.reset();
    EXPECT_EQ(zorvControl::depthMap_1, nullptr) << "no pointer into a destroyed renderer";
    EXPECT_EQ(zorvControl::depthMap_2, nullptr);
}

// A drag's frame is ray-cast at a fraction of the resolution into the
// corner of the images and enlarged over the same square: the cube stands
// where it stands in the still frame, and the picture reaches the square's
// far edges. The still frame after it is the still frame before, exactly;
// the painting and the crop, whose images are read back, are never
// coarsened.
TEST_F(Render3DPixelTest, ACoarseFrameShowsTheStillPictureAndTheStillFrameStaysExact)
{
    SyntheticVolume volume(32, 32, 32, opaqueCube);
    auto renderer = rendererFor(volume);
    const std::vector<unsigned char> still = frame(*renderer);
    renderer->setReducedScale(0.5f);
    ASSERT_TRUE(renderer->drawsReduced());
    const std::vector<unsigned char> coarse = frame(*renderer);
    EXPECT_EQ(renderer->drawnWidth(), 65);
    EXPECT_EQ(renderer->drawnHeight(), 65);
    EXPECT_EQ(renderer->scaledWidth(), kView) << "the framebuffers keep their size";
    const float half = 0.5f * renderer->getScaleFactors().x;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {half - 0.1f, 0.0f}, {0.0f, half - 0.1f}, {-half + 0.1f, 0.0f}}) {
        EXPECT_TRUE(near(at(coarse, x, y), expected(Red), 8)) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{half + 0.1f, 0.0f}, {0.0f, half + 0.1f}, {-half - 0.1f, 0.0f}}) {
        EXPECT_TRUE(near(at(coarse, x, y), kGrey)) << x << ", " << y;
    }
    for (const auto& [column, row] : {std::pair{kView - 1, kCentre}, {kCentre, kView - 1}, {kView - 1, kView - 1}}) {
        EXPECT_TRUE(near(pixelAt(coarse, kView, column, row), kGrey)) << column << ", " << row;
    }

    renderer->setReducedScale(1.0f);
    EXPECT_FALSE(renderer->drawsReduced());
    EXPECT_EQ(frame(*renderer), still);

    renderer->setReducedScale(0.5f);
    for (bool* status : {&zorvControl::m_status_paint, &zorvControl::m_status_crop}) {
        *status = true;
        EXPECT_FALSE(renderer->drawsReduced());
        EXPECT_EQ(renderer->drawnWidth(), renderer->scaledWidth());
        *status = false;
    }
}

TEST_F(Render3DPixelTest, SamplingAndResolutionOptions)
{
    SyntheticVolume volume(8, 8, 8, opaqueCube);
    auto renderer = rendererFor(volume);
    renderer->resize(400, 300);
    EXPECT_EQ(renderer->stepsMode(), 0);
    renderer->setSteps(3);
    EXPECT_EQ(renderer->stepsMode(), 300);
    renderer->setFixedLowSteps();
    EXPECT_EQ(renderer->stepsMode(), 300) << "the low-steps option is off";
    renderer->setEnableFixedLowSteps(true);
    EXPECT_EQ(renderer->stepsMode(), 50);
    renderer->unsetFixedLowSteps();
    EXPECT_EQ(renderer->stepsMode(), 300);

    renderer->setFBOSize(0);
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 0.125f);
    renderer->setEnableProgressiveRefinement(true);
    renderer->setFixedLowSteps();
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 0.03125f);
    renderer->unsetFixedLowSteps();
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 0.125f);
    renderer->setFBOSize(3);
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 1.0f);
    EXPECT_EQ(renderer->w(), 400);
    EXPECT_EQ(renderer->depthMapWidth(), 400);

    // A coarse framebuffer still shows the cube, enlarged.
    renderer->setFBOSize(1);
    EXPECT_TRUE(near(at(frame(*renderer), 0, 0), expected(Red), 8));
}

} // namespace
