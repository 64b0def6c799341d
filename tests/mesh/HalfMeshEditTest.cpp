// Collapse, flip, split and the geometry of the half-edge mesh.

#include "LogCapture.h"
#include "MeshFixtures.h"
#include "MeshValidator.h"
#include "zorvHalfMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Loop;
using zorvEntities::Point3D;

namespace {

// The 3 x 3 grid, ids
//   6 7 8
//   3 4 5
//   0 1 2
// with the diagonals 0-4, 1-5, 3-7 and 4-8; 4 is the only inner vertex.
void buildSquare3(zorvHalfMesh& mesh)
{
    // The boundary has to be set after the last triangle, since boundaryCycle and
    // moveRimToAbsorbedOuterLoop start from the half-edge it stores.
    buildGrid(mesh, 3, 3);
    mesh.setBoundary();
}

// The sizes of a mesh as the edit tests compare them. Faces are triangles without outer loops,
// while vertices include points that no edge uses.
struct Counts {
    std::size_t vertices;
    std::size_t faces;
    std::size_t edges;
};

Counts countsOf(const zorvHalfMesh& mesh)
{
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    return Counts{mesh.getHashVertices().size(), faces.size(), mesh.getHashEdges().size()};
}

// A set drops the starting corner and the direction of the ring, so an edit may store a face from
// another half-edge without failing the comparison. Direction is checked by facesDownwards
// instead.
std::set<long> cornerSet(const zorvHalfMesh& mesh, long face)
{
    std::vector<long> corners;
    mesh.getFVertices(face, &corners);
    return std::set<long>(corners.begin(), corners.end());
}

// Face ids are dropped, so an edit may give a corner triple to either face. Two faces on the same
// three corners would merge into one entry.
std::set<std::set<long>> faceSets(const zorvHalfMesh& mesh)
{
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    std::set<std::set<long>> sets;
    for (long face : faces)
        sets.insert(cornerSet(mesh, face));
    return sets;
}

// Every vertex of a flat surface in z = 0 listed counter-clockwise has the
// normal (0, 0, -1): a face turned over by an edit shows up here.
testing::AssertionResult facesDownwards(zorvHalfMesh& mesh)
{
    // Edits move and remove faces, so the normals are computed anew before they are read.
    mesh.computeNormals();
    for (const auto& entry : mesh.getHashVertices()) {
        const Point3D& p = *static_cast<const Point3D*>(entry.second->geom);
        // A vertex without a half-edge lies in no face and has no direction to check, so it is
        // passed over.
        if (entry.second->half != nullptr && std::fabs(p.nz + 1.0f) > 1e-5f)
            return testing::AssertionFailure() << "vertex " << entry.first << " normal z " << p.nz;
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(HalfMeshCollapse, EachCaseRemovesItsFacesAndKeepsTheMeshSound)
{
    // The grid starts with 9 vertices, 8 faces and 16 edges. An inner collapse takes one vertex,
    // two faces and three edges, giving 8, 6 and 13. On the rim there is one face to lose, so one
    // vertex, one face and two edges go, giving 8, 7 and 14, and the rim shrinks from 8 to 7.
    struct Case {
        const char* name;
        long from, to;
        bool onFace;           // the half-edge from `from` to `to` lies in a face
        bool outerStartsThere; // the outer loop starts at the half-edge that goes
        int removedFaces;
        Counts after;
        std::size_t rim;
    };
    const std::vector<Case> cases{
        {"inner", 5, 4, true, false, 2, {8, 6, 13}, 8},
        {"face side", 1, 0, true, false, 1, {8, 7, 14}, 7},
        {"face side, outer loop at the twin", 1, 0, true, true, 1, {8, 7, 14}, 7},
        {"outer side", 0, 1, false, false, 1, {8, 7, 14}, 7},
        {"outer side, outer loop at the edge", 0, 1, false, true, 1, {8, 7, 14}, 7},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        buildSquare3(mesh);
        HalfEdge* e = mesh.findHalfEdge(c.from, c.to);
        ASSERT_NE(e, nullptr) << c.name;
        ASSERT_EQ(zorvEntities::isFace(e), c.onFace) << c.name;
        // The outer loop is made to start at the rim half-edge that the collapse frees: the twin
        // when the given half-edge lies in a face, otherwise the half-edge itself. The collapse
        // must move the start on, or the loop would name a freed record.
        if (c.outerStartsThere)
            mesh.setOuterLoop(c.onFace ? e->twin : e);
        // This has to be a copy. A reference would point to the mesh's own point and compare it
        // with itself after the collapse.
        const Point3D kept = positionOf(mesh, c.from);
        EXPECT_TRUE(mesh.isOkCollapse(e)) << c.name;

        // The origin of the half-edge stays and its destination goes. With a null second argument
        // the kept vertex must not move.
        EXPECT_EQ(mesh.collapseEdge(e, nullptr), c.removedFaces) << c.name;
        const Counts after = countsOf(mesh);
        EXPECT_EQ(after.vertices, c.after.vertices) << c.name;
        EXPECT_EQ(after.faces, c.after.faces) << c.name;
        EXPECT_EQ(after.edges, c.after.edges) << c.name;
        EXPECT_EQ(mesh.getHashVertices().count(c.to), 0u) << c.name;
        EXPECT_EQ(positionOf(mesh, c.from).x, kept.x) << c.name;
        EXPECT_EQ(positionOf(mesh, c.from).y, kept.y) << c.name;
        EXPECT_EQ(boundaryCycle(mesh).size(), c.rim) << c.name;
        EXPECT_TRUE(isValidMesh(mesh)) << c.name;
        EXPECT_TRUE(facesDownwards(mesh)) << c.name;
    }
}

TEST(HalfMeshCollapse, ALonePairHasNoFaceToCollapse)
{
    zorvHalfMesh mesh;
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 2, 1, 0);
    HalfEdge* lone = mesh.addHalfEdge(1, 2);
    {
        const LogCapture log("zorv.mesh");
        // With no face on either side there is nothing to remove: the call logs, returns 0 and
        // leaves both vertices and the edge.
        EXPECT_EQ(mesh.collapseEdge(lone, nullptr), 0);
        EXPECT_EQ(log.text(), "NENHUMA ARESTA\n");
    }
    EXPECT_EQ(mesh.getHashVertices().size(), 2u);
    EXPECT_EQ(mesh.getHashEdges().size(), 1u);
    EXPECT_FALSE(mesh.isOkCollapse(lone));
    // The lone pair counts as a disc: 2 vertices, 1 edge and no face give 1, and its two halves
    // form a single outer cycle.
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshCollapse, UnsoundCollapsesAreRefused)
{
    // The triangle 0 1 2 split at its inner vertex 3, which has three faces.
    const auto buildSplitTriangle = [](zorvHalfMesh& m) {
        addPoint(m, 0, 0, 0);
        addPoint(m, 1, 2, 0);
        addPoint(m, 2, 1, 2);
        addPoint(m, 3, 1, 0.7f);
        m.addTriangle(0, 0, 1, 3, nullptr);
        m.addTriangle(1, 1, 2, 3, nullptr);
        m.addTriangle(2, 2, 0, 3, nullptr);
        m.setBoundary();
    };
    // Two faces on the three edges of 0 1 2, both sides of every edge: the
    // faces on the edge 0 1 share their third vertex, as a kept vertex
    // with two neighbours between two parallel edges makes them after a
    // zip.
    const auto buildPillow = [](zorvHalfMesh& m) {
        addPoint(m, 0, 0, 0);
        addPoint(m, 1, 1, 0);
        addPoint(m, 2, 0, 1);
        m.addTriangle(0, 0, 1, 2, nullptr);
        m.addTriangle(1, 0, 2, 1, nullptr);
    };
    // Each case asks isOkCollapse about one half-edge without collapsing it. Direction matters,
    // because `from` is the vertex that stays: 5 to 4 removes the inner vertex and is accepted,
    // while 4 to 1 would remove a rim vertex through an inner edge and is refused.
    struct Case {
        const char* name;
        std::function<void(zorvHalfMesh&)> build;
        long from, to;
        bool accepted;
    };
    // In the first case both ends of the inner edge 1-5 are on the rim, and joining them would
    // pinch off the corner at 2. In the split triangle, collapsing 1-0 removes the face 0 1 3 and
    // would leave two faces on the same corners 1, 2 and 3. Collapsing 0-3 instead leaves one
    // plain triangle.
    const std::vector<Case> cases{
        {"inner edge between two boundary vertices", buildSquare3, 1, 5, false},
        {"inner vertex into a boundary vertex", buildSquare3, 4, 1, false},
        {"boundary vertex kept, inner vertex removed", buildSquare3, 5, 4, true},
        {"boundary edge", buildSquare3, 0, 1, true},
        {"third vertex with only three faces", buildSplitTriangle, 1, 0, false},
        {"edge into the vertex with three faces", buildSplitTriangle, 0, 3, true},
        {"faces sharing their third vertex", buildPillow, 0, 1, false},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        c.build(mesh);
        HalfEdge* e = mesh.findHalfEdge(c.from, c.to);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(mesh.isOkCollapse(e), c.accepted) << c.name;
    }
    zorvHalfMesh mesh;
    // A null half-edge gets the answer false and is not followed.
    EXPECT_FALSE(mesh.isOkCollapse(nullptr));
}

TEST(HalfMeshCollapse, ATurnThatDoesNotCloseEndsTheCollapseWithNothingChanged)
{
    zorvHalfMesh mesh;
    buildSquare3(mesh);
    // Of the half-edges between 5 and 4 this one arrives at 4, so its next leaves 4 and can start
    // the turn around that vertex.
    HalfEdge* e = faceHalfEdge(mesh, 5, 4);
    HalfEdge* n = e->next;
    std::vector<HalfEdge*> fan;
    ASSERT_TRUE(zorvEntities::walkAroundVertex(n, 100, &fan));
    // Vertex 4 has the neighbours 0, 1, 3, 5, 7 and 8, so a full turn meets six half-edges.
    ASSERT_EQ(fan.size(), 6u);
    // Send the turn around vertex 4 back and forth between two half-edges.
    HalfEdge* skipped = fan[2]->twin->next;
    fan[2]->twin->next = fan[1];

    // The turn has to be checked before the first record is changed. That is what lets the
    // collapse return 0 with all nine vertices still there.
    EXPECT_EQ(mesh.collapseEdge(e, nullptr), 0);
    EXPECT_FALSE(mesh.isOkCollapse(e));
    EXPECT_EQ(countsOf(mesh).vertices, 9u);
    // The search for a half-edge from 4 turns around the same vertex and must also end, even
    // though the wanted destination does not exist.
    EXPECT_EQ(mesh.findHalfEdge(4, 99), nullptr);

    // The link is put back first, because the validator would report the changed ring.
    fan[2]->twin->next = skipped;
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshCollapse, ARimTakenOverFromAnotherSurfaceCollapsesAsABoundary)
{
    zorvHalfMesh mesh;
    buildSquare3(mesh);
    Loop* absorbed = moveRimToAbsorbedOuterLoop(mesh);
    // The collapse below frees this rim half-edge, from 0 to 1.
    absorbed->half = mesh.findHalfEdge(0, 1);

    HalfEdge* e = faceHalfEdge(mesh, 1, 0);
    EXPECT_TRUE(mesh.isOkCollapse(e));
    EXPECT_EQ(mesh.collapseEdge(e, nullptr), 1);
    EXPECT_TRUE(zorvEntities::isOuter(absorbed->half));
    // The new start has to belong to the same loop, not merely be some outer half-edge.
    EXPECT_EQ(absorbed->half->loop, absorbed);
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshCollapse, LongSequencesOfCollapsesKeepTheMeshSound)
{
    // The shortest acceptable edge first, over a bumpy grid, down to a few
    // faces; the validator runs after every collapse and the sanitizer build
    // sees every record freed once.
    zorvHalfMesh mesh;
    buildGrid(mesh, 9, 8, [](float x, float y) { return 0.3f * std::sin(x) * std::cos(0.7f * y); });
    mesh.setBoundary();
    int collapses = 0;
    // Each round collects the faces anew, since the last collapse freed records that older
    // pointers may name. The loop ends because a collapse must remove at least one face and the
    // count of faces is finite.
    for (;;) {
        std::vector<long> faces;
        mesh.getAllFaces(&faces);
        HalfEdge* shortest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (long face : faces) {
            // Walking the sides of each face meets an inner edge once from either end. Both
            // directions are worth trying, as isOkCollapse may accept one and refuse the other.
            HalfEdge* side = mesh.getPointerFace(face)->half;
            for (int i = 0; i < 3; ++i, side = side->next) {
                const Point3D& a = positionOf(mesh, side->origin->id);
                const Point3D& b = positionOf(mesh, side->next->origin->id);
                const float length = std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
                // The length is compared first, so the more costly test around the vertices runs
                // just for sides that would win. On equal lengths the first one found stays.
                if (length < best && mesh.isOkCollapse(side)) {
                    best = length;
                    shortest = side;
                }
            }
        }
        if (shortest == nullptr)
            break;
        const int removed = mesh.collapseEdge(shortest, nullptr);
        ASSERT_GT(removed, 0);
        ++collapses;
        ASSERT_TRUE(isValidMesh(mesh)) << "after collapse " << collapses;
    }
    // The 9 x 8 grid starts with 72 vertices. This bound makes the test fail if sound collapses
    // are refused early and the loop stops with much of the grid left.
    EXPECT_GT(collapses, 40);
}

TEST(HalfMeshFlip, TheEdgeTurnsToTheOppositeVertices)
{
    zorvHalfMesh mesh;
    buildGrid(mesh, 2, 2);
    mesh.setBoundary();
    {
        const LogCapture log("zorv.mesh");
        // A boundary edge has a face on one side and no second opposite vertex to turn to. The
        // refusal must hold from either half-edge and log nothing.
        EXPECT_FALSE(mesh.flip(mesh.findHalfEdge(0, 1)));
        EXPECT_FALSE(mesh.flip(mesh.findHalfEdge(1, 0)));
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(faceSets(mesh), (std::set<std::set<long>>{{0, 1, 3}, {0, 2, 3}}));

    // The faces 0 1 3 and 0 3 2 share this diagonal. Their other corners are 1 and 2, so the
    // flipped edge joins those, giving the faces 0 1 2 and 1 2 3.
    HalfEdge* diagonal = mesh.findHalfEdge(0, 3);
    const LogCapture log("zorv.mesh");
    EXPECT_TRUE(mesh.flip(diagonal));
    const std::string trace = log.text();
    EXPECT_NE(trace.find(" -> next = "), std::string::npos);
    EXPECT_NE(trace.find(" -> prev = "), std::string::npos);
    EXPECT_EQ(mesh.findHalfEdge(0, 3), nullptr);
    EXPECT_NE(mesh.findHalfEdge(1, 2), nullptr);
    EXPECT_EQ(faceSets(mesh), (std::set<std::set<long>>{{0, 1, 2}, {1, 2, 3}}));
    // A flip reuses the edge: the number of records stays at 5.
    EXPECT_EQ(mesh.getHashEdges().size(), 5u);
    EXPECT_TRUE(isValidMesh(mesh));
    EXPECT_TRUE(facesDownwards(mesh));
}

TEST(HalfMeshSplit, SplittingAddsAVertexAndTheFacesAroundIt)
{
    // The 2 x 2 grid has 4 vertices, 2 faces and 5 edges. Splitting the diagonal cuts both faces
    // and adds one vertex, two faces and three edges: 5, 4 and 8. Splitting a rim edge cuts one
    // face, which gives 5, 3 and 7 and makes the rim one edge longer.
    struct Case {
        const char* name;
        long from, to;
        bool outerStartsThere;
        Counts after;
        std::size_t rim;
    };
    // The 2 x 2 grid: faces (0 1 3) and (0 3 2), diagonal 0-3.
    const std::vector<Case> cases{
        {"inner edge", 0, 3, false, {5, 4, 8}, 4},
        {"boundary edge, outer half-edge given", 0, 1, false, {5, 3, 7}, 5},
        {"boundary edge, face half-edge given", 1, 0, false, {5, 3, 7}, 5},
        {"boundary edge, outer loop starts there", 0, 1, true, {5, 3, 7}, 5},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        buildGrid(mesh, 2, 2);
        mesh.setBoundary();
        HalfEdge* e = mesh.findHalfEdge(c.from, c.to);
        ASSERT_NE(e, nullptr) << c.name;
        // The outer loop is pointed at the outer half of the edge about to be split, so the split
        // has to leave it with a valid start.
        if (c.outerStartsThere)
            mesh.setOuterLoop(zorvEntities::isOuter(e) ? e : e->twin);
        const Point3D& a = positionOf(mesh, c.from);
        const Point3D& b = positionOf(mesh, c.to);
        // The midpoint keeps the flat outline, so the normal check below still applies. It is made
        // with new because the mesh holds on to it after a successful split.
        Point3D* middle = new Point3D{(a.x + b.x) / 2, (a.y + b.y) / 2, 0, {}, 0, 0, 0};

        EXPECT_EQ(mesh.splitEdge(e, middle, 40), 40) << c.name;
        const Counts after = countsOf(mesh);
        EXPECT_EQ(after.vertices, c.after.vertices) << c.name;
        EXPECT_EQ(after.faces, c.after.faces) << c.name;
        EXPECT_EQ(after.edges, c.after.edges) << c.name;
        EXPECT_EQ(mesh.findHalfEdge(c.from, c.to), nullptr) << c.name;
        EXPECT_NE(mesh.findHalfEdge(c.from, 40), nullptr) << c.name;
        EXPECT_NE(mesh.findHalfEdge(40, c.to), nullptr) << c.name;
        EXPECT_EQ(boundaryCycle(mesh).size(), c.rim) << c.name;
        EXPECT_TRUE(isValidMesh(mesh)) << c.name;
        EXPECT_TRUE(facesDownwards(mesh)) << c.name;
    }
}

TEST(HalfMeshSplit, NothingIsSplitWithoutAFaceOrWithATakenId)
{
    zorvHalfMesh mesh;
    buildGrid(mesh, 2, 2);
    addPoint(mesh, 10, 5, 5);
    addPoint(mesh, 11, 6, 5);
    HalfEdge* lone = mesh.addHalfEdge(10, 11);
    // This point is on the stack, so a refused split must neither keep nor delete it. The two
    // refusals come from different causes: the lone pair has no face, and id 2 is taken.
    Point3D spare{};
    EXPECT_EQ(mesh.splitEdge(lone, &spare, -1), -1);
    EXPECT_EQ(mesh.splitEdge(mesh.findHalfEdge(0, 3), &spare, 2), -1);
    EXPECT_EQ(countsOf(mesh).vertices, 6u);
    EXPECT_EQ(countsOf(mesh).edges, 6u);
    // The grid and the lone pair each contribute 1 to the Euler characteristic and one outer cycle
    // each, hence 2 and 2.
    EXPECT_TRUE(isValidMesh(mesh, MeshShape{2, 2}));
}

TEST(HalfMeshGeometry, QualityAndVectorHelpers)
{
    // The q in the names agrees with 4 * sqrt(3) * area over the sum of the squared sides, which
    // is 1 for an equilateral triangle. The right isosceles one has area 0.5 and squares 1 + 1 +
    // 2, so 3.464 / 4 = 0.866. The cases at 0.50 and 0.48 enclose the limit. For three equal
    // points the quotient is 0 / 0, and the expected answer is false.
    struct Case {
        const char* name;
        float points[3][2];
        bool degenerate;
    };
    const std::vector<Case> cases{
        {"equilateral", {{0, 0}, {1, 0}, {0.5f, 0.8660254f}}, false},
        {"right isosceles, q 0.866", {{0, 0}, {1, 0}, {0, 1}}, false},
        {"flat isosceles 1 1 1.9, q 0.366", {{0, 0}, {1.9f, 0}, {0.95f, 0.3122499f}}, true},
        {"isosceles, q 0.50", {{0, 0}, {1, 0}, {0.5f, 0.2320508f}}, false},
        {"isosceles, q 0.48", {{0, 0}, {1, 0}, {0.5f, 0.2214346f}}, true},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, true},
        {"one point three times", {{1, 1}, {1, 1}, {1, 1}}, false},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        for (int i = 0; i < 3; ++i)
            addPoint(mesh, i, c.points[i][0], c.points[i][1]);
        mesh.addTriangle(0, 0, 1, 2, nullptr);
        EXPECT_EQ(mesh.isDegenerate(mesh.getPointerFace(0)->half), c.degenerate) << c.name;
    }

    zorvHalfMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 2, 0);
    addPoint(mesh, 2, 0, 3);
    // The area is taken from three vertex ids and needs no face between them: 2 * 3 / 2 = 3.
    EXPECT_FLOAT_EQ(mesh.computeArea(0, 1, 2), 3.0f);

    float v[3] = {3, 4, 0};
    // The length before scaling is returned and the vector is scaled in place: 3 / 5 = 0.6.
    EXPECT_FLOAT_EQ(zorvHalfMesh::normalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    // 1e-39 lies below the smallest normal float, about 1.175e-38. Such a vector must be left as
    // it is, since dividing by so small a length, or by a square that underflows to 0, gives no
    // usable direction.
    float tiny[3] = {1e-39f, 0, 0};
    EXPECT_LE(zorvHalfMesh::normalize(tiny), 1.1754944e-38f);
    EXPECT_EQ(tiny[0], 1e-39f);
}
