// Construction, boundary and queries of the half-edge mesh.

#include "LogCapture.h"
#include "MeshFixtures.h"
#include "MeshValidator.h"
#include "zorvHalfMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Loop;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// The corners come back in stored order, which runs against the listing order: a triangle added as
// (1, 2, 3) reads 2, 1, 3. An unknown face leaves the vector empty, and the lookup test counts on
// that.
std::vector<long> faceCorners(const zorvHalfMesh& mesh, long face)
{
    std::vector<long> corners;
    mesh.getFVertices(face, &corners);
    return corners;
}

void addCorners123(zorvHalfMesh& mesh)
{
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 2, 1, 0);
    addPoint(mesh, 3, 0, 1);
}

// The triangle (1, 2, 3) and, sharing its edge 1-2, the triangle (2, 1, 4).
void buildTwoTriangles(zorvHalfMesh& mesh)
{
    // The first triangle is stored as 2-1-3, so it uses the half-edge from 2 to 1 and leaves the
    // one from 1 to 2 on the rim. Listing the second triangle as (2, 1, 4) makes it take exactly
    // that free half, giving the stored ring 1-2-4.
    addCorners123(mesh);
    addPoint(mesh, 4, 1, -1);
    mesh.addTriangle(10, 1, 2, 3, nullptr);
    mesh.addTriangle(11, 2, 1, 4, nullptr);
}

// A closed fan of six triangles around the inner vertex 0.
void buildHexagon(zorvHalfMesh& mesh)
{
    addPoint(mesh, 0, 0, 0);
    const float corners[6][2] = {{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}};
    for (int i = 0; i < 6; ++i)
        addPoint(mesh, i + 1, corners[i][0], corners[i][1]);
    // The second rim id wraps around: i = 4 gives the triangle (0, 5, 6), and i = 5 gives 6 % 6 +
    // 1 = 1, so the last triangle (0, 6, 1) closes the fan and leaves vertex 0 without a rim
    // half-edge.
    for (int i = 0; i < 6; ++i)
        mesh.addTriangle(20 + i, 0, i + 1, (i + 1) % 6 + 1, nullptr);
}

} // namespace

TEST(HalfMeshBuild, FreshMeshHoldsOnlyTheOuterLoop)
{
    zorvHalfMesh mesh;
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    // Called without an argument, getAllFaces counts the outer loop too and gives 1 here, while
    // the overload that fills a vector lists triangles and stays empty.
    EXPECT_EQ(mesh.getAllFaces(), 1);
    EXPECT_TRUE(faces.empty());
    EXPECT_EQ(mesh.getBoundary(), nullptr);
    // With no half-edge to find, setBoundary has to leave the boundary null.
    mesh.setBoundary();
    EXPECT_EQ(mesh.getBoundary(), nullptr);
    EXPECT_EQ(mesh.getOuterLoop()->type, zorvEntities::OUTER_LOOP);
    EXPECT_TRUE(mesh.existFace(mesh.getOuterLoop()->id));
    EXPECT_TRUE(isValidMesh(mesh, MeshShape{0, 0}));
}

// Ids given as -1 come in the order the records are made, whatever block
// the allocator hands out: a record made after another one was freed takes
// the freed block but a later id.
TEST(HalfMeshBuild, VertexIdsAreGivenOrFollowTheOrderTheRecordsAreMadeIn)
{
    zorvHalfMesh mesh;
    const long first = addPoint(mesh, -1, 0, 0);
    EXPECT_EQ(mesh.getPointerVertex(first)->id, first);

    // The mesh keeps this very pointer rather than a copy, as the pointer comparison below shows.
    // The refused second use of id 7 must leave it in place.
    Point3D* seventh = new Point3D{1, 2, 3, {}, 0, 0, 0};
    EXPECT_EQ(mesh.addVertex(7, seventh), 7);
    EXPECT_EQ(addPoint(mesh, 7, 9, 9), -1);
    EXPECT_EQ(mesh.getVGeomPtr(7), seventh);

    const long second = addPoint(mesh, -1, 0, 0);
    const long dropped = addPoint(mesh, -1, 0, 0);
    mesh.removeVertex(mesh.getPointerVertex(dropped));
    const long third = addPoint(mesh, -1, 0, 0);
    std::vector<long> ids;
    mesh.getAllVertices(&ids);
    // The removed id is missing from the list and is not handed out again, so the last vertex has
    // a greater id than the dropped one.
    EXPECT_EQ(ids, (std::vector<long>{7, first, second, third}));
    EXPECT_GT(third, dropped);
}

