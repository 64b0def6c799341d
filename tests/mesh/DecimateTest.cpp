// Quality tests, quadrics, penalties, heap and simplification of Decimate.

#include "Decimate.h"
#include "MeshFixtures.h"
#include "MeshValidator.h"
#include "zorvHalfMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// The initialiser is positional: after z come the three spare floats as an array, then the normal.
// Reordering the fields of Point3D would silently put values in the wrong place.
Point3D at(float x, float y, float z = 0.0f)
{
    return Point3D{x, y, z, {0, 0, 0}, 0, 0, 0};
}

// The regular hexagon fan around vertex 0 in the plane z = 1 (where the
// orientation test measures the turn of a face), corner 1 placed at `first`.
void buildHexagonFan(zorvHalfMesh& mesh, float firstX = 1.0f, float firstY = 0.0f)
{
    addPoint(mesh, 0, 0, 0, 1);
    addPoint(mesh, 1, firstX, firstY, 1);
    const float corners[5][2] = {{0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}};
    for (int i = 0; i < 5; ++i)
        addPoint(mesh, i + 2, corners[i][0], corners[i][1], 1);
    // Face i joins the centre to corner i + 1 and the one after it. The modulo closes the fan:
    // face 5 is (0, 6, 1).
    for (int i = 0; i < 6; ++i)
        mesh.addTriangle(i, 0, i + 1, (i + 1) % 6 + 1, nullptr);
    mesh.setBoundary();
}

std::map<long, Point3D> boundaryPositions(const zorvHalfMesh& mesh)
{
    std::map<long, Point3D> positions;
    for (const auto& entry : mesh.getHashVertices()) {
        if (entry.second->boundary)
            positions[entry.first] = *static_cast<const Point3D*>(entry.second->geom);
    }
    return positions;
}

std::size_t faceCount(const zorvHalfMesh& mesh)
{
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    return faces.size();
}

// A curved surface, at most 0.4 away from z = 0, so that neighbouring faces lie in different
// planes and collapses do not all cost 0 as on a flat grid.
float bump(float x, float y)
{
    return 0.4f * std::sin(0.6f * x) * std::cos(0.5f * y);
}

} // namespace

TEST(DecimateQuality, TrianglesBelowEachThresholdAreDegenerate)
{
    struct Case {
        const char* name;
        Point3D p1, p2, p3;
        // The three limits belong to three ways of calling the test: 0.45 when it is given points,
        // 0.40 when it is given a face id alone, and 0.30 when that limit is passed in.
        bool below045, below040, below030;
    };
    // The q in the names is 4 * sqrt(3) * area / (sum of the squared sides), which is 1 for an
    // equilateral triangle. For the right isosceles one it is 6.928 * 0.5 / (1 + 1 + 2) = 0.866.
    // Three equal points give NaN, which compares false with any limit and so does not count as
    // degenerate. The last case is collinear when seen along z, so it fails if z is left out of
    // the measure.
    const std::vector<Case> cases{
        {"equilateral, q 1", at(0, 0), at(1, 0), at(0.5f, 0.8660254f), false, false, false},
        {"right isosceles, q 0.866", at(0, 0), at(1, 0), at(0, 1), false, false, false},
        {"sides 1 1 1.9, q 0.366", at(0, 0), at(1.9f, 0), at(0.95f, 0.3122499f), true, true, false},
        // Isosceles on a base of 1, just either side of each threshold.
        {"q 0.46", at(0, 0), at(1, 0), at(0.5f, 0.2110110f), false, false, false},
        {"q 0.44", at(0, 0), at(1, 0), at(0.5f, 0.2007648f), true, false, false},
        {"q 0.41", at(0, 0), at(1, 0), at(0.5f, 0.1856980f), true, false, false},
        {"q 0.39", at(0, 0), at(1, 0), at(0.5f, 0.1758368f), true, true, false},
        {"q 0.31", at(0, 0), at(1, 0), at(0.5f, 0.1376238f), true, true, false},
        {"q 0.29", at(0, 0), at(1, 0), at(0.5f, 0.1283311f), true, true, true},
        {"collinear, q 0", at(0, 0), at(1, 0), at(2, 0), true, true, true},
        {"one point three times, 0 / 0", at(1, 1), at(1, 1), at(1, 1), false, false, false},
        {"out of the plane", at(0, 0, 0), at(0, 1, 0), at(0, 0, 1), false, false, false},
    };
    Decimate decimate;
    for (const Case& c : cases) {
        EXPECT_EQ(decimate.isTurnedDegenerate(c.p1, c.p2, c.p3), c.below045) << c.name;

        // The normals and the three spare floats play no part.
        Point3D n1 = c.p1, n2 = c.p2, n3 = c.p3;
        n1.nx = n2.ny = n3.nz = 9.0f;
        n1.reserved[0] = n2.reserved[1] = n3.reserved[2] = -7.0f;
        EXPECT_EQ(decimate.isTurnedDegenerate(n1, n2, n3), c.below045) << c.name;

        zorvHalfMesh mesh;
        addPoint(mesh, 0, c.p1.x, c.p1.y, c.p1.z);
        addPoint(mesh, 1, c.p2.x, c.p2.y, c.p2.z);
        addPoint(mesh, 2, c.p3.x, c.p3.y, c.p3.z);
        mesh.addTriangle(5, 0, 1, 2, nullptr);
        // The overloads taking a face id find the corners through the registered mesh, so this
        // round's mesh has to replace the previous one, which is already destroyed, before they
        // are called.
        decimate.addMesh(&mesh);
        EXPECT_EQ(decimate.isTurnedDegenerate(5L), c.below040) << c.name;
        EXPECT_EQ(decimate.isTurnedDegenerate(5L, 0.3f), c.below030) << c.name;
    }
    const Point3D a = at(0, 0), b = at(2, 0), c = at(0, 3);
    EXPECT_FLOAT_EQ(decimate.computeArea(&a, &b, &c), 3.0f);
}

