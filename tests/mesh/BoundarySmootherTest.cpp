/*
 * Checks a smoother that pulls a rim vertex halfway towards the midpoint of its two rim
 * neighbours. The smoothing tests build a small mesh, copy or note positions, smooth the mesh in
 * place and compare. The smoother takes either the whole rim or a list of half-edges, whose
 * origins are the vertices it may move. The last test calls the two area functions directly on
 * loose points.
 */
#include "Decimate.h"
#include "MeshValidator.h"
#include "SurfaceFixtures.h"
#include "zorvBoundarySmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

// The points are copied by value, so smoothing the mesh in place afterwards leaves the snapshot as
// it was.
std::map<long, Point3D> positions(const zorvHalfMesh& mesh)
{
    std::map<long, Point3D> out;
    std::vector<long> ids;
    mesh.getAllVertices(&ids);
    for (long id : ids) {
        out[id] = *static_cast<Point3D*>(mesh.getVGeomPtr(id));
    }
    return out;
}

// Compares exactly, without a tolerance, so the smallest shift counts. A vertex id missing from
// `before` makes `at` throw, so the mesh must not gain vertices between the snapshot and the
// count.
int movedCount(const std::map<long, Point3D>& before, const zorvHalfMesh& mesh)
{
    int moved = 0;
    for (const auto& entry : positions(mesh)) {
        const Point3D& old = before.at(entry.first);
        moved += (old.x != entry.second.x || old.y != entry.second.y || old.z != entry.second.z) ? 1 : 0;
    }
    return moved;
}

Point3D at(float x, float y, float z)
{
    Point3D p{};
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

TEST(BoundarySmoother, MovesOnlyTheCornersOfAStraightRimAndNothingWithoutPasses)
{
    Decimate decimate;
    zorvBoundarySmoother smoother(decimate);
    std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 5, 5, 0.1f});
    const std::map<long, Point3D> before = positions(*mesh);

    smoother.laplacianSmooth(mesh.get(), 0);
    EXPECT_EQ(movedCount(before, *mesh), 0);

    // On the straight sides each vertex is the midpoint of its rim
    // neighbours; only the four corners are pulled inwards.
    smoother.laplacianSmooth(mesh.get(), 1);
    EXPECT_EQ(movedCount(before, *mesh), 4);
    EXPECT_TRUE(isValidMesh(*mesh));
}

TEST(BoundarySmoother, RefusesAMoveThatFlattensTheRimTriangle)
{
    Decimate decimate;
    zorvBoundarySmoother smoother(decimate);
    // A flat triangle: its apex would move halfway to the base's midpoint.
    zorvHalfMesh mesh;
    // At z = 1 the triangle lies off any plane through the origin, where its signed area would be
    // 0 whatever its shape. An accepted move would take the apex from y = 0.3 to 0.15.
    const long apex = mesh.addVertex(-1, new Point3D(at(0.0f, 0.3f, 1.0f)));
    const long left = mesh.addVertex(-1, new Point3D(at(-0.95f, 0.0f, 1.0f)));
    const long right = mesh.addVertex(-1, new Point3D(at(0.95f, 0.0f, 1.0f)));
    ASSERT_NE(mesh.addTriangle(-1, right, apex, left, nullptr), -1);
    mesh.setBoundary();
    smoother.laplacianSmooth(&mesh, 1);
    const auto* p = static_cast<Point3D*>(mesh.getVGeomPtr(apex));
    EXPECT_FLOAT_EQ(p->y, 0.3f);
    EXPECT_TRUE(isValidMesh(mesh));
}

// The rim half-edge leaving the vertex at (x, y).
HalfEdge* rimAt(zorvHalfMesh& mesh, float x, float y)
{
    // Follows `next` once round the closed rim loop; inner vertices are not visited, and a
    // position with no rim vertex gives null.
    HalfEdge* h = mesh.getBoundary();
    do {
        const auto* p = static_cast<Point3D*>(h->origin->geom);
        if (std::abs(p->x - x) < 1e-5f && std::abs(p->y - y) < 1e-5f) {
            return h;
        }
        h = h->next;
    } while (h != mesh.getBoundary());
    return nullptr;
}

TEST(BoundarySmoother, SmoothsOnlyTheFrontItIsGiven)
{
    Decimate decimate;
    zorvBoundarySmoother smoother(decimate);
    std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 5, 5, 0.1f});
    // One vertex in the middle of the lower side pushed out of line.
    HalfEdge* bumped = rimAt(*mesh, 0.2f, 0.0f);
    HalfEdge* straight = rimAt(*mesh, 0.0f, 0.2f);
    ASSERT_TRUE(bumped && straight);
    // The bump has to precede the snapshot, or it would itself count as a move.
    static_cast<Point3D*>(bumped->origin->geom)->z = 0.05f;
    const std::map<long, Point3D> before = positions(*mesh);
    smoother.laplacianSmooth(mesh.get(), std::vector<HalfEdge*>{}, 2);
    EXPECT_EQ(movedCount(before, *mesh), 0);
    smoother.laplacianSmooth(mesh.get(), std::vector<HalfEdge*>{straight}, 2);
    EXPECT_EQ(movedCount(before, *mesh), 0) << "a vertex in line stays";
    smoother.laplacianSmooth(mesh.get(), std::vector<HalfEdge*>{bumped}, 1);
    EXPECT_EQ(movedCount(before, *mesh), 1);
    // The neighbours lie at z = 0, so one pass halves the bump: 0.05 + (0 - 0.05) / 2 = 0.025.
    EXPECT_FLOAT_EQ(static_cast<Point3D*>(bumped->origin->geom)->z, 0.025f);
}

TEST(BoundarySmoother, TriangleMeasures)
{
    const Point3D o = at(0, 0, 0);
    const Point3D x = at(1, 0, 0);
    const Point3D y = at(0, 1, 0);
    EXPECT_FLOAT_EQ(zorvBoundarySmoother::computeArea(&o, &x, &y), 0.5f);
    // Three points in a plane through the origin.
    EXPECT_FLOAT_EQ(zorvBoundarySmoother::computeSignedFaceArea(&o, &x, &y), 0.0f);
    const Point3D a = at(1, 0, 0);
    const Point3D b = at(0, 1, 0);
    const Point3D c = at(0, 0, 2);
    // The signed measure is the whole determinant of the three points, 1 * 1 * 2 = 2, not half of
    // it; swapping two points flips the sign.
    EXPECT_FLOAT_EQ(zorvBoundarySmoother::computeSignedFaceArea(&a, &b, &c), 2.0f);
    EXPECT_FLOAT_EQ(zorvBoundarySmoother::computeSignedFaceArea(&b, &a, &c), -2.0f);
}

} // namespace