TEST(HalfMeshBuild, OneTriangleIsOneFaceAndOneBoundaryCycle)
{
    zorvHalfMesh mesh;
    addCorners123(mesh);
    const long face = mesh.addTriangle(-1, 1, 2, 3, nullptr);
    EXPECT_EQ(mesh.getPointerFace(face)->id, face);
    // The outer loop was made with the mesh and a generated face id comes later, so it must be
    // greater. A face sharing the outer loop's id would clash with it, since both sit in the same
    // map.
    EXPECT_GT(face, mesh.getOuterLoop()->id);
    EXPECT_EQ(faceCorners(mesh, face), (std::vector<long>{2, 1, 3}));
    EXPECT_EQ(mesh.getHashEdges().size(), 3u);

    mesh.setBoundary();
    for (long id : {1, 2, 3})
        EXPECT_TRUE(mesh.getPointerVertex(id)->boundary) << id;
    // The rim runs 1-2-3, against the stored face ring 2-1-3, because each rim half-edge is the
    // twin of one in the face. sameCycle is used since the starting vertex is not fixed.
    EXPECT_TRUE(sameCycle(boundaryCycle(mesh), {1, 2, 3}));
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshBuild, SharedEdgeIsReusedAndTheBoundarySpliced)
{
    zorvHalfMesh mesh;
    buildTwoTriangles(mesh);
    // Two triangles have six sides, and the shared one is stored once: 3 + 3 - 1 = 5 edge records.
    EXPECT_EQ(mesh.getHashEdges().size(), 5u);
    EXPECT_EQ(faceCorners(mesh, 11), (std::vector<long>{1, 2, 4}));
    mesh.setBoundary();
    // Before the second triangle the rim was 1-2-3. Its step from 1 to 2 is now inside face 11 and
    // is replaced by the detour over 4, which gives 1-4-2-3.
    EXPECT_TRUE(sameCycle(boundaryCycle(mesh), {1, 4, 2, 3}));
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshBuild, GridsOfSeveralSizesAreSoundDiscs)
{
    for (int size : {2, 3, 5, 12}) {
        zorvHalfMesh mesh;
        // Unequal sides make a mix-up of rows and columns visible. With size 3 the grid has 3
        // columns and 4 rows: 2 x 3 cells give 12 triangles, and the rim has 2 x 2 + 2 x 3 = 10
        // edges.
        buildGrid(mesh, size, size + 1);
        mesh.setBoundary();
        std::vector<long> faces;
        mesh.getAllFaces(&faces);
        EXPECT_EQ(static_cast<int>(faces.size()), 2 * (size - 1) * size) << size;
        EXPECT_EQ(boundaryCycle(mesh).size(), static_cast<std::size_t>(2 * (size - 1) + 2 * size)) << size;
        EXPECT_TRUE(isValidMesh(mesh)) << size;
    }
}

TEST(HalfMeshBuild, NormalsFollowTheStoredOrientation)
{
    // A fan listed counter-clockwise in the plane z = 0 faces -z.
    zorvHalfMesh mesh;
    buildHexagon(mesh);
    // This vertex belongs to no triangle, so no face adds to its normal. It must come out as exact
    // zeros, not as the result of a division by a zero length.
    addPoint(mesh, 50, 5, 5, 5);
    mesh.computeNormals();
    for (long id = 0; id <= 6; ++id) {
        const Point3D& p = positionOf(mesh, id);
        EXPECT_NEAR(p.nx, 0.0f, 1e-6f) << id;
        EXPECT_NEAR(p.ny, 0.0f, 1e-6f) << id;
        EXPECT_NEAR(p.nz, -1.0f, 1e-6f) << id;
    }
    const Point3D& lone = positionOf(mesh, 50);
    EXPECT_EQ(lone.nx, 0.0f);
    EXPECT_EQ(lone.ny, 0.0f);
    EXPECT_EQ(lone.nz, 0.0f);
    // Computing vertex normals must not attach geometry to the face records, which were added with
    // a null pointer.
    for (const auto& entry : mesh.getHashFaces())
        EXPECT_EQ(entry.second->geom, nullptr);
}

