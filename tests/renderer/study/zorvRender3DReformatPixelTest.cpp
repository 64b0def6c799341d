// Pixel tests of the 3D renderer's reformatting steps: surfaces, their depth
// maps and the crop ray casting, on synthetic volumes and surfaces. A
// 130 x 130 view shows the projected square [-1.3, 1.3]: one model unit is
// 50 pixels and the model origin lies at pixel (65, 65).
#include "ControlStateGuard.h"
#include "GLStateRecord.h"
#include "GLTestHarness.h"
#include "Render3DTestVolumes.h"
#include "SurfaceFixtures.h"
#include "zorvControl.h"
#include "zorvHalfMesh.h"
#include "zorvRender3D.h"
#include "zorvSurfaceList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using zorvtest::pixelAt;
using zorvtest::SyntheticVolume;
using zorvtest::TransferFunction;
using Colour = std::array<int, 4>;

constexpr int kView = 130;

bool isGreen(const Colour& c)
{
    return c[0] < 40 && c[1] > 200 && c[2] < 40;
}

bool isRed(const Colour& c)
{
    return c[0] > 200 && c[1] < 40 && c[2] < 40;
}

bool isBlue(const Colour& c)
{
    return c[0] < 40 && c[1] < 40 && c[2] > 200;
}

class Render3DReformatPixelTest : public zorvtest::GLTest {
protected:
    void TearDown() override
    {
        zorvSurfaceList::destroyAll(&zorvControl::meshes);
        zorvControl::m_status_crop = false;
        zorvControl::slider_crop = 0;
        for (int k = 0; k < 2; ++k) {
            zorvControl::mesh_displaced[k].clear();
            zorvControl::mesh_boundary[k].clear();
        }
        zorvControl::size_mesh_displaced = 0;
        zorvtest::GLTest::TearDown();
    }

    std::unique_ptr<zorvRender3D> rendererFor(SyntheticVolume& volume, const std::vector<TransferFunction::Entry>& tf)
    {
        volume.recordTexture();
        m_tf = std::make_unique<TransferFunction>(TransferFunction::bands(tf));
        m_tf->record(volume.id());
        auto renderer = std::make_unique<zorvRender3D>();
        renderer->setAcquisition(volume.record());
        renderer->initialize();
        return renderer;
    }

    std::vector<unsigned char> frame(zorvRender3D& renderer)
    {
        zorvtest::OffscreenTarget target(kView, kView);
        EXPECT_TRUE(target.complete());
        renderer.resize(kView, kView);
        target.bind();
        EXPECT_TRUE(zorvtest::keepsGLState([&] { renderer.render(); }));
        glFinish();
        return target.readRGBA();
    }

    static Colour at(const std::vector<unsigned char>& image, float x, float y)
    {
        return pixelAt(image, kView, static_cast<int>(std::lround(65 + x * 50 - 0.5f)),
                       static_cast<int>(std::lround(65 + y * 50 - 0.5f)));
    }

    // Only the first 3D renderer of a program draws surfaces. ctest runs
    // each test in a process of its own; in a program running all of them,
    // only the first test to make a renderer can look at surfaces.
    static bool drawsSurfaces(const zorvRender3D& renderer) { return renderer.getId() == 0; }
    static constexpr const char* kNotFirst = "another test of this program made the first 3D renderer";

    zorvtest::ControlStateGuard m_guard;
    std::unique_ptr<TransferFunction> m_tf;
};

float empty(float, float, float)
{
    return 0.0f;
}

