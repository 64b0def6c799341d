#include "Decimate.h"
#include "MeshValidator.h"
#include "SurfaceFixtures.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Mask = std::vector<unsigned char>;

// A view whose matrix is the identity: pixel (c, r) of a size x size view
// with depth d lies at (2c / size - 1, 2r / size - 1, 2d - 1).
struct PaintedView {
    int size;
    Mask mask;
    std::vector<float> depth;

    explicit PaintedView(int s) : size(s), mask(static_cast<std::size_t>(s * s), 0), depth(mask.size(), 1.0f) {}

    // A grid node painted in front of the background.
    void node(int row, int column, float d = 0.3f)
    {
        const std::size_t i = static_cast<std::size_t>(row * size + column);
        mask[i] = 1;
        depth[i] = d;
    }
    zorvSurfaceBuilder::DepthView view() const
    {
        return {depth.data(), size, size, vmath::Matrix4<float>(), {0, 0, size, size}};
    }
    zorvSurfaceBuilder::Mask painted() const { return {mask.data(), size, size}; }
};

const zorvSurfaceBuilder::VolumeExtent kVolume{{1.0, 1.0, 2.0}, {100, 100, 50}};

std::string rows(const Mask& mask, int width)
{
    std::string text;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        text += mask[i] ? '#' : '.';
        if ((i + 1) % static_cast<std::size_t>(width) == 0) {
            text += '/';
        }
    }
    return text;
}

Mask fromRows(const std::string& text)
{
    Mask mask;
    for (char c : text) {
        if (c != '/') {
            mask.push_back(c == '#' ? 1 : 0);
        }
    }
    return mask;
}

TEST(SurfaceBuilderFill, ClosesOutlinesRowByRowThenColumnByColumn)
{
    const struct {
        const char* painted;
        const char* filled;
    } cases[] = {
        // A ring becomes a solid region.
        {".###./#...#/#...#/.###./", ".###./#####/#####/.###./"},
        // A row's last pixel alone is not spread; the column pass then joins
        // it to the pixel below.
        {"....#/...../....#/", "....#/....#/....#/"},
        // The column pass runs on the rows' spans.
        {"#...#/...../.#.#./", "#####/.###./.###./"},
    };
    for (const auto& c : cases) {
        Mask mask = fromRows(c.painted);
        zorvSurfaceBuilder::fillSeletedRegion(mask.data(), 5, static_cast<int>(mask.size() / 5));
        EXPECT_EQ(rows(mask, 5), c.filled) << c.painted;
    }
}

// The fill as it was, walking down every column for its second pass.
void fillByColumnWalks(Mask* mask, int width, int height)
{
    auto at = [&](int row, int column) -> unsigned char& {
        return (*mask)[static_cast<std::size_t>(row * width + column)];
    };
    for (int row = 0; row < height; ++row) {
        int first = 0;
        while (first < width && !at(row, first)) {
            ++first;
        }
        if (first >= width - 1) {
            continue;
        }
        int last = width - 1;
        while (!at(row, last)) {
            --last;
        }
        std::fill(&at(row, first), &at(row, last) + 1, 1);
    }
    for (int column = 0; column < width; ++column) {
        int first = 0;
        while (first < height && !at(first, column)) {
            ++first;
        }
        if (first >= height) {
            continue;
        }
        int last = height - 1;
        while (!at(last, column)) {
            --last;
        }
        for (int row = first; row <= last; ++row) {
            at(row, column) = 1;
        }
    }
}

// Scattered painted pixels, some of them other nonzero bytes than 1, on
// views of one pixel, one row, one column and others.
TEST(SurfaceBuilderFill, BothPassesInRasterOrderFillAsTheColumnWalksDid)
{
    const int sizes[][2] = {{1, 1}, {9, 1}, {1, 9}, {37, 23}, {23, 37}, {64, 64}};
    std::mt19937 generator(34);
    for (const auto& size : sizes) {
        for (int density : {1, 5, 30}) {
            for (int draw = 0; draw < 20; ++draw) {
                Mask mask(static_cast<std::size_t>(size[0] * size[1]), 0);
                for (unsigned char& byte : mask) {
                    const unsigned roll = generator() % 100;
                    byte = roll < static_cast<unsigned>(density) ? static_cast<unsigned char>(1 + roll % 3) : 0;
                }
                Mask expected = mask;
                fillByColumnWalks(&expected, size[0], size[1]);
                zorvSurfaceBuilder::fillSeletedRegion(mask.data(), size[0], size[1]);
                EXPECT_EQ(mask, expected) << size[0] << " x " << size[1] << " density " << density;
            }
        }
    }
}