TEST(HalfMeshBuild, LookupsOfMissingIdsReportAndReturnNothing)
{
    zorvHalfMesh mesh;
    buildTwoTriangles(mesh);
    int marker = 0;
    // Each entry pairs a call that must fail with the exact text it logs. Several getters log
    // twice, first under their own name and then through the vertex lookup. The addTriangle entry
    // also gives two messages, as two sides of (1, 2, 99) touch the unknown vertex.
    struct Case {
        const char* name;
        std::function<bool()> call; // true when the result is the failure result
        std::string messages;
    };
    const std::vector<Case> cases{
        {"addHalfEdge", [&] { return mesh.addHalfEdge(1, 99) == nullptr; }, "Add vertex 99 before.\n"},
        {"addHalfEdge first", [&] { return mesh.addHalfEdge(98, 99) == nullptr; }, "Add vertex 98 before.\n"},
        {"setVGeneralPtr", [&] { return !mesh.setVGeneralPtr(99, &marker); }, "Vertex 99 does not exist.\n"},
        {"getVGeneralPtr", [&] { return mesh.getVGeneralPtr(99) == nullptr; },
         "getVGeneralPtr 99 does not exist.\nVertex 99 does not exist.\n"},
        {"setVGeomPtr", [&] { return !mesh.setVGeomPtr(99, nullptr); },
         "setVGeomPtr 99 does not exist.\nVertex 99 does not exist.\n"},
        {"getVGeomPtr", [&] { return mesh.getVGeomPtr(99) == nullptr; },
         "getVGeomPtr 99 does not exist.\nVertex 99 does not exist.\n"},
        {"getVHalfdge", [&] { return mesh.getVHalfdge(99) == nullptr; },
         "getVHalfdge 99 does not exist.\nVertex 99 does not exist.\n"},
        {"getPointerVertex", [&] { return mesh.getPointerVertex(99) == nullptr; }, "Vertex 99 does not exist.\n"},
        {"getPointerEdge", [&] { return mesh.getPointerEdge(99) == nullptr; }, "Edge 99 does not exist.\n"},
        {"getPointerFace", [&] { return mesh.getPointerFace(99) == nullptr; }, "Face 99 does not exist.\n"},
        {"setFGeomPtr", [&] { return !mesh.setFGeomPtr(99, nullptr); }, "Loop 99 does not exist.\n"},
        {"getFGeomPtr", [&] { return mesh.getFGeomPtr(99) == nullptr; }, "Loop 99 does not exist.\n"},
        {"getFVertices", [&] { return faceCorners(mesh, 99).empty(); }, "99 is not a face.\n"},
        {"addTriangle", [&] { return mesh.addTriangle(-1, 1, 2, 99, nullptr) == -1; },
         "Add vertex 99 before.\nAdd vertex 99 before.\n"},
    };
    for (const Case& c : cases) {
        // A capture per case keeps the messages apart. The call is stored in a variable first so
        // that its output is complete before the text is compared.
        const LogCapture log("zorv.mesh");
        const bool failed = c.call();
        EXPECT_EQ(log.text(), c.messages) << c.name;
        EXPECT_TRUE(failed) << c.name;
    }
    EXPECT_FALSE(mesh.existFace(99));
    EXPECT_EQ(mesh.addTriangle(10, 1, 2, 3, nullptr), -1) << "face id taken";
    // The failed calls must leave nothing behind: four vertices, five edges and two faces still
    // give 4 - 5 + 2 = 1, with one boundary cycle.
    EXPECT_TRUE(isValidMesh(mesh, MeshShape{1, 1}));
}

TEST(HalfMeshBuild, SettersAndMapCopies)
{
    zorvHalfMesh mesh;
    buildTwoTriangles(mesh);
    int general = 0;
    EXPECT_TRUE(mesh.setVGeneralPtr(3, &general));
    EXPECT_EQ(mesh.getVGeneralPtr(3), &general);
    // A vertex names a half-edge that leaves it, not one that arrives, so the origin must be the
    // vertex itself.
    EXPECT_EQ(mesh.getVHalfdge(3)->origin->id, 3);
    Point3D* faceGeom = new Point3D{};
    EXPECT_TRUE(mesh.setFGeomPtr(10, faceGeom));
    EXPECT_EQ(mesh.getFGeomPtr(10), faceGeom);
    mesh.removeAllFaceGeomPtr();
    EXPECT_EQ(mesh.getFGeomPtr(10), nullptr);

    // Entering a record under a taken id keeps the old entry.
    const auto vertices = mesh.getHashVertices();
    mesh.setHashVertices(3, vertices.at(1));
    EXPECT_EQ(mesh.getPointerVertex(3), vertices.at(3));
    // The face map holds the triangles 10 and 11 and the outer loop, hence 3.
    EXPECT_EQ(mesh.getHashFaces().size(), 3u);
    EXPECT_EQ(mesh.getAllFaces(), 3);
}

