// The filling of empty grid nodes against the search it replaced, which
// walked the flat grid from every empty node: the same vertices at the same
// nodes, made in the same order, on the property test's scenes and on
// random grids of other sizes and steps.

#include "ByteSource.h"
#include "SyntheticScene.h"
#include "zorvHalfMesh.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

using zorvEntities::Point3D;

namespace {

// The fill as it was: for each empty node a walk through the flat grid in
// steps of the grid step, forwards and backwards, and up and down its
// column, each to the first vertex met.
long firstVertexByWalking(const std::vector<long>& grid, long i, long stride)
{
    const long size = static_cast<long>(grid.size());
    for (long k = i + stride; k >= 0 && k < size; k += stride) {
        if (grid[static_cast<std::size_t>(k)] != 0) {
            return grid[static_cast<std::size_t>(k)];
        }
    }
    return 0;
}

void fillGridHolesByWalking(zorvHalfMesh* mesh, int width, int height, int step, std::vector<long>* grid)
{
    const long rowStride = static_cast<long>(step) * width;
    for (int row = 0; row + step < height; row += step) {
        for (int column = 0; column + step < width; column += step) {
            const long i = static_cast<long>(row) * width + column;
            if ((*grid)[static_cast<std::size_t>(i)] != 0) {
                continue;
            }
            const long found[4] = {firstVertexByWalking(*grid, i, step), firstVertexByWalking(*grid, i, -step),
                                   firstVertexByWalking(*grid, i, rowStride),
                                   firstVertexByWalking(*grid, i, -rowStride)};
            if (std::find(std::begin(found), std::end(found), 0L) != std::end(found)) {
                continue;
            }
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (long id : found) {
                const auto* p = static_cast<const Point3D*>(mesh->getVGeomPtr(id));
                sum[0] += p->x;
                sum[1] += p->y;
                sum[2] += p->z;
            }
            auto* mean = new Point3D{};
            mean->x = sum[0] * 0.25f;
            mean->y = sum[1] * 0.25f;
            mean->z = sum[2] * 0.25f;
            (*grid)[static_cast<std::size_t>(i)] = mesh->addVertex(-1, mean);
        }
    }
}

typedef std::tuple<float, float, float> Position;

Position positionOf(const zorvHalfMesh& mesh, long id)
{
    const auto* p = static_cast<const Point3D*>(mesh.getVGeomPtr(id));
    return Position(p->x, p->y, p->z);
}

// The positions in the order the vertices were made.
std::vector<Position> positionsMade(const zorvHalfMesh& mesh)
{
    std::vector<long> ids;
    mesh.getAllVertices(&ids);
    std::vector<Position> made;
    for (long id : ids) {
        made.push_back(positionOf(mesh, id));
    }
    return made;
}

// One grid sampled by `sample` on two meshes and filled both ways, the walks
// over an id per pixel: whether the same nodes hold vertices at the same
// positions, made in the same order; how many nodes were filled.
template <typename Sample>
testing::AssertionResult fillsAlike(int width, int height, int step, Sample sample, std::size_t* filled = nullptr)
{
    zorvHalfMesh walked;
    zorvHalfMesh passed;
    zorvSurfaceGrid nodes(width, height, step);
    zorvSurfaceGrid passedNodes(width, height, step);
    sample(&walked, &nodes);
    sample(&passed, &passedNodes);
    std::vector<long> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const auto pixel = [&](int row, int column) -> long& {
        return pixels[static_cast<std::size_t>(row) * step * width + static_cast<std::size_t>(column) * step];
    };
    for (int row = 0; row < nodes.rows(); ++row) {
        for (int column = 0; column < nodes.columns(); ++column) {
            pixel(row, column) = nodes.at(row, column);
        }
    }
    const std::size_t sampled = walked.getHashVertices().size();
    fillGridHolesByWalking(&walked, width, height, step, &pixels);
    zorvSurfaceBuilder::fillGridHoles(&passed, &passedNodes);
    if (filled != nullptr) {
        *filled = walked.getHashVertices().size() - sampled;
    }
    for (int row = 0; row < nodes.rows(); ++row) {
        for (int column = 0; column < nodes.columns(); ++column) {
            const long byWalking = pixel(row, column);
            const long inOnePass = passedNodes.at(row, column);
            if ((byWalking == 0) != (inOnePass == 0) ||
                (byWalking != 0 && positionOf(walked, byWalking) != positionOf(passed, inOnePass))) {
                return testing::AssertionFailure() << "node " << row << ", " << column << " differs";
            }
        }
    }
    if (positionsMade(walked) != positionsMade(passed)) {
        return testing::AssertionFailure() << "the vertices were made in another order";
    }
    return testing::AssertionSuccess();
}

// The property test's scenes show a whole surface under every stroke;
// patches of background punched into the depth map, and single nodes of
// it, leave gaps for the fill to close, and rows and columns with no vertex
// at all for the walks to run through.
std::vector<float> withBackgroundPatches(const zorvSurfaceBuilder::DepthView& view, int step, ByteSource& source)
{
    std::vector<float> depth(view.depth, view.depth + static_cast<std::size_t>(view.width) * view.height);
    const auto background = [&](int column, int row) {
        if (column >= 0 && row >= 0 && column < view.width && row < view.height) {
            depth[static_cast<std::size_t>(row) * view.width + column] = 1.0f;
        }
    };
    for (int patch = source.below(6); patch > 0; --patch) {
        const int x = source.below(view.width);
        const int y = source.below(view.height);
        const int r = 2 + source.below(40);
        for (int row = y - r; row <= y + r; ++row) {
            for (int column = x - r; column <= x + r; ++column) {
                if ((row - y) * (row - y) + (column - x) * (column - x) <= r * r) {
                    background(column, row);
                }
            }
        }
    }
    for (int speck = source.below(40); speck > 0; --speck) {
        background(step * source.below(view.width / step), step * source.below(view.height / step));
    }
    return depth;
}

TEST(SurfaceBuilderGridHoles, OnePassFillsThePropertyScenesAsTheWalksDid)
{
    std::size_t filled = 0;
    for (int shape = 0; shape < SyntheticScene::kShapes; ++shape) {
        for (std::uint32_t seed = 0; seed < 40; ++seed) {
            ByteSource source = ByteSource::fromSeed(seed);
            const SyntheticScene scene(static_cast<SyntheticScene::Shape>(shape), source);
            const int size = scene.size();
            const int step = zorvSurfaceBuilder::gridStep(size);
            ByteSource patches = ByteSource::fromSeed(seed + 1000);
            for (std::vector<unsigned char>& mask : scene.paintTwoStrokes(source)) {
                zorvSurfaceBuilder::fillSeletedRegion(mask.data(), size, size);
                zorvSurfaceBuilder::DepthView view = scene.depthView();
                const std::vector<float> depth = withBackgroundPatches(view, step, patches);
                view.depth = depth.data();
                const auto sample = [&](zorvHalfMesh* mesh, zorvSurfaceGrid* grid) {
                    zorvSurfaceBuilder::sampleVertices(mesh, {mask.data(), size, size}, view, grid);
                };
                std::size_t holes = 0;
                EXPECT_TRUE(fillsAlike(size, size, step, sample, &holes)) << "seed " << seed << " shape " << shape;
                filled += holes;
            }
        }
    }
    // The scenes have gaps to close, or the comparison would prove little.
    EXPECT_GT(filled, 100u);
}

// Nodes holding vertices at random, on views whose width and height are not
// multiples of the step, so that raster order runs on into other rows at
// other columns, and on views of one row or one column of nodes.
TEST(SurfaceBuilderGridHoles, OnePassFillsRandomGridsOfOtherSizesAsTheWalksDid)
{
    const struct {
        int width;
        int height;
        int step;
    } views[] = {{97, 61, 12},  {61, 97, 17},  {250, 131, 22}, {131, 250, 27}, {48, 48, 12},
                 {300, 12, 12}, {12, 300, 12}, {1, 1, 12},     {30, 30, 1}};
    for (const auto& view : views) {
        for (int density : {3, 25, 60, 90}) {
            for (std::uint32_t seed = 0; seed < 8; ++seed) {
                const auto sample = [&](zorvHalfMesh* mesh, zorvSurfaceGrid* grid) {
                    // At most eight bytes a node.
                    ByteSource source = ByteSource::fromSeed(seed, 8 * grid->count());
                    for (std::size_t node = 0; node < grid->count(); ++node) {
                        if (source.below(100) < density) {
                            auto* p = new Point3D{};
                            p->x = source.between(-1.0f, 1.0f);
                            p->y = source.between(-1.0f, 1.0f);
                            p->z = source.between(-1.0f, 1.0f);
                            (*grid)[node] = mesh->addVertex(-1, p);
                        }
                    }
                };
                EXPECT_TRUE(fillsAlike(view.width, view.height, view.step, sample))
                    << view.width << " x " << view.height << " step " << view.step << " density " << density << " seed "
                    << seed;
            }
        }
    }
}

} // namespace
