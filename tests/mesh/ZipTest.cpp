#include "Decimate.h"
#include "MeshValidator.h"
#include "SurfaceFixtures.h"
#include "zorvSurfaceList.h"
#include "zorvSurfaceTopology.h"
#include "zorvZipOverlap.h"
#include "zorvZipStitcher.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using zorvEntities::HalfEdge;

// Two strips painted one after the other, overlapping where x lies
// between -0.1 and 0.1.
const FlatGrid kLeft{-0.6f, -0.3f, 15, 13, 0.05f};
const FlatGrid kRight{-0.1f, -0.3f, 15, 13, 0.05f};

struct ZipScene {
    zorvZipOverlap::View view = squareView(500);
    std::vector<float> leftMap = coverage(view, -0.6f, -0.3f, 0.1f, 0.3f);
    std::vector<float> rightMap = coverage(view, -0.1f, -0.3f, 0.6f, 0.3f);
};

bool anyVertexRightOf(const zorvHalfMesh& mesh, long face, float x)
{
    std::vector<long> corners;
    mesh.getFVertices(face, &corners);
    for (long id : corners) {
        if (zorvSurfaceTopology::point(&mesh, id)->x > x) {
            return true;
        }
    }
    return false;
}

TEST(ZipOverlap, FindsTheFacesOverTheOtherSurface)
{
    ZipScene scene;
    std::unique_ptr<zorvHalfMesh> left = flatSurface(kLeft);
    std::set<long> overlapped;
    zorvZipOverlap(scene.view).findOverlappedFaces(left.get(), scene.rightMap.data(), &overlapped);
    ASSERT_FALSE(overlapped.empty());
    for (long face : zorvSurfaceTopology::faces(left.get())) {
        // Only faces reaching x = -0.1 can be over the right strip, and
        // every face beyond it is.
        if (!anyVertexRightOf(*left, face, -0.16f)) {
            EXPECT_FALSE(overlapped.count(face));
        } else if (!anyVertexRightOf(*left, face, 0.0f) && anyVertexRightOf(*left, face, -0.04f)) {
            EXPECT_TRUE(overlapped.count(face));
        }
    }
}

TEST(ZipOverlap, SamplesBeyondTheMapCoverNothing)
{
    // A 10 x 10 map covered in row 1 only. A face just right of the map,
    // in row 0, would reach row 1 if its column ran on into the next row.
    zorvZipOverlap::View view{10, 10, vmath::Matrix4<float>(), {0, 0, 10, 10}, vmath::Matrix4<float>(),
                              vmath::Vector3<float>(0.0f, 0.0f, -1.0f)};
    std::vector<float> map(100, 1.0f);
    for (int x = 0; x < 10; ++x) {
        map[static_cast<std::size_t>(10 + x)] = 0.5f;
    }
    zorvHalfMesh mesh;
    auto point = [&](float x, float y) {
        auto* p = new zorvEntities::Point3D{};
        p->x = x;
        p->y = y;
        return mesh.addVertex(-1, p);
    };
    const long a = point(1.0f, -0.95f);
    const long b = point(1.3f, -0.95f);
    const long c = point(1.0f, -0.92f);
    ASSERT_NE(mesh.addTriangle(-1, b, a, c, nullptr), -1);
    std::set<long> overlapped;
    zorvZipOverlap(view).findOverlappedFaces(&mesh, map.data(), &overlapped);
    EXPECT_TRUE(overlapped.empty());
    // The same face moved left into the map's last column of row 1.
    static_cast<zorvEntities::Point3D*>(mesh.getVGeomPtr(a))->y = -0.75f;
    zorvZipOverlap(view).findOverlappedFaces(&mesh, map.data(), &overlapped);
    EXPECT_TRUE(overlapped.empty()) << "its samples still lie right of the map";
    static_cast<zorvEntities::Point3D*>(mesh.getVGeomPtr(a))->x = 0.85f;
    zorvZipOverlap(view).findOverlappedFaces(&mesh, map.data(), &overlapped);
    EXPECT_EQ(overlapped.size(), 1u);
}

TEST(ZipOverlap, TransitionsMarkTheEndsOfOneOverlappedRun)
{
    ZipScene scene;
    std::unique_ptr<zorvHalfMesh> left = flatSurface(kLeft);
    std::set<long> overlapped;
    zorvZipOverlap overlap(scene.view);
    overlap.findOverlappedFaces(left.get(), scene.rightMap.data(), &overlapped);
    HalfEdge* start = nullptr;
    HalfEdge* end = nullptr;
    ASSERT_EQ(overlap.transition_vertices(left.get(), overlapped, &start, &end), 2);
    ASSERT_TRUE(start && end);
    EXPECT_FALSE(zorvSurfaceTopology::acrossIn(start, overlapped));
    EXPECT_TRUE(zorvSurfaceTopology::acrossIn(start->next, overlapped));
    EXPECT_FALSE(zorvSurfaceTopology::acrossIn(end, overlapped));
    EXPECT_TRUE(zorvSurfaceTopology::acrossIn(end->prev, overlapped));

    // Seen from behind, no rim vertex faces the viewer.
    zorvZipOverlap::View behind = scene.view;
    behind.model = vmath::Matrix4<float>::createScale(1.0f, 1.0f, -1.0f);
    EXPECT_EQ(zorvZipOverlap(behind).transition_vertices(left.get(), overlapped, &start, &end), 0);
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(end, nullptr);
}