TEST_F(Render3DReformatPixelTest, SurfacesOfAnySizeAreDrawnWholeInTheirOrdersColours)
{
    SyntheticVolume volume(8, 8, 8, empty);
    auto renderer = rendererFor(volume, {{0, 0, 0, 0}});
    if (!drawsSurfaces(*renderer)) {
        GTEST_SKIP() << kNotFirst;
    }
    // 90 x 45 nodes: 7832 faces, beyond any fixed vertex store of a few
    // thousand triangles; then a small one.
    zorvControl::meshes.push_back(flatSurface({-1.0f, -1.0f, 90, 45, 2.0f / 89.0f}).release());
    zorvControl::meshes.push_back(flatSurface({-1.0f, 0.25f, 5, 5, 0.1f}).release());
    ASSERT_GT(countFaces(*zorvControl::meshes[0]), 3000);
    const auto image = frame(*renderer);
    for (float x : {-0.9f, -0.5f, 0.0f, 0.5f, 0.9f}) {
        for (float y : {-0.9f, -0.6f, -0.2f}) {
            const Colour c = at(image, x, y);
            EXPECT_TRUE(isGreen(c)) << x << ", " << y << ": " << c[0] << " " << c[1] << " " << c[2];
        }
    }
    EXPECT_TRUE(isRed(at(image, -0.8f, 0.45f)));
    EXPECT_FALSE(isGreen(at(image, 0.0f, 0.9f)));
    // With two surfaces the frame leaves their depth maps for the zip.
    const float* map1 = zorvControl::depthMap_1;
    const float* map2 = zorvControl::depthMap_2;
    EXPECT_LT(map1[25 * kView + 65], 1.0f);
    EXPECT_EQ(map1[125 * kView + 65], 1.0f);
    EXPECT_LT(map2[90 * kView + 30], 1.0f);
    EXPECT_EQ(map2[25 * kView + 65], 1.0f);
}

TEST_F(Render3DReformatPixelTest, AFaceWithAMissingCornerIsLeftOutWhole)
{
    SyntheticVolume volume(8, 8, 8, empty);
    auto renderer = rendererFor(volume, {{0, 0, 0, 0}});
    if (!drawsSurfaces(*renderer)) {
        GTEST_SKIP() << kNotFirst;
    }
    // A 7 x 7 grid over [-0.9, 0.9]; the middle vertex loses its geometry.
    zorvHalfMesh* mesh = flatSurface({-0.9f, -0.9f, 7, 7, 0.3f}).release();
    zorvControl::meshes.push_back(mesh);
    std::vector<long> ids;
    mesh->getAllVertices(&ids);
    long middle = 0;
    for (long id : ids) {
        const auto* p = static_cast<zorvEntities::Point3D*>(mesh->getVGeomPtr(id));
        if (std::abs(p->x) < 1e-4f && std::abs(p->y) < 1e-4f) {
            middle = id;
        }
    }
    ASSERT_NE(middle, 0);
    std::unique_ptr<zorvEntities::Point3D> taken(static_cast<zorvEntities::Point3D*>(mesh->getVGeomPtr(middle)));
    mesh->setVGeomPtr(middle, nullptr);
    const auto image = frame(*renderer);
    mesh->setVGeomPtr(middle, taken.release());
    // The faces round the middle vertex are missing; every other face is in
    // its place, which a shifted corner would upset.
    EXPECT_FALSE(isGreen(at(image, 0.0f, 0.0f)));
    int drawn = 0;
    for (float x = -0.75f; x < 0.8f; x += 0.3f) {
        for (float y = -0.75f; y < 0.8f; y += 0.3f) {
            if (std::abs(x) < 0.3f && std::abs(y) < 0.3f) {
                continue;
            }
            EXPECT_TRUE(isGreen(at(image, x, y))) << x << ", " << y;
            ++drawn;
        }
    }
    EXPECT_EQ(drawn, 32);
    EXPECT_FALSE(isGreen(at(image, 0.95f, 0.95f)));
}

// Front half (model z > 0, towards the viewer) red, back half blue.
float halves(float, float, float z)
{
    return z > 0.5f ? 0.9f : 0.6f;
}

void addLayer(int layer, float z)
{
    const float square[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int c : corners) {
        zorvControl::mesh_displaced[layer].insert(zorvControl::mesh_displaced[layer].end(),
                                                  {square[c][0], square[c][1], z});
    }
    for (const auto& p : square) {
        zorvControl::mesh_boundary[layer].insert(zorvControl::mesh_boundary[layer].end(), {p[0], p[1], z});
    }
}