TEST(SurfaceBuilderGrid, StepGrowsWithTheViewportHeight)
{
    const int cases[][2] = {{300, 12}, {500, 12}, {501, 17}, {900, 17}, {901, 22}, {1024, 22}, {1025, 27}};
    for (const auto& c : cases) {
        EXPECT_EQ(zorvSurfaceBuilder::gridStep(c[0]), c[1]) << c[0];
    }
}

TEST(SurfaceBuilderGrid, NodesAtTheDepthLimitGetNoVertex)
{
    PaintedView v(48);
    v.node(0, 0, 0.4599f);
    v.node(0, 12, 0.46f);
    v.node(12, 0, 0.9f);
    zorvHalfMesh mesh;
    zorvSurfaceGrid grid(48, 48, 12);
    zorvSurfaceBuilder::sampleVertices(&mesh, v.painted(), v.view(), &grid);
    EXPECT_NE(grid.at(0, 0), 0);
    EXPECT_EQ(grid.at(0, 1), 0);
    EXPECT_EQ(grid.at(1, 0), 0);
    const auto* p = static_cast<zorvEntities::Point3D*>(mesh.getVGeomPtr(grid.at(0, 0)));
    EXPECT_FLOAT_EQ(p->x, -1.0f);
    EXPECT_FLOAT_EQ(p->y, -1.0f);
    EXPECT_NEAR(p->z, 2 * 0.4599f - 1, 1e-6f);
}

TEST(SurfaceBuilderGrid, AnEmptyNodeTakesItsBackwardNeighbourFromAnEarlierRow)
{
    // Nodes every 2 pixels of a 6 x 6 view. The empty node at pixel (2, 0)
    // finds backwards the last vertex of row 0, forwards (2, 2), upwards
    // (4, 0) and downwards (0, 0).
    zorvHalfMesh mesh;
    zorvSurfaceGrid grid(6, 6, 2);
    auto place = [&](int row, int column, float x) {
        auto* p = new zorvEntities::Point3D{};
        p->x = x;
        grid.at(row / 2, column / 2) = mesh.addVertex(-1, p);
    };
    place(0, 0, 1.0f);
    place(0, 4, 2.0f);
    place(2, 2, 3.0f);
    place(4, 0, 4.0f);
    zorvSurfaceBuilder::fillGridHoles(&mesh, &grid);
    ASSERT_NE(grid.at(1, 0), 0);
    const auto* filled = static_cast<zorvEntities::Point3D*>(mesh.getVGeomPtr(grid.at(1, 0)));
    EXPECT_FLOAT_EQ(filled->x, (3.0f + 2.0f + 4.0f + 1.0f) * 0.25f);
}

TEST(SurfaceBuilderGrid, EachCellGivesTheTrianglesOfItsPresentCorners)
{
    // Corners of the one cell: V (0, 0), U (0, 1), W (1, 0), S (1, 1).
    const struct {
        bool v, u, w, s;
        long faces;
    } cases[] = {
        {true, true, true, true, 2},  {true, true, true, false, 1}, {false, true, true, true, 1},
        {true, false, true, true, 0}, {true, true, false, true, 0},
    };
    for (const auto& c : cases) {
        zorvHalfMesh mesh;
        zorvSurfaceGrid grid(2, 2, 1);
        const bool present[4] = {c.v, c.u, c.w, c.s};
        for (std::size_t i = 0; i < 4; ++i) {
            if (present[i]) {
                grid[i] = mesh.addVertex(-1, new zorvEntities::Point3D{});
            }
        }
        zorvSurfaceBuilder::addCellTriangles(&mesh, grid);
        EXPECT_EQ(countFaces(mesh), c.faces) << c.v << c.u << c.w << c.s;
    }
}

// A strip of node pairs: n cells give 2n faces; a lone node at the right
// end of the bottom row adds one more.
PaintedView strip(int cells, bool extra)
{
    PaintedView v(120);
    for (int k = 0; k <= cells; ++k) {
        v.node(12, 12 + 12 * k);
        v.node(24, 12 + 12 * k);
    }
    if (extra) {
        v.node(12, 12 + 12 * (cells + 1));
    }
    return v;
}