TEST(DecimateMatrices, InverseDeterminantAndTheirFailure)
{
    Decimate decimate;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float inverse[16];
    ASSERT_TRUE(decimate.computeInverseMatrix(identity, inverse));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], identity[i]) << i;

    // The determinant is 5e-10, small but not zero: the inversion must report failure for such a
    // matrix too, since the position solver relies on that answer to choose its fallback.
    const float nearlySingular[16] = {5e-10f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(decimate.computeInverseMatrix(nearlySingular, inverse));

    const float diagonal[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
    EXPECT_FLOAT_EQ(decimate.computeDeterminant(diagonal), 120.0f);

    // A matrix without symmetry, so that a transposed adjugate shows.
    const float M[16] = {2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 2, 0, 0, 2, 1, 1};
    // The determinant here is -22, so a negative one must be accepted; just its size decides
    // whether the matrix counts as singular.
    ASSERT_TRUE(decimate.computeInverseMatrix(M, inverse));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float product = 0;
            for (int k = 0; k < 4; ++k)
                product += M[4 * row + k] * inverse[4 * k + col];
            EXPECT_NEAR(product, row == col ? 1.0f : 0.0f, 1e-5f) << row << " " << col;
        }
    }
}

TEST(DecimateQuadrics, NewPositionMinimisesTheErrorOrFallsBackToTheCheapestPoint)
{
    Point3D pa = at(-1, 0), pb = at(1, 0);
    Vertex a{1, &pa, nullptr, nullptr, false};
    Vertex b{2, &pb, nullptr, nullptr, false};
    struct Case {
        const char* name;
        // The index is 4 * row + column, and just the elements on and above the diagonal are
        // listed. Element 3 is therefore half the coefficient of x: {0: 1, 3: 1, 15: 1} means x^2
        // + 2x + 1, which is 0 at a, 1 at the midpoint and 4 at b.
        std::vector<std::pair<int, float>> entries; // the nonzero elements of Q
        bool boundary;
        Point3D expected;
    };
    // The constant term of the three planes is the sum of their squared offsets, 1 + 4 + 9 = 14.
    // The quadrics with x alone leave y and z free, so they have no unique minimum and the ends
    // and the midpoint are compared instead.
    const std::vector<Case> cases{
        // Planes x = 1, y = 2, z = 3: an invertible quadric, solved exactly.
        {"three planes", {{0, 1}, {3, -1}, {5, 1}, {7, -2}, {10, 1}, {11, -3}, {15, 14}}, false, at(1, 2, 3)},
        {"boundary vertex stays", {{0, 1}, {3, -1}, {5, 1}, {7, -2}, {10, 1}, {11, -3}, {15, 14}}, true, pa},
        // E = (x + 1)^2: singular, a is the cheapest.
        {"first end cheapest", {{0, 1}, {3, 1}, {15, 1}}, false, pa},
        {"second end cheapest", {{0, 1}, {3, -1}, {15, 1}}, false, pb},
        // E = -x^2: E(a) = E(b) < E(midpoint).
        {"tie of the ends goes to the midpoint", {{0, -1}}, false, at(0, 0)},
        {"zero quadric, midpoint", {}, false, at(0, 0)},
    };
    Decimate decimate;
    for (const Case& c : cases) {
        float Q[16] = {};
        for (const auto& entry : c.entries)
            Q[entry.first] = entry.second;
        // Both vertices are shared by all cases, so the flag is set anew each round; otherwise the
        // boundary case would pin the ones after it.
        a.boundary = c.boundary;
        // A start value far from every expected result, so that a call which writes nothing fails.
        Point3D out = at(99, 99, 99);
        decimate.computeNewPosition(&a, &b, Q, &out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f) << c.name;
    }
}