TEST_F(Render3DReformatPixelTest, TheCropShowsTheVolumeBehindTheChosenLayer)
{
    SyntheticVolume volume(16, 16, 16, halves);
    // Densities of 0.6 blue and 0.9 red, both opaque.
    auto renderer = rendererFor(volume, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}});
    const auto plain = frame(*renderer);
    EXPECT_TRUE(isRed(at(plain, 0.0f, 0.0f)));

    // Layer 0 in front of the volume, layer 1 inside its back half.
    addLayer(0, 1.2f);
    addLayer(1, -0.3f);
    zorvControl::size_mesh_displaced = 2;
    zorvControl::slider_crop = 1;
    zorvControl::m_status_crop = true;
    const auto cropped = frame(*renderer);
    EXPECT_TRUE(isBlue(at(cropped, 0.0f, 0.0f)));
    EXPECT_TRUE(isBlue(at(cropped, 0.4f, -0.4f)));
    EXPECT_TRUE(isRed(at(cropped, 0.8f, 0.0f))) << "outside the layers the volume is cast as usual";
    EXPECT_TRUE(isRed(at(cropped, 0.0f, -0.8f)));

    // A slider beyond the filled layers shows the last one.
    zorvControl::slider_crop = 5;
    const auto beyond = frame(*renderer);
    EXPECT_TRUE(isBlue(at(beyond, 0.0f, 0.0f)));
}

bool isWhite(const Colour& c)
{
    return c[0] > 200 && c[1] > 200 && c[2] > 200;
}

// While the user paints, a frame draws the stroke over the volume and leaves
// the depth map the surface builder reads; before the zip ends, the two
// fronts it joins show as points.
TEST_F(Render3DReformatPixelTest, APaintingFrameDrawsTheStrokeAndTheFrontsOverTheVolume)
{
    SyntheticVolume volume(16, 16, 16, halves);
    auto renderer = rendererFor(volume, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}});
    zorvControl::m_status_paint = true;
    // A horizontal stroke 20 pixels above the bottom, in window pixels.
    zorvControl::m_size_points = 0;
    for (int x = 10; x <= 120; x += 10) {
        zorvControl::m_points_paint[zorvControl::m_size_points++] = vmath::Vector3<float>(x, 20, 0);
    }
    zorvHalfMesh* mesh = flatSurface({-0.5f, -0.5f, 3, 3, 0.5f}).release();
    zorvControl::meshes.push_back(mesh);
    std::vector<long> ids;
    mesh->getAllVertices(&ids);
    for (long id : ids) {
        const auto* p = static_cast<const zorvEntities::Point3D*>(mesh->getVGeomPtr(id));
        (p->x < 0.0f ? zorvControl::front_1 : zorvControl::front_2).push_back(id);
    }
    zorvControl::zip_finished = false;
    testing::internal::CaptureStdout();
    const auto image = frame(*renderer);
    testing::internal::GetCapturedStdout();

    // The stroke runs along the corners of its pixels, between two rows.
    EXPECT_TRUE(isWhite(pixelAt(image, kView, 65, 19)) || isWhite(pixelAt(image, kView, 65, 20)));
    EXPECT_TRUE(isRed(pixelAt(image, kView, 65, 30))) << "beside the stroke the volume shows";
    EXPECT_TRUE(isWhite(at(image, -0.5f, 0.5f))) << "the first front";
    EXPECT_TRUE(isBlue(at(image, 0.5f, -0.5f))) << "the second front";
    ASSERT_NE(zorvControl::depthMap3D, nullptr);
    EXPECT_LT(zorvControl::depthMap3D[65 * kView + 65], 1.0f) << "the volume's surface";
    EXPECT_EQ(zorvControl::depthMap3D[2 * kView + 2], 1.0f) << "no volume";
}

} // namespace