TEST(HalfMeshBuild, RemovalsFreeOnlyRecordsOfTheirMap)
{
    zorvHalfMesh mesh;
    addPoint(mesh, 1, 0, 0);
    // The outer loop sits in the face map, but removeLoop must leave it there, because the mesh
    // goes on using it.
    mesh.removeLoop(mesh.getOuterLoop());
    EXPECT_TRUE(mesh.existFace(mesh.getOuterLoop()->id));

    // This record has the id of a vertex in the mesh but lives on the stack. Removal has to
    // compare the record itself: going by the id would drop the real vertex 1, and deleting the
    // argument would free stack memory.
    Vertex stranger{1, nullptr, nullptr, nullptr, false};
    mesh.removeVertex(&stranger);
    EXPECT_NE(mesh.getPointerVertex(1), nullptr);
    mesh.removeVertex(mesh.getPointerVertex(1));
    EXPECT_TRUE(mesh.getHashVertices().empty());
}

TEST(HalfMeshBuild, TrianglesThatWouldNotLeaveAManifoldAreRefused)
{
    // Each build makes a disc, and each refused call tries one more triangle and must return -1.
    // The calls get the mesh by reference so that they can first add the points they need.
    struct Case {
        const char* name;
        std::function<void(zorvHalfMesh&)> build;
        std::function<long(zorvHalfMesh&)> refused;
    };
    const std::vector<Case> cases{
        // The shared edge listed in the same direction as its neighbour's.
        {"same direction", buildTwoTriangles,
         [](zorvHalfMesh& m) {
             // Faces 10 and 11 already take both halves of the edge 1-2, so no free half is left
             // for a third triangle there.
             addPoint(m, 5, -1, 0);
             return m.addTriangle(-1, 1, 2, 5, nullptr);
         }},
        // A new edge at the inner vertex of a closed fan: it has no free rim.
        {"inner vertex", buildHexagon,
         [](zorvHalfMesh& m) {
             // The points 7 and 8 exist, so a missing vertex cannot be the cause of the refusal.
             // Both new edges at vertex 0 would have to be spliced into a rim there, and the six
             // triangles leave none.
             addPoint(m, 7, 0, 0, 1);
             addPoint(m, 8, 1, 0, 1);
             return m.addTriangle(-1, 0, 7, 8, nullptr);
         }},
        {"repeated vertex", buildTwoTriangles, [](zorvHalfMesh& m) { return m.addTriangle(-1, 1, 1, 3, nullptr); }},
    };
    for (const Case& c : cases) {
        zorvHalfMesh mesh;
        c.build(mesh);
        {
            const LogCapture quiet("zorv.mesh", zorvLog::Level::Warning);
            EXPECT_EQ(c.refused(mesh), -1) << c.name;
        }
        // The mesh is the disc it was; the points added for the refused
        // triangle belong to no edge.
        EXPECT_TRUE(isValidMesh(mesh)) << c.name;
    }
}

TEST(HalfMeshBuild, ClosingATriangularHoleGivesAClosedSurface)
{
    zorvHalfMesh mesh;
    addCorners123(mesh);
    mesh.addTriangle(10, 1, 2, 3, nullptr);
    // Listed the other way round, the second triangle takes the three rim halves 1-2, 2-3 and 3-1.
    // No edge is added and no rim remains, so the result is a closed surface with 3 - 3 + 2 = 2.
    EXPECT_EQ(mesh.addTriangle(11, 1, 3, 2, nullptr), 11);
    EXPECT_EQ(mesh.getHashEdges().size(), 3u);
    EXPECT_TRUE(isValidMesh(mesh, MeshShape{2, 0}));
}