TEST(DecimateQuadrics, EachVertexGathersTheAreaWeightedPlanesOfItsFaces)
{
    zorvHalfMesh mesh;
    addPoint(mesh, 0, 0, 0, 2);
    addPoint(mesh, 1, 1, 0, 2);
    addPoint(mesh, 2, 0, 1, 2);
    addPoint(mesh, 3, 1, 1, 2);
    mesh.addTriangle(0, 0, 1, 2, nullptr);
    mesh.addTriangle(1, 1, 3, 2, nullptr);
    Decimate decimate;
    decimate.addMesh(&mesh);
    std::vector<long> vertices, faces;
    mesh.getAllVertices(&vertices);
    mesh.getAllFaces(&faces);
    // Stores a quadric behind the general pointer of each vertex listed; the cost at the end of
    // this test depends on it.
    decimate.initializeMatrix(vertices, faces);

    // The plane z = 2, (0, 0, +-1, -+2), twice at vertices 1 and 2, area 0.5.
    const std::map<long, float> weight{{0, 0.5f}, {1, 1.0f}, {2, 1.0f}, {3, 0.5f}};
    for (const auto& entry : weight) {
        const float* Q = static_cast<const float*>(mesh.getVGeneralPtr(entry.first));
        ASSERT_NE(Q, nullptr);
        for (int i = 0; i < 16; ++i) {
            // These are the products of (0, 0, 1, -2) with itself: 1 at element 10, -2 at 11 and
            // 14, 4 at 15. Reversing the normal changes both factors, so the winding of the faces
            // does not matter.
            const float expected = i == 10 ? 1.0f : i == 11 || i == 14 ? -2.0f : i == 15 ? 4.0f : 0.0f;
            EXPECT_FLOAT_EQ(Q[i], entry.second * expected) << entry.first << " " << i;
        }
    }
    // Both vertices lie in z = 2, the one plane in their quadrics, so merging them costs nothing.
    EXPECT_DOUBLE_EQ(decimate.computeCost(0, 1), 0.0);
}

TEST(DecimatePenalties, BoundaryDegenerateAndTurnedOverCollapses)
{
    // A fan corner that, as the kept vertex, would land on the line of
    // another face of the removed vertex.
    const auto buildStrip = [](zorvHalfMesh& m) {
        // With vertex 3 kept and 0 removed, face (0, 2, 1) becomes (3, 2, 1), whose corners all
        // have y = 1: its area is 0. The other face holds both ends of the edge and disappears.
        addPoint(m, 0, 0.5f, 0, 1);
        addPoint(m, 1, 0, 1, 1);
        addPoint(m, 2, 1, 1, 1);
        addPoint(m, 3, 2, 1, 1);
        m.addTriangle(0, 0, 2, 1, nullptr);
        m.addTriangle(1, 0, 3, 2, nullptr);
        m.setBoundary();
    };
    struct Case {
        const char* name;
        std::function<void(zorvHalfMesh&)> build;
        long kept, removed;
        bool degenerate, orientationOk;
        double cost;
    };
    // The two large costs are half of FLT_MAX and FLT_MAX, so a turned-over face ranks behind a
    // thin one. The last case is both, and its cost shows that the two penalties are not added up.
    // There corner 1 lies at (3, 2); moving the centre onto it takes face (0, 2, 3) from a doubled
    // signed area of 0.87 to -1.13.
    const std::vector<Case> cases{
        {"inner edge", [](zorvHalfMesh& m) { buildHexagonFan(m); }, 1, 0, false, true, 1.0},
        {"rim edge", [](zorvHalfMesh& m) { buildHexagonFan(m); }, 2, 3, false, true, 6.0},
        {"kept vertex on another face's line", buildStrip, 3, 0, true, true, 1.7014117331926443e38},
        {"face turned over (and thin)", [](zorvHalfMesh& m) { buildHexagonFan(m, 3, 2); }, 1, 0, true, false,
         3.4028234663852886e38},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        c.build(mesh);
        Decimate decimate;
        decimate.addMesh(&mesh);
        // The direction matters: the first id is the vertex that stays, the second the one that
        // goes.
        HalfEdge* h = decimate.findHalfEdge(c.kept, c.removed);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(decimate.isTurnedDegenerate(h), c.degenerate) << c.name;
        EXPECT_EQ(decimate.isOkOrientation(h), c.orientationOk) << c.name;
        double cost = 1.0;
        decimate.applyPenalties(cost, h);
        EXPECT_EQ(cost, c.cost) << c.name;
    }
}

