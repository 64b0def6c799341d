#include "zorvSurfaceBuilder.h"

#include "zorvBoundarySmoother.h"
#include "zorvHalfMesh.h"
#include "zorvSurfaceGrid.h"
#include "zorvSurfaceTopology.h"

#include <algorithm>
#include <iterator>

using zorvEntities::Point3D;

namespace {

long addPoint(zorvHalfMesh* mesh, const float* p)
{
    auto* point = new Point3D{};
    point->x = p[0];
    point->y = p[1];
    point->z = p[2];
    return mesh->addVertex(-1, point);
}

// A new vertex at the mean of the four found, summed in their order; 0, and
// no vertex, when one of them is missing.
long meanOf(zorvHalfMesh* mesh, const std::array<long, 4>& found)
{
    if (std::find(found.begin(), found.end(), 0L) != found.end()) {
        return 0;
    }
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (long id : found) {
        const auto* p = static_cast<const Point3D*>(mesh->getVGeomPtr(id));
        sum[0] += p->x;
        sum[1] += p->y;
        sum[2] += p->z;
    }
    const float mean[3] = {sum[0] * 0.25f, sum[1] * 0.25f, sum[2] * 0.25f};
    return addPoint(mesh, mean);
}

// For every node, the first vertex the grid holds now at a node after it in
// raster order; 0 where there is none.
std::vector<long> nextInRasterOrder(const zorvSurfaceGrid& nodes)
{
    std::vector<long> next(nodes.count(), 0);
    long found = 0;
    for (std::size_t node = next.size(); node-- > 0;) {
        next[node] = found;
        found = nodes[node] != 0 ? nodes[node] : found;
    }
    return next;
}

// For every node, the nearest vertex the grid holds now above it in its
// column; 0 where there is none.
std::vector<long> nearestAbove(const zorvSurfaceGrid& nodes)
{
    std::vector<long> above(nodes.count(), 0);
    const std::size_t columns = static_cast<std::size_t>(nodes.columns());
    for (std::size_t node = above.size() - columns; node-- > 0;) {
        const long over = nodes[node + columns];
        above[node] = over != 0 ? over : above[node + columns];
    }
    return above;
}

} // namespace

zorvSurfaceBuilder::zorvSurfaceBuilder(Decimate& decimate)
    : m_decimate(decimate), m_voxelMm(0.0f), m_maxDimPhysical(0.0f), m_outcome(NoDepthMap)
{
}

// Both passes read the mask in raster order: a walk down every column of
// a large view touches a cache line for every pixel.
void zorvSurfaceBuilder::fillSeletedRegion(unsigned char* mask, int width, int height)
{
    if (!mask || width <= 0 || height <= 0) {
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const auto painted = [](unsigned char byte) { return byte != 0; };
    for (int row = 0; row < height; ++row) {
        unsigned char* const begin = mask + static_cast<std::size_t>(row) * w;
        unsigned char* const end = begin + w;
        unsigned char* const first = std::find_if(begin, end, painted);
        if (first >= end - 1) {
            continue;
        }
        unsigned char* const last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), painted).base();
        std::fill(first, last, 1);
    }
    // The first and last painted row of every column, then every pixel
    // between them.
    std::vector<int> first(w, height);
    std::vector<int> last(w, -1);
    for (int row = 0; row < height; ++row) {
        const unsigned char* const bytes = mask + static_cast<std::size_t>(row) * w;
        for (std::size_t column = 0; column < w; ++column) {
            if (bytes[column]) {
                first[column] = std::min(first[column], row);
                last[column] = row;
            }
        }
    }
    for (int row = 0; row < height; ++row) {
        unsigned char* const bytes = mask + static_cast<std::size_t>(row) * w;
        for (std::size_t column = 0; column < w; ++column) {
            if (first[column] <= row && row <= last[column]) {
                bytes[column] = 1;
            }
        }
    }
}

int zorvSurfaceBuilder::gridStep(int viewportHeight)
{
    if (viewportHeight <= 500) {
        return 12;
    }
    if (viewportHeight <= 900) {
        return 17;
    }
    if (viewportHeight <= 1024) {
        return 22;
    }
    return 27;
}

std::unique_ptr<zorvHalfMesh> zorvSurfaceBuilder::buildMesh(const Mask& mask, const DepthView& view,
                                                            const VolumeExtent& volume)
{
    float largest = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        largest = std::max(largest, static_cast<float>(volume.spacing[axis] * volume.dimensions[axis]));
    }
    m_voxelMm = (static_cast<float>(volume.spacing[0]) + static_cast<float>(volume.spacing[1]) +
                 static_cast<float>(volume.spacing[2])) /
                3.0f;
    m_outcome = NoDepthMap;
    if (!view.depth || view.width <= 0 || view.height <= 0 || largest <= 0.0f) {
        return nullptr;
    }
    auto mesh = std::make_unique<zorvHalfMesh>();
    const int step = gridStep(view.viewport[3]);
    zorvSurfaceGrid grid(view.width, view.height, step);
    const int painted = sampleVertices(mesh.get(), mask, view, &grid);
    const bool inFront = !mesh->getHashVertices().empty();
    fillGridHoles(mesh.get(), &grid);
    addCellTriangles(mesh.get(), grid);

    std::vector<long> faces;
    mesh->getAllFaces(&faces);
    if (static_cast<int>(faces.size()) <= kMaxDiscardedFaces) {
        m_outcome = painted == 0 ? NothingPainted : !inFront ? NothingInFront : TooFewFaces;
        return nullptr;
    }
    m_outcome = Built;
    mesh->setBoundary();
    zorvBoundarySmoother(m_decimate).laplacianSmooth(mesh.get(), 2);
    mesh->computeNormals();
    m_maxDimPhysical = largest;
    moveTowardsViewer(mesh.get(), 10.0f / largest);
    return mesh;
}

