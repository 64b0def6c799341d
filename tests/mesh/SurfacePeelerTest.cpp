/*
 * Checks how a surface is peeled into layers: how many layers a depth gives, where they lie, and
 * which inputs give none. The tests peel a flat grid at z = 0, so a layer's depth can be read
 * straight from its z coordinates.
 */
#include "SurfaceFixtures.h"
#include "zorvSurfacePeeler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kCapacity = 631;

// One vector of coordinates per layer for the faces and one for the rims. The arrays hold 1262
// vectors, so the tests keep them on the heap.
struct Layers {
    std::vector<float> faces[kCapacity];
    std::vector<float> rims[kCapacity];
};

TEST(SurfacePeeler, LayerCountFollowsTheDepthInSteps)
{
    const struct {
        float offset;
        float depth;
        int layers;
    } cases[] = {
        {0.5f, 0.5f, 1},   // one step
        {0.5f, 1.25f, 3},  // two and a half steps
        {0.5f, 26.0f, 52}, // a whole number of steps: no extra layer
        {0.5f, 0.0f, 0},   {0.1f, 500.0f, kCapacity},
    };
    // The count is depth over offset, rounded up and capped: 1.25 / 0.5 = 2.5 gives 3, while 500 /
    // 0.1 = 5000 stops at the capacity.
    for (const auto& c : cases) {
        EXPECT_EQ(zorvSurfacePeeler::layerCount({c.offset, c.depth, 100.0f}, kCapacity), c.layers) << c.depth;
    }
}

TEST(SurfacePeeler, EachLayerIsOneMoreStepIntoTheVolume)
{
    // 5 x 2 nodes: 8 faces, a rim of 10 vertices, normals along +z.
    std::unique_ptr<zorvHalfMesh> surface = flatSurface({0.0f, 0.0f, 5, 2, 0.1f});
    ASSERT_EQ(countFaces(*surface), 8);
    auto layers = std::make_unique<Layers>();
    // Steps of 1 mm in a volume 100 mm across: 0.02 model units.
    const int n = zorvSurfacePeeler::peel(surface.get(), {1.0f, 3.0f, 100.0f}, layers->faces, layers->rims, kCapacity);
    ASSERT_EQ(n, 3);
    for (int k = 0; k < n; ++k) {
        // 8 faces of 3 corners with 3 coordinates are 72 floats; the rim stores its 10 vertices
        // once, 30 floats.
        ASSERT_EQ(layers->faces[k].size(), 8u * 9u);
        ASSERT_EQ(layers->rims[k].size(), 10u * 3u);
        // Starting at 2 in steps of 3 visits the z values. Layer 0 already lies one step in, at
        // -0.02, and layer 2 at -0.06.
        for (std::size_t i = 2; i < layers->faces[k].size(); i += 3) {
            EXPECT_NEAR(layers->faces[k][i], -0.02f * (k + 1), 1e-6f) << "layer " << k;
        }
        for (std::size_t i = 2; i < layers->rims[k].size(); i += 3) {
            EXPECT_NEAR(layers->rims[k][i], -0.02f * (k + 1), 1e-6f) << "layer " << k;
        }
    }
    EXPECT_TRUE(layers->faces[n].empty());
    // The surface itself ends at the last layer.
    std::vector<long> vertices;
    // peel() moves the mesh it is given, so a second call on this surface would not start from z =
    // 0 again.
    surface->getAllVertices(&vertices);
    EXPECT_NEAR(static_cast<zorvEntities::Point3D*>(surface->getVGeomPtr(vertices[0]))->z, -0.06f, 1e-6f);
}

TEST(SurfacePeeler, AVolumeWithoutExtentOrADepthOfZeroGivesNoLayer)
{
    std::unique_ptr<zorvHalfMesh> surface = flatSurface({0.0f, 0.0f, 3, 3, 0.1f});
    auto layers = std::make_unique<Layers>();
    // The three calls fail on one input each: no depth, no extent to scale the step by, no
    // surface.
    EXPECT_EQ(zorvSurfacePeeler::peel(surface.get(), {1.0f, 0.0f, 100.0f}, layers->faces, layers->rims, kCapacity), 0);
    EXPECT_EQ(zorvSurfacePeeler::peel(surface.get(), {1.0f, 5.0f, 0.0f}, layers->faces, layers->rims, kCapacity), 0);
    EXPECT_EQ(zorvSurfacePeeler::peel(nullptr, {1.0f, 5.0f, 100.0f}, layers->faces, layers->rims, kCapacity), 0);
    EXPECT_TRUE(layers->faces[0].empty());
}

} // namespace