TEST(DecimateHeap, EntriesComeOutCheapestFirstAndPrintAsTheyStand)
{
    zorvHalfMesh mesh;
    buildGrid(mesh, 4, 4, bump);
    mesh.setBoundary();
    Decimate decimate;
    decimate.addMesh(&mesh);
    std::vector<long> vertices, faces;
    mesh.getAllVertices(&vertices);
    mesh.getAllFaces(&faces);
    decimate.initializeMatrix(vertices, faces);
    decimate.initializeHeap(vertices, 1e30f);

    std::ostringstream dump;
    decimate.printHeap(dump);
    std::istringstream printed(dump.str());
    std::string line;
    std::getline(printed, line);
    ASSERT_EQ(line.rfind("Tamanho heap:", 0), 0u) << line;
    // 13 is the length of the "Tamanho heap:" prefix; the number of entries follows it directly.
    const std::size_t size = std::stoul(line.substr(13));
    // Every edge at most once per direction (33 edges in a 4 x 4 grid).
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, 66u);
    std::set<std::pair<long, long>> printedPairs;
    for (std::size_t i = 0; i < size; ++i) {
        std::getline(printed, line);
        long a, b;
        float cost;
        char trailing;
        // The fourth conversion catches the character after the cost, so a line that ends right
        // after the number fails.
        ASSERT_EQ(std::sscanf(line.c_str(), "(%ld, %ld) = %g%c", &a, &b, &cost, &trailing), 4) << line;
        EXPECT_EQ(trailing, ' ');
        EXPECT_NE(mesh.findHalfEdge(a, b), nullptr) << line;
        EXPECT_TRUE(printedPairs.insert({a, b}).second) << line;
    }
    std::getline(printed, line);
    EXPECT_EQ(line, "");

    // Starts below the cost of the first entry. The loop takes out exactly as many entries as were
    // printed and thereby drains the heap, which is why the dump had to be made first.
    float previous = -1.0f;
    for (std::size_t i = 0; i < size; ++i) {
        const Decimate::HeapEntry entry = decimate.extractMinHeap();
        EXPECT_GE(entry.second, previous);
        previous = entry.second;
    }

    // No cost is as low as -1, so the rebuilt heap stays empty and prints just its size and the
    // closing blank line.
    decimate.initializeHeap(vertices, -1.0f);
    std::ostringstream empty;
    decimate.printHeap(empty);
    EXPECT_EQ(empty.str(), "Tamanho heap:0\n\n");
}

TEST(DecimateHeap, NeighboursOfBothEndsAreSaved)
{
    zorvHalfMesh mesh;
    buildGrid(mesh, 3, 3);
    Decimate decimate;
    decimate.addMesh(&mesh);
    std::set<long> aroundKept, aroundRemoved;
    // Vertices are numbered row by row and the diagonals run like 0-4-8. Vertex 5 touches 1, 2, 4
    // and 8, vertex 4 touches 0, 1, 3, 5, 7 and 8; each set leaves out the other end of the edge.
    // The shared 1 and 8 are the far corners of the two faces that the collapse removes.
    decimate.saveAdjVertex(mesh.findHalfEdge(5, 4), &aroundKept, &aroundRemoved);
    EXPECT_EQ(aroundKept, (std::set<long>{1, 2, 8}));
    EXPECT_EQ(aroundRemoved, (std::set<long>{0, 1, 3, 7, 8}));
}