TEST(ZipOverlap, TwoSeparateRunsGiveMoreThanTwoTransitions)
{
    ZipScene scene;
    std::unique_ptr<zorvHalfMesh> left = flatSurface(kLeft);
    // Two patches over the lower and the upper rim.
    std::vector<float> map = coverage(scene.view, -0.4f, -0.35f, -0.3f, -0.2f);
    const std::vector<float> upper = coverage(scene.view, -0.4f, 0.2f, -0.3f, 0.35f);
    for (std::size_t i = 0; i < map.size(); ++i) {
        map[i] = std::min(map[i], upper[i]);
    }
    std::set<long> overlapped;
    zorvZipOverlap overlap(scene.view);
    overlap.findOverlappedFaces(left.get(), map.data(), &overlapped);
    HalfEdge* start = nullptr;
    HalfEdge* end = nullptr;
    EXPECT_GT(overlap.transition_vertices(left.get(), overlapped, &start, &end), 2);
}

TEST(ZipOverlap, TrimmingCutsTheOverlapAndLeavesOneRim)
{
    ZipScene scene;
    std::unique_ptr<zorvHalfMesh> right = flatSurface(kRight);
    zorvZipOverlap overlap(scene.view);
    std::set<long> overlapped;
    overlap.findOverlappedFaces(right.get(), scene.leftMap.data(), &overlapped);
    HalfEdge* start = nullptr;
    HalfEdge* end = nullptr;
    ASSERT_EQ(overlap.transition_vertices(right.get(), overlapped, &start, &end), 2);
    const long before = countFaces(*right);

    // With the ends of the run swapped for neighbours the new rim would
    // close at once: the trimming refuses and changes nothing.
    EXPECT_EQ(zorvZipOverlap::removeOverlappedFaces(right.get(), start, start->next, overlapped), 1);
    EXPECT_EQ(countFaces(*right), before);
    EXPECT_TRUE(isValidMesh(*right));

    ASSERT_EQ(zorvZipOverlap::removeOverlappedFaces(right.get(), start, end, overlapped), 0);
    EXPECT_EQ(countFaces(*right), before - static_cast<long>(overlapped.size()));
    EXPECT_TRUE(isValidMesh(*right));
    std::vector<HalfEdge*> front;
    zorvZipOverlap::getFront(start, end, &front);
    ASSERT_FALSE(front.empty());
    EXPECT_EQ(front.back(), end);
    for (const HalfEdge* h : front) {
        EXPECT_TRUE(zorvEntities::isOuter(h));
    }
}

class ZipStitch : public ::testing::Test {
protected:
    void TearDown() override { zorvSurfaceList::destroyAll(&meshes); }

    int zip()
    {
        zorvZipStitcher stitcher(scene.view, scene.leftMap.data(), scene.rightMap.data(), decimate);
        return stitcher.zipMesh(&meshes);
    }

    ZipScene scene;
    Decimate decimate;
    std::vector<zorvHalfMesh*> meshes;
};

TEST_F(ZipStitch, TwoOverlappingSurfacesBecomeOneSoundSurface)
{
    meshes = {flatSurface(kLeft).release(), flatSurface(kRight).release()};
    zorvHalfMesh* first = meshes[0];
    const long faces = countFaces(*meshes[0]) + countFaces(*meshes[1]);
    ASSERT_EQ(zip(), zorvZipStitcher::Joined);
    ASSERT_EQ(meshes.size(), 1u);
    // Equal overlaps: the last surface is cut, and the first, left with the
    // larger face table, absorbs it.
    EXPECT_EQ(meshes[0], first);
    EXPECT_LT(countFaces(*first), faces);
    zorvZipStitcher::collpaseTrianglesArea(meshes[0]);
    meshes[0]->computeNormals();
    EXPECT_TRUE(isValidMesh(*meshes[0], MeshShape{1, 1}));
}

TEST_F(ZipStitch, SurfacesThatDoNotOverlapAreRefusedAndTheLastGoes)
{
    meshes = {flatSurface(kLeft).release(), flatSurface({0.7f, 0.5f, 5, 5, 0.05f}).release()};
    zorvHalfMesh* first = meshes[0];
    scene.rightMap = coverage(scene.view, 0.7f, 0.5f, 0.9f, 0.7f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zip(), zorvZipStitcher::Refused);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Aviso: mais de dois vertices de transicao!!!"),
              std::string::npos);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0], first);
    EXPECT_TRUE(isValidMesh(*first));
}

TEST(ZipStitchMeasures, DistancesAndCrossProduct)
{
    std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 3, 2, 1.0f});
    HalfEdge* h = mesh->getBoundary();
    // The segment of h ends at h's origin; its own origin's distance is 0.
    EXPECT_FLOAT_EQ(zorvZipStitcher::distanceEdge2Vertice(mesh.get(), h, h), 0.0f);
    EXPECT_FLOAT_EQ(zorvZipStitcher::distanceVertice2Vertice(mesh.get(), h, h->next), 1.0f);
    float out[3];
    EXPECT_FLOAT_EQ(zorvZipStitcher::cross3D(2, 0, 0, 0, 3, 0, out), 6.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(zorvZipStitcher::cross3D(1, 0, 0, 2, 0, 0, out), 0.0f);
}

} // namespace