TEST(SurfaceBuilderBuild, KeepsTenFacesAndDiscardsNine)
{
    Decimate decimate;
    zorvSurfaceBuilder builder(decimate);
    const PaintedView ten = strip(5, false);
    const PaintedView nine = strip(4, true);
    std::unique_ptr<zorvHalfMesh> kept = builder.buildMesh(ten.painted(), ten.view(), kVolume);
    ASSERT_TRUE(kept);
    EXPECT_EQ(countFaces(*kept), 10);
    EXPECT_TRUE(isValidMesh(*kept));
    EXPECT_FALSE(builder.buildMesh(nine.painted(), nine.view(), kVolume));
}

TEST(SurfaceBuilderBuild, MovesOnlyVerticesOfFacesTowardsTheViewer)
{
    Decimate decimate;
    zorvSurfaceBuilder builder(decimate);
    PaintedView v = strip(6, false);
    // A node with no neighbour to make a cell with, placed where no gap
    // filling reaches it.
    v.node(72, 108, 0.2f);
    std::unique_ptr<zorvHalfMesh> mesh = builder.buildMesh(v.painted(), v.view(), kVolume);
    ASSERT_TRUE(mesh);
    EXPECT_FLOAT_EQ(builder.maxDimPhysical(), 100.0f);
    EXPECT_NEAR(builder.voxelMm(), 4.0f / 3.0f, 1e-6f);
    std::vector<long> vertices;
    mesh->getAllVertices(&vertices);
    ASSERT_EQ(vertices.size(), 15u);
    int moved = 0;
    for (long id : vertices) {
        const auto* p = static_cast<zorvEntities::Point3D*>(mesh->getVGeomPtr(id));
        if (!mesh->getVHalfdge(id)) {
            EXPECT_FLOAT_EQ(p->z, 2 * 0.2f - 1) << "the lone vertex stays";
            continue;
        }
        // A flat strip: the unit normal lies along z and the offset is 10 / L.
        EXPECT_NEAR(std::abs(p->nz), 1.0f, 1e-5f);
        EXPECT_NEAR(p->z - (2 * 0.3f - 1), p->nz * 10.0f / 100.0f, 1e-5f);
        ++moved;
    }
    EXPECT_EQ(moved, 14);
}

TEST(SurfaceBuilderBuild, MaskOfAnOlderSizeCountsAsUnpaintedBeyondItself)
{
    Decimate decimate;
    zorvSurfaceBuilder builder(decimate);
    const PaintedView v = strip(6, false);
    // The mask was made for a view half as high: the strip's upper row
    // (row 24) lies outside it, so no cell is complete.
    const zorvSurfaceBuilder::Mask older{v.mask.data(), v.size, 20};
    EXPECT_FALSE(builder.buildMesh(older, v.view(), kVolume));
    EXPECT_FALSE(builder.buildMesh(v.painted(), {nullptr, 120, 120, {}, {0, 0, 120, 120}}, kVolume));
}

TEST(SurfaceBuilderProjection, UnprojectInvertsProjectAndSkipsAZeroW)
{
    vmath::Matrix4<float> m = vmath::Matrix4<float>::createOrtho(-1.3f, 1.3f, -1.3f, 1.3f, 0.0f, 4.0f);
    m = m * vmath::Matrix4<float>::createTranslation(0.1f, -0.2f, -2.0f);
    const int viewport[4] = {100, 0, 600, 600};
    float window[3];
    zorvSurfaceBuilder::glProject(0.25f, -0.5f, 0.75f, m, viewport, window);
    float back[3];
    zorvSurfaceBuilder::glhfUnproject(window[0], window[1], window[2], m, viewport, back);
    EXPECT_NEAR(back[0], 0.25f, 1e-5f);
    EXPECT_NEAR(back[1], -0.5f, 1e-5f);
    EXPECT_NEAR(back[2], 0.75f, 1e-5f);

    // A matrix whose inverse gives w = 0 for this point.
    vmath::Matrix4<float> projective;
    projective.at(3, 3) = 0.0f;
    projective.at(2, 3) = 1.0f;
    projective.at(3, 2) = 1.0f;
    projective.at(2, 2) = 0.0f;
    float out[3] = {9.0f, 9.0f, 9.0f};
    zorvSurfaceBuilder::glhfUnproject(400.0f, 300.0f, 0.5f, projective, viewport, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

} // namespace