TEST(DecimateSimplify, AGridLosesHalfItsFacesKeepsItsBoundaryAndStaysSound)
{
    zorvHalfMesh mesh;
    buildGrid(mesh, 12, 10, bump);
    mesh.setBoundary();
    const std::size_t before = faceCount(mesh);
    const std::map<long, Point3D> rim = boundaryPositions(mesh);
    int foreign = 0;
    // The general pointer may already hold something that is not a quadric. This one points to a
    // local variable, so deleting it would be undefined behaviour; the simplification has to
    // overwrite it and leave null behind.
    mesh.setVGeneralPtr(20, &foreign);

    Decimate decimate;
    decimate.addMesh(&mesh);
    ASSERT_TRUE(decimate.simplifyMesh(1.0f, 50.0f));

    // The grid has 11 * 9 * 2 = 198 faces, so the result must lie between 50 and 100. An inner
    // collapse takes away two faces at once, hence the slack of one; the lower limit catches a
    // simplification that runs on past its target.
    EXPECT_LE(faceCount(mesh), before / 2 + 1);
    EXPECT_GT(faceCount(mesh), before / 4);
    EXPECT_TRUE(isValidMesh(mesh));
    // A vertex on the boundary now must have been there before, at exactly the same position. The
    // check of the id comes first because `rim.at` would throw for an unknown one.
    for (const auto& entry : boundaryPositions(mesh)) {
        ASSERT_EQ(rim.count(entry.first), 1u) << entry.first;
        EXPECT_EQ(entry.second.x, rim.at(entry.first).x) << entry.first;
        EXPECT_EQ(entry.second.y, rim.at(entry.first).y) << entry.first;
        EXPECT_EQ(entry.second.z, rim.at(entry.first).z) << entry.first;
    }
    // The quadrics are released with their pointers.
    for (const auto& entry : mesh.getHashVertices())
        EXPECT_EQ(entry.second->general, nullptr) << entry.first;
}

TEST(DecimateSimplify, NothingCollapsesWithoutAMeshAtFullPercentOrBelowEveryCost)
{
    Decimate withoutMesh;
    EXPECT_FALSE(withoutMesh.simplifyMesh(1.0f, 50.0f));

    struct Case {
        const char* name;
        // The percentage is the share of faces to keep, so 100 leaves nothing to do.
        float threshold, percent;
    };
    // The costs of a flat grid are all 0, and no threshold of 0 lets one in.
    const std::vector<Case> cases{{"percent 100", 1.0f, 100.0f}, {"threshold below every cost", 0.0f, 10.0f}};
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        buildGrid(mesh, 5, 5);
        mesh.setBoundary();
        Decimate decimate;
        decimate.addMesh(&mesh);
        // Finding nothing to collapse still counts as success; false is the answer when no mesh
        // was added. The untouched 5 x 5 grid has 4 * 4 * 2 = 32 faces.
        EXPECT_TRUE(decimate.simplifyMesh(c.threshold, c.percent)) << c.name;
        EXPECT_EQ(faceCount(mesh), 32u) << c.name;
        EXPECT_EQ(mesh.getHashVertices().size(), 25u) << c.name;
        EXPECT_EQ(mesh.getVGeneralPtr(12), nullptr) << c.name;
        EXPECT_TRUE(isValidMesh(mesh)) << c.name;
    }
}

TEST(DecimateSimplify, AFlatGridStaysFlatAndSound)
{
    // Every inner collapse of a flat grid costs 0: the simplification runs
    // as far as the soundness test allows and the surface stays flat.
    zorvHalfMesh mesh;
    buildGrid(mesh, 8, 8);
    mesh.setBoundary();
    Decimate decimate;
    decimate.addMesh(&mesh);
    ASSERT_TRUE(decimate.simplifyMesh(1.0f, 10.0f));
    // 98 is the full count, 7 * 7 * 2. The test asks just for some reduction, because the point
    // where collapses stop being allowed may come before the 10 percent target.
    EXPECT_LT(faceCount(mesh), 98u);
    EXPECT_TRUE(isValidMesh(mesh));
    // Exact equality holds because a single plane gives a singular quadric: a new position is then
    // an end or the midpoint of an edge, and the mean of two zeros is exactly 0.
    for (const auto& entry : mesh.getHashVertices())
        EXPECT_EQ(static_cast<const Point3D*>(entry.second->geom)->z, 0.0f) << entry.first;
}
