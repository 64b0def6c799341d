/*
 * Exercises the surface tools on small meshes and volumes whose results can be worked out by hand:
 * OBJ output, voxel lookup, probing a volume under a surface, matching rim half-edges by distance,
 * and removing sliver faces. The voxel tests build on one another: first the mapping from model
 * position to index, then the reading of a voxel at an index, then both together through a mesh.
 */
#include "LogCapture.h"
#include "MeshFixtures.h"
#include "MeshValidator.h"
#include "SurfaceFixtures.h"
#include "zorvSurfaceTools.h"
#include "zorvSurfaceTopology.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

// The ids have gaps on purpose: OBJ faces refer to vertices by their place in the file, counted
// from 1, so ids written in their stead would show up as 10, 30 and 40.
TEST(SurfaceToolsObj, ListsEveryVertexAndNumbersFacesByTheirLine)
{
    zorvHalfMesh mesh;
    addPoint(mesh, 10, 0.0f, 0.0f, 0.0f);
    // A vertex that belongs to no face still gets its line.
    addPoint(mesh, 20, 5.0f, 5.0f, 5.0f);
    addPoint(mesh, 30, 1.0f, 0.0f, 0.0f);
    addPoint(mesh, 40, 0.0f, 1.5f, 0.0f);
    ASSERT_NE(mesh.addTriangle(-1, 10, 30, 40, nullptr), -1);
    std::ostringstream text;
    zorvSurfaceTools::writeOBJ(&mesh, text);
    // The face 10, 30, 40 is stored 10 -> 40 -> 30; the lines number 10, 30
    // and 40 as 1, 3 and 4.
    EXPECT_EQ(text.str(), "v 0 0 0\nv 5 5 5\nv 1 0 0\nv 0 1.5 0\nf 3 1 4\n");
}

TEST(SurfaceToolsObj, AFileThatCannotBeWrittenIsReported)
{
    std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 2, 2, 1.0f});
    {
        // The capture lives in its own block, so it ends before the save that is meant to succeed.
        const LogCapture log("zorv.mesh", zorvLog::Level::Warning);
        EXPECT_FALSE(zorvSurfaceTools::saveOBJ(mesh.get(), "/nonexistent-directory/surface.obj"));
        EXPECT_NE(log.text().find("/nonexistent-directory/surface.obj"), std::string::npos);
    }

    const std::string path = testing::TempDir() + "zorv_surface.obj";
    ASSERT_TRUE(zorvSurfaceTools::saveOBJ(mesh.get(), path));
    std::ifstream written(path);
    std::ostringstream expected;
    // The stream output is the reference: the saved file has to hold the same text.
    zorvSurfaceTools::writeOBJ(mesh.get(), expected);
    std::stringstream content;
    content << written.rdbuf();
    EXPECT_EQ(content.str(), expected.str());
    std::remove(path.c_str());
}

