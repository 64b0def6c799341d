/*
 * Builds flat meshes, an orthographic view and matching depth maps for the mesh tests.
 * flatSurface() places the vertices itself and leaves the faces to the builder's own cell pass, so
 * their order follows the builder. coverage() projects its rectangle through the matrix of the
 * view it is given, which lines the map up with a surface seen in that same view.
 */
#include "SurfaceFixtures.h"

#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceGrid.h"

std::unique_ptr<zorvHalfMesh> flatSurface(const FlatGrid& grid)
{
    auto mesh = std::make_unique<zorvHalfMesh>();
    // One pixel per node, step 1: the builder's cell pass over that grid.
    zorvSurfaceGrid ids(grid.columns, grid.rows, 1);
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.columns; ++c) {
            auto* p = new zorvEntities::Point3D{};
            p->x = grid.x0 + c * grid.step;
            p->y = grid.y0 + r * grid.step;
            ids.at(r, c) = mesh->addVertex(-1, p);
        }
    }
    zorvSurfaceBuilder::addCellTriangles(mesh.get(), ids);
    mesh->setBoundary();
    mesh->computeNormals();
    return mesh;
}

zorvZipOverlap::View squareView(int size)
{
    zorvZipOverlap::View view{size,
                              size,
                              vmath::Matrix4<float>(),
                              {0, 0, size, size},
                              vmath::Matrix4<float>(),
                              vmath::Vector3<float>(0.0f, 0.0f, -1.0f)};
    // x = 1.3 scales to 1, the edge of the view, and x = 0 lands in the middle. Entries not set
    // here keep the matrix's default values.
    view.mvp.at(0, 0) = 1.0f / 1.3f;
    view.mvp.at(1, 1) = 1.0f / 1.3f;
    // A larger z is nearer. The plane z = 0 gets window depth 0.5, the value coverage() writes.
    view.mvp.at(2, 2) = -1.0f;
    return view;
}

std::vector<float> coverage(const zorvZipOverlap::View& view, float x0, float y0, float x1, float y1)
{
    std::vector<float> map(static_cast<std::size_t>(view.width * view.height), 1.0f);
    float low[3];
    float high[3];
    zorvSurfaceBuilder::glProject(x0, y0, 0.0f, view.mvp, view.viewport.data(), low);
    zorvSurfaceBuilder::glProject(x1, y1, 0.0f, view.mvp, view.viewport.data(), high);
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            // The pixel's centre decides, edges included. Corners given in the wrong order (x0 >
            // x1) would mark nothing.
            if (x + 0.5f >= low[0] && x + 0.5f <= high[0] && y + 0.5f >= low[1] && y + 0.5f <= high[1]) {
                map[static_cast<std::size_t>(y * view.width + x)] = 0.5f;
            }
        }
    }
    return map;
}

long countFaces(const zorvHalfMesh& mesh)
{
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    return static_cast<long>(faces.size());
}