int zorvSurfaceBuilder::sampleVertices(zorvHalfMesh* mesh, const Mask& mask, const DepthView& view,
                                       zorvSurfaceGrid* grid)
{
    int painted = 0;
    const int step = grid->step();
    for (int node = 0; node < grid->rows(); ++node) {
        for (int across = 0; across < grid->columns(); ++across) {
            const int row = node * step;
            const int column = across * step;
            // A mask of an older size covers only part of the view; the rest
            // counts as unpainted.
            if (row >= mask.height || column >= mask.width ||
                !mask.bytes[static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.width) +
                            static_cast<std::size_t>(column)]) {
                continue;
            }
            ++painted;
            const float depth = view.depth[static_cast<std::size_t>(row) * static_cast<std::size_t>(view.width) +
                                           static_cast<std::size_t>(column)];
            if (static_cast<double>(depth) >= kDepthLimit) {
                continue;
            }
            float p[3];
            glhfUnproject(static_cast<float>(column), static_cast<float>(row), depth, view.mvp, view.viewport.data(),
                          p);
            grid->at(node, across) = addPoint(mesh, p);
        }
    }
    return painted;
}

// An empty node gets the mean of the nearest vertices found forwards and
// backwards in raster order and upwards and downwards in its column. The
// nodes are filled in raster order, so when a node is reached every node
// after it holds what the sampling gave it: forwards is the next sampled
// node, upwards the nearest sampled node above, both known before the pass;
// backwards is the last node passed that holds a vertex and downwards the
// last such node of its column, sampled or filled, both kept during the
// pass. One pass over the nodes, whatever the size of the view.
void zorvSurfaceBuilder::fillGridHoles(zorvHalfMesh* mesh, zorvSurfaceGrid* grid)
{
    zorvSurfaceGrid& nodes = *grid;
    const std::vector<long> forward = nextInRasterOrder(nodes);
    const std::vector<long> up = nearestAbove(nodes);
    std::vector<long> down(static_cast<std::size_t>(nodes.columns()), 0);
    long backward = 0;
    std::size_t node = 0;
    for (int row = 0; row < nodes.rows(); ++row) {
        for (int column = 0; column < nodes.columns(); ++column, ++node) {
            long& id = nodes[node];
            long& below = down[static_cast<std::size_t>(column)];
            if (id == 0 && nodes.cornersCell(row, column)) {
                id = meanOf(mesh, {forward[node], backward, up[node], below});
            }
            if (id != 0) {
                backward = id;
                below = id;
            }
        }
    }
}

// Two triangles per grid cell, clockwise on screen with rows upwards, so
// that their normals face the viewer of the painting view.
void zorvSurfaceBuilder::addCellTriangles(zorvHalfMesh* mesh, const zorvSurfaceGrid& grid)
{
    for (int row = 0; row < grid.rows(); ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            if (!grid.cornersCell(row, column)) {
                continue;
            }
            const long v = grid.at(row, column);
            const long u = grid.at(row, column + 1);
            const long w = grid.at(row + 1, column);
            const long s = grid.at(row + 1, column + 1);
            if (u && v && w) {
                mesh->addTriangle(-1, u, v, w, nullptr);
            }
            if (s && u && w) {
                mesh->addTriangle(-1, s, u, w, nullptr);
            }
        }
    }
}

// Vertices outside every face keep their place.
void zorvSurfaceBuilder::moveTowardsViewer(zorvHalfMesh* mesh, float distance)
{
    for (long id : zorvSurfaceTopology::verticesInFaces(mesh)) {
        auto* p = static_cast<Point3D*>(mesh->getVGeomPtr(id));
        p->x += p->nx * distance;
        p->y += p->ny * distance;
        p->z += p->nz * distance;
    }
}

void zorvSurfaceBuilder::glhfUnproject(float winx, float winy, float winz, const vmath::Matrix4<float>& m,
                                       const int* viewport, float* out)
{
    const float qx = (winx - static_cast<float>(viewport[0])) / static_cast<float>(viewport[2]);
    const float qy = (winy - static_cast<float>(viewport[1])) / static_cast<float>(viewport[3]);
    const vmath::Vector4<float> p(static_cast<float>(2.0 * qx - 1.0), static_cast<float>(2.0 * qy - 1.0),
                                  static_cast<float>(2.0 * winz - 1.0), 1.0f);
    const vmath::Vector4<float> r = m.inverse() * p;
    if (r.w == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

void zorvSurfaceBuilder::glProject(float x, float y, float z, const vmath::Matrix4<float>& m, const int* viewport,
                                   float* out)
{
    const vmath::Vector4<float> r = m * vmath::Vector4<float>(x, y, z, 1.0f);
    out[0] = static_cast<float>(viewport[0] + viewport[2] * (r.x + 1.0f) * 0.5f);
    out[1] = static_cast<float>(viewport[1] + viewport[3] * (r.y + 1.0f) * 0.5f);
    out[2] = (r.z + 1.0f) * 0.5f;
}