TEST(SurfaceToolsVoxels, IndicesStayInsideTheVolume)
{
    const struct {
        float position;
        int index;
    } cases[] = {{-1.0f, 0}, {0.0f, 5}, {0.999f, 9}, {1.0f, 9}, {1.5f, 9}, {-3.0f, 0}};
    // Model -1 to 1 maps to 0 to 1 and then to ten voxels: 0.999 gives 9.995, so index 9, while
    // 1.0 gives 10 and is held at 9.
    for (const auto& c : cases) {
        // getIntensity() overwrites the position with its 0 to 1 value, so it is set afresh for
        // each case. That value is not clamped: 1.5 becomes 1.25 although its index stays at 9.
        float position[3] = {c.position, c.position, c.position};
        int index[3];
        zorvSurfaceTools::getIntensity(10, 10, 10, position, index, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ(index[0], c.index) << c.position;
        EXPECT_FLOAT_EQ(position[0], (c.position + 1.0f) * 0.5f);
    }
}

TEST(SurfaceToolsVoxels, ReadsVoxelsOfTheirOwnSize)
{
    // 4 x 3 x 2 voxels, x fastest: the value is the linear index.
    std::vector<unsigned short> wide(24);
    std::vector<unsigned char> narrow(24);
    for (int i = 0; i < 24; ++i) {
        wide[static_cast<std::size_t>(i)] = static_cast<unsigned short>(1000 + i);
        narrow[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    }
    // The linear index is 3 + 2 * 4 + 1 * 4 * 3 = 23, the last voxel, so a wrong stride on any
    // axis reads another value.
    const int index[3] = {3, 2, 1};
    // The data pointer is typed as bytes whatever the voxel size; the 16 tells the reader to take
    // two bytes per voxel. The expected 1023 would not fit in one.
    const zorvSurfaceTools::Volume v16{{4, 3, 2}, {1, 1, 1}, reinterpret_cast<unsigned char*>(wide.data()), 16};
    const zorvSurfaceTools::Volume v8{{4, 3, 2}, {1, 1, 1}, narrow.data(), 8};
    EXPECT_EQ(zorvSurfaceTools::voxelAt(v16, index), 1023);
    EXPECT_EQ(zorvSurfaceTools::voxelAt(v8, index), 23);
}

TEST(SurfaceToolsVoxels, ProbingReadsTheVoxelsUnderTheSurfaceInsideTheVolume)
{
    // An 8-bit volume, bright in its back half along z (z index 4 and up).
    std::vector<unsigned char> voxels(8 * 8 * 8, 0);
    // A slice has 8 * 8 = 64 voxels, so the fill starts at slice 4.
    std::fill(voxels.begin() + 4 * 64, voxels.end(), 200);
    const zorvSurfaceTools::Volume volume{{8, 8, 8}, {1, 1, 1}, voxels.data(), 8};
    // z = 0 maps to 0.5 * 8 = 4, the first bright slice; z = 1 maps to 8 and has to be held at
    // slice 7. In x and y the nodes fall on indices 2 to 6, well inside.
    for (float z : {0.0f, 1.0f}) {
        // A surface at the volume's middle, then at its far face, where the
        // index would lie one past the last slice.
        std::unique_ptr<zorvHalfMesh> mesh = flatSurface({-0.5f, -0.5f, 3, 3, 0.5f});
        std::vector<long> ids;
        mesh->getAllVertices(&ids);
        for (long id : ids) {
            // The vertices move by the same amount, so the surface stays flat and the normals
            // computed earlier still hold.
            static_cast<Point3D*>(mesh->getVGeomPtr(id))->z = z;
        }
        std::ostringstream out;
        zorvSurfaceTools::meninge(mesh.get(), volume, 0.5f, 100.0f, out);
        std::istringstream lines(out.str());
        std::string line;
        int bright = 0;
        while (std::getline(lines, line)) {
            bright += line == "intensidade:200" ? 1 : 0;
        }
        // One bright reading for each of the 3 x 3 vertices.
        EXPECT_EQ(bright, 9) << z;
        EXPECT_NE(out.str().find("t:0\nwhite vertices:100\n"), std::string::npos) << out.str();
    }
}

TEST(SurfaceToolsMatch, NearestHalfEdgeWithinTheLargestDistance)
{
    std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 3, 3, 1.0f});
    std::vector<HalfEdge*> rim;
    zorvSurfaceTopology::loop(mesh->getBoundary(), &rim);
    const long probe = rim[2]->origin->id;
    // The probe is the origin of rim[2] itself, at distance 0. A limit of 0 still accepts it, so
    // the limit is inclusive.
    EXPECT_EQ(zorvSurfaceTools::findMinDistance(mesh.get(), rim, probe, 0.0f), rim[2]);
    EXPECT_EQ(zorvSurfaceTools::findMinDistance(mesh.get(), {}, probe, 10.0f), nullptr);
    std::vector<HalfEdge*> others(rim.begin(), rim.begin() + 2);
    // Neighbours one unit away are found only with room for them.
    EXPECT_EQ(zorvSurfaceTools::findMinDistance(mesh.get(), others, probe, 0.5f), nullptr);
    // rim[1] lies exactly one unit from the probe and rim[0] farther away, so this checks both the
    // inclusive limit and the choice of the nearest.
    EXPECT_EQ(zorvSurfaceTools::findMinDistance(mesh.get(), others, probe, 1.0f), rim[1]);
    int position = -1;
    // `others` is the head of `rim`, so both its entries have a partner at distance 0. The left
    // search settles on the first of them and the right search on the last, and a position means
    // the same in either list.
    EXPECT_EQ(zorvSurfaceTools::findExtremeL(mesh.get(), mesh.get(), others, rim, &position, 0.0f), rim[0]);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(zorvSurfaceTools::findExtremeR(mesh.get(), mesh.get(), others, rim, &position, 0.0f), rim[1]);
    EXPECT_EQ(position, 1);
}

TEST(SurfaceToolsClean, CollapsesSliverFacesAndStaysSound)
{
    zorvHalfMesh mesh;
    // A fan in the plane z = 1 whose middle face is a sliver.
    addPoint(mesh, 1, 0.0f, 0.0f, 1.0f);
    // Vertices 2 and 3 lie 0.0005 apart, so the face 1, 2, 3 has an area of only 0.00025, against
    // 0.5 for its neighbours.
    addPoint(mesh, 2, 1.0f, 0.0f, 1.0f);
    addPoint(mesh, 3, 1.0f, 0.0005f, 1.0f);
    addPoint(mesh, 4, 0.0f, 1.0f, 1.0f);
    addPoint(mesh, 5, 1.0f, -1.0f, 1.0f);
    ASSERT_NE(mesh.addTriangle(-1, 1, 5, 2, nullptr), -1);
    ASSERT_NE(mesh.addTriangle(-1, 1, 2, 3, nullptr), -1);
    ASSERT_NE(mesh.addTriangle(-1, 1, 3, 4, nullptr), -1);
    mesh.setBoundary();
    zorvSurfaceTools::posProcessingMesh(&mesh);
    // Merging the two close vertices removes the sliver alone; its neighbours then share an edge.
    EXPECT_EQ(countFaces(mesh), 2);
    EXPECT_TRUE(isValidMesh(mesh));
}

} // namespace