TEST(HalfMeshBuild, OuterHalfOfAnInnerVertexIsNull)
{
    zorvHalfMesh mesh;
    buildHexagon(mesh);
    // getOuterHalf looks among the half-edges around the vertex. Around vertex 0 they all lie in
    // triangles, so null is the regular answer there and callers have to test for it.
    EXPECT_EQ(mesh.getOuterHalf(mesh.getVHalfdge(0)), nullptr);
    HalfEdge* rim = mesh.getOuterHalf(mesh.getVHalfdge(1));
    ASSERT_NE(rim, nullptr);
    EXPECT_TRUE(zorvEntities::isOuter(rim));
    EXPECT_EQ(rim->origin->id, 1);
}

TEST(HalfMeshBuild, ARimTakenOverFromAnotherSurfaceCountsAsBoundary)
{
    // After a zip the absorbing surface holds the other surface's outer loop
    // among its faces, and that surface's rim still names it.
    zorvHalfMesh mesh;
    buildGrid(mesh, 3, 3);
    mesh.setBoundary();
    const Loop* absorbed = moveRimToAbsorbedOuterLoop(mesh);

    // Vertex 0 is a corner of the grid, so its rim half-edge now names the absorbed loop. It must
    // still count as outer although its loop is not the mesh's own.
    EXPECT_EQ(mesh.getOuterHalf(mesh.getVHalfdge(0))->loop, absorbed);
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    // The 2 x 2 cells give eight triangles. The absorbed loop is in the same map but has another
    // type and must not be listed.
    EXPECT_EQ(faces.size(), 8u);
    // The helper left the mesh's own outer loop without a half-edge, so setBoundary has to find
    // the rim again through half-edges that name the absorbed loop.
    mesh.setBoundary();
    EXPECT_EQ(mesh.getBoundary()->loop, absorbed);
    EXPECT_EQ(boundaryCycle(mesh).size(), 8u);
    mesh.setOuterLoop(nullptr);
    EXPECT_TRUE(isValidMesh(mesh));
}

TEST(HalfMeshBuild, DiagnosticsWalkTheMesh)
{
    zorvHalfMesh mesh;
    addCorners123(mesh);
    mesh.addTriangle(10, 1, 2, 3, nullptr);

    std::ostringstream face;
    // The face prints its ring twice from the same half-edge, forwards as 2, 1, 3 and backwards as
    // 2, 3, 1. A broken prev link would show in the second half alone.
    mesh.checkPointersFace(10, face);
    EXPECT_EQ(face.str(), "check pointers next\n"
                          "2 half aponta para a face:10\n1 half aponta para a face:10\n3 half aponta para a face:10\n"
                          "check pointers prev\n"
                          "2 half aponta para a face:10\n3 half aponta para a face:10\n1 half aponta para a face:10\n");

    std::ostringstream vertices;
    // An unknown vertex prints a message and the walk is skipped. For vertex 1 a line is printed
    // for each half-edge leaving it, one to 2 and one to 3.
    mesh.checkPointersVertex(99, vertices);
    mesh.checkPointersVertex(1, vertices);
    EXPECT_EQ(vertices.str(), "VERTICE NAO ENCONTRADO\n1 next:2\n1 next:3\n");

    std::ostringstream outer;
    mesh.checkPointersLoopExternal(outer);
    const std::string rim = outer.str();
    // Where the outer loop starts is left open, so the three rotations are accepted. Within each,
    // the PREV line must start at the same vertex as the NEXT line and run the other way.
    const bool anyStart = rim == "NEXT\n1 2 3 \nPREV\n1 3 2 \n" || rim == "NEXT\n2 3 1 \nPREV\n2 1 3 \n" ||
                          rim == "NEXT\n3 1 2 \nPREV\n3 2 1 \n";
    EXPECT_TRUE(anyStart) << rim;

    std::ostringstream dump;
    mesh.debug(dump);
    const std::string all = dump.str();
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test.
    EXPECT_EQ(all.rfind("CHECK FACES\nFaces 10: 2 1 3 \nCHECK HALF-FACE\nFace 10\ncheck pointers next\n", 0), 0u)
        << all;
    EXPECT_NE(all.find("CHECK LOOP EXTERNO\nNEXT\n"), std::string::npos);
    EXPECT_NE(all.find("CHECK VERTICE HALF\nVertice 1\n1 next:2\n1 next:3\n\nVertice 2\n"), std::string::npos);
}
