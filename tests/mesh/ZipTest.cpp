#include "Decimate.h"
#include "LogCapture.h"
#include "MeshValidator.h"
#include "SurfaceFixtures.h"
#include "zorvSurfaceList.h"
#include "zorvSurfaceTopology.h"
#include "zorvZipOverlap.h"
#include "zorvZipStitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    zorvZipOverlap::View view{10,
                              10,
                              vmath::Matrix4<float>(),
                              {0, 0, 10, 10},
                              vmath::Matrix4<float>(),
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

// The faces of a surface whose centroid lies in the rectangle.
std::set<long> facesWithin(const zorvHalfMesh& mesh, float x0, float y0, float x1, float y1)
{
    std::set<long> faces;
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(&mesh)) {
        corners.clear();
        mesh.getFVertices(face, &corners);
        float x = 0.0f;
        float y = 0.0f;
        for (long id : corners) {
            x += zorvSurfaceTopology::point(&mesh, id)->x / 3.0f;
            y += zorvSurfaceTopology::point(&mesh, id)->y / 3.0f;
        }
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
            faces.insert(face);
        }
    }
    return faces;
}

// The cut takes what the new rim encloses: overlapped faces round an
// island that is not overlapped take the island with them, and an overlap
// the rim does not reach stays. Either way the surface is one sound disc.
TEST(ZipOverlap, TrimmingCutsWhatTheNewRimEnclosesAndLeavesASoundDisc)
{
    ZipScene scene;
    struct Case {
        const char* name;
        std::array<float, 4> overlap;
        std::array<float, 4> other; // an island cut out of the overlap, or a second overlap
        bool island;
    };
    const Case cases[] = {
        {"island", {0.15f, -0.4f, 0.7f, 0.4f}, {0.3f, -0.1f, 0.45f, 0.1f}, true},
        {"second overlap", {-0.2f, -0.4f, 0.05f, 0.4f}, {0.35f, -0.1f, 0.5f, 0.1f}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<zorvHalfMesh> right = flatSurface(kRight);
        std::set<long> overlapped = facesWithin(*right, c.overlap[0], c.overlap[1], c.overlap[2], c.overlap[3]);
        const std::set<long> other = facesWithin(*right, c.other[0], c.other[1], c.other[2], c.other[3]);
        ASSERT_FALSE(other.empty()) << c.name;
        for (long face : other) {
            if (c.island) {
                overlapped.erase(face);
            } else {
                overlapped.insert(face);
            }
        }
        HalfEdge* start = nullptr;
        HalfEdge* end = nullptr;
        ASSERT_EQ(zorvZipOverlap(scene.view).transition_vertices(right.get(), overlapped, &start, &end), 2) << c.name;
        const long before = countFaces(*right);
        ASSERT_EQ(zorvZipOverlap::removeOverlappedFaces(right.get(), start, end, overlapped), 0) << c.name;
        EXPECT_TRUE(isValidMesh(*right, MeshShape{1, 1, 1})) << c.name;
        const std::vector<long> left = zorvSurfaceTopology::faces(right.get());
        const std::set<long> remaining(left.begin(), left.end());
        for (long face : other) {
            EXPECT_EQ(remaining.count(face), c.island ? 0u : 1u) << c.name;
        }
        const long removed = before - countFaces(*right);
        EXPECT_EQ(removed,
                  static_cast<long>(c.island ? overlapped.size() + other.size() : overlapped.size() - other.size()))
            << c.name;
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
    const long left = countFaces(*meshes[0]);
    const long faces = left + countFaces(*meshes[1]);
    ASSERT_EQ(zip(), zorvZipStitcher::Joined);
    ASSERT_EQ(meshes.size(), 1u);
    // Equal overlaps: the last surface is cut, and the joined surface
    // spans both strips.
    EXPECT_LT(countFaces(*meshes[0]), faces);
    EXPECT_GT(countFaces(*meshes[0]), left);
    float lowest = 1.0f;
    float highest = -1.0f;
    for (long id : zorvSurfaceTopology::verticesInFaces(meshes[0])) {
        lowest = std::min(lowest, zorvSurfaceTopology::point(meshes[0], id)->x);
        highest = std::max(highest, zorvSurfaceTopology::point(meshes[0], id)->x);
    }
    EXPECT_LT(lowest, -0.55f);
    EXPECT_GT(highest, 0.55f);
    EXPECT_TRUE(isValidMesh(*meshes[0], MeshShape{1, 1, 1}));
    zorvZipStitcher::collpaseTrianglesArea(meshes[0]);
    meshes[0]->computeNormals();
    EXPECT_TRUE(isValidMesh(*meshes[0], MeshShape{1, 1, 1}));
}

// Surfaces that do not overlap give no transition: the zip is refused and
// the user's two surfaces stay, untouched.
TEST_F(ZipStitch, SurfacesThatDoNotOverlapAreRefusedAndBothStay)
{
    meshes = {flatSurface(kLeft).release(), flatSurface({0.7f, 0.5f, 5, 5, 0.05f}).release()};
    const std::vector<zorvHalfMesh*> before = meshes;
    const long faces[2] = {countFaces(*meshes[0]), countFaces(*meshes[1])};
    scene.rightMap = coverage(scene.view, 0.7f, 0.5f, 0.9f, 0.7f);
    {
        const LogCapture log("zorv.mesh", zorvLog::Level::Warning);
        EXPECT_EQ(zip(), zorvZipStitcher::Refused);
        EXPECT_NE(log.text().find("Aviso: mais de dois vertices de transicao!!!"), std::string::npos);
    }
    ASSERT_EQ(meshes, before);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(countFaces(*meshes[i]), faces[i]);
        EXPECT_TRUE(isValidMesh(*meshes[i]));
    }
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

namespace {

// Two strips of one cell's height in one mesh, as a zip leaves them once the
// records are shared: A along y = 0 to 0.125, B above it across a gap, B's
// vertices shifted along x. A's top rim and B's bottom rim face each other
// and run in opposite directions; steps are binary fractions, so that ties
// are exact.
struct Seam {
    Seam(float gap, float shift, int columnsA = 5, int columnsB = 5, float stepB = 0.125f)
        : mesh(flatSurface({0.0f, 0.0f, columnsA, 2, 0.125f}))
        , other(flatSurface({shift, 0.125f + gap, columnsB, 2, stepB}))
    {
        zorvZipStitcher::copyVerticesFacesEdges(mesh.get(), other.get());
        other->releaseRecords();
        // As the zip takes them: each front ends with the rim half-edge
        // after its run, so that the run's last vertex drives and is met.
        front = rimRun(0.125f);
        front.push_back(front.back()->next);
        facing = rimRun(0.125f + gap);
        facing.push_back(facing.back()->next);
    }

    // The boundary half-edges of the rim at height y, in rim order.
    std::vector<HalfEdge*> rimRun(float y) const
    {
        std::vector<HalfEdge*> all;
        for (const auto& entry : mesh->getHashEdges()) {
            for (HalfEdge* h : {entry.second->half, entry.second->half->twin}) {
                if (zorvEntities::isOuter(h) && zorvSurfaceTopology::point(h)->y == y &&
                    zorvSurfaceTopology::point(h->next)->y == y) {
                    all.push_back(h);
                }
            }
        }
        // From the one whose predecessor is not on the run.
        HalfEdge* first = nullptr;
        for (HalfEdge* h : all) {
            if (std::find(all.begin(), all.end(), h->prev) == all.end()) {
                first = h;
            }
        }
        std::vector<HalfEdge*> run;
        for (HalfEdge* h = first; h && std::find(all.begin(), all.end(), h) != all.end(); h = h->next) {
            run.push_back(h);
        }
        return run;
    }

    // The driving front walked up to and including its last half-edge's
    // successor's origin, as linkMeshes passes it.
    void match(std::vector<HalfEdge*>* holes)
    {
        Decimate decimate;
        zorvZipStitcher stitcher(squareView(100), nullptr, nullptr, decimate);
        mesh->setBoundary(front.front()->prev);
        stitcher.matchVertices(mesh.get(), front.front(), front.back(), facing.front(), facing.back(), holes);
        // As linkMeshes goes on: the spliced rim is the mesh's own outer
        // loop, B's outer loop names nothing.
        for (const auto& entry : mesh->getHashEdges()) {
            for (HalfEdge* h : {entry.second->half, entry.second->half->twin}) {
                if (zorvEntities::isOuter(h)) {
                    h->loop = mesh->getOuterLoop();
                }
            }
        }
        for (const auto& entry : mesh->getHashFaces()) {
            if (entry.second != mesh->getOuterLoop() && entry.second->type == zorvEntities::OUTER_LOOP) {
                entry.second->half = nullptr;
            }
        }
    }

    std::unique_ptr<zorvHalfMesh> mesh;
    std::unique_ptr<zorvHalfMesh> other;
    std::vector<HalfEdge*> front;
    std::vector<HalfEdge*> facing;
};

std::size_t vertexCount(const zorvHalfMesh& mesh)
{
    return zorvSurfaceTopology::verticesInFaces(&mesh).size();
}

} // namespace

// A driving vertex merges only with a partner on a segment of the other
// front nearer than 0.08, and meets it halfway.
TEST(ZipMatch, DrivingVerticesMergeOnlyWithinTheMatchDistance)
{
    const struct {
        float gap;
        std::size_t merged;
    } cases[] = {{0.078125f, 5}, {0.0859375f, 0}};
    for (const auto& c : cases) {
        Seam seam(c.gap, 0.0f);
        const std::size_t before = vertexCount(*seam.mesh);
        // The first driving vertex merges too when the segment is near.
        const long first = seam.front.front()->origin->id;
        std::vector<HalfEdge*> holes;
        seam.match(&holes);
        EXPECT_EQ(before - vertexCount(*seam.mesh), c.merged) << c.gap;
        const float y = zorvSurfaceTopology::point(seam.mesh.get(), first)->y;
        EXPECT_FLOAT_EQ(y, c.merged ? 0.125f + c.gap / 2.0f : 0.125f) << c.gap;
        for (HalfEdge* hole : holes) {
            zorvZipStitcher::fillHoles(seam.mesh.get(), hole);
        }
        // Unmatched, the strips stay two pieces.
        const MeshShape shape = c.merged ? MeshShape{1, 1, 1} : MeshShape{2, 2, 2};
        EXPECT_TRUE(isValidMesh(*seam.mesh, shape));
    }
}

// A driving vertex halfway between the two ends of its nearest segment
// merges with the segment's later end along the other front.
TEST(ZipMatch, AHalfwayVertexMergesWithTheLaterEndOfItsSegment)
{
    Seam seam(0.0625f, 0.0625f, 5, 4);
    // The second driving vertex lies over the middle of a segment of B.
    HalfEdge* e = seam.front[1];
    const long id = e->origin->id;
    const float x = zorvSurfaceTopology::point(e)->x;
    // B's front runs the other way: its later end is the one further along
    // B's rim, of the two at x +- 0.0625.
    float later = 0.0f;
    for (HalfEdge* h : seam.facing) {
        const float hx = zorvSurfaceTopology::point(h->next)->x;
        if (std::fabs(std::fabs(hx - x) - 0.0625f) < 1e-6f && std::fabs(zorvSurfaceTopology::point(h)->x - x) < 0.07f) {
            later = hx;
        }
    }
    ASSERT_NE(later, 0.0f);
    std::vector<HalfEdge*> holes;
    seam.match(&holes);
    ASSERT_NE(seam.mesh->getPointerVertex(id), nullptr);
    EXPECT_FLOAT_EQ(zorvSurfaceTopology::point(seam.mesh.get(), id)->x, (x + later) / 2.0f);
}

// The three merges of two rim vertices: collapsing the rim edge between
// neighbours, gluing two rim edges that now join the same vertices, and
// splicing two rims, which from the second splice on leaves a gap to
// close.
TEST(ZipMerge, EachCaseLeavesASoundSurface)
{
    {
        // Neighbours on one rim: the rim triangle on b's edge goes.
        std::unique_ptr<zorvHalfMesh> mesh = flatSurface({0.0f, 0.0f, 4, 3, 0.125f});
        HalfEdge* e = mesh->getBoundary()->next;
        HalfEdge* b = e->prev;
        const long faces = countFaces(*mesh);
        std::vector<HalfEdge*> holes;
        int flag = 1;
        zorvZipStitcher::mergeVertices(mesh.get(), e, b, &holes, flag);
        EXPECT_EQ(countFaces(*mesh), faces - 1);
        EXPECT_TRUE(holes.empty());
        EXPECT_TRUE(isValidMesh(*mesh, MeshShape{1, 1, 1}));
    }
    {
        // Vertex to vertex along a seam of equal steps: the first merge
        // splices the rims without a gap, each later one glues the rim
        // edges between the last two merges.
        Seam seam(0.0625f, 0.0f);
        std::vector<HalfEdge*> holes;
        seam.match(&holes);
        EXPECT_TRUE(holes.empty());
        EXPECT_TRUE(isValidMesh(*seam.mesh, MeshShape{1, 1, 1}));
    }
    {
        // B twice as fine as A: between two merges a vertex of B is left
        // over, and every splice after the first leaves a gap that the
        // hole filling closes.
        Seam seam(0.0625f, 0.0f, 5, 9, 0.0625f);
        std::vector<HalfEdge*> holes;
        seam.match(&holes);
        EXPECT_FALSE(holes.empty());
        for (HalfEdge* hole : holes) {
            zorvZipStitcher::fillHoles(seam.mesh.get(), hole);
        }
        EXPECT_TRUE(isValidMesh(*seam.mesh, MeshShape{1, 1, 1}));
    }
}

// A gap is closed by ear triangles until none is left; a half-edge already
// inside a face names no gap.
namespace {

// A 5 x 5 grid without the two faces of the cell at (2, 2): a gap of four
// edges inside the surface. Returns a half-edge of the gap.
HalfEdge* gridWithAGap(zorvHalfMesh& mesh)
{
    std::vector<long> ids(25, 0);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            auto* p = new zorvEntities::Point3D{};
            p->x = 0.125f * c;
            p->y = 0.125f * r;
            ids[static_cast<std::size_t>(r * 5 + c)] = mesh.addVertex(-1, p);
        }
    }
    const auto at = [&](int row, int column) { return ids[static_cast<std::size_t>(row * 5 + column)]; };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (r != 2 || c != 2) {
                mesh.addTriangle(-1, at(r, c + 1), at(r, c), at(r + 1, c), nullptr);
                mesh.addTriangle(-1, at(r + 1, c + 1), at(r, c + 1), at(r + 1, c), nullptr);
            }
        }
    }
    mesh.setBoundary();
    mesh.computeNormals();
    for (const auto& entry : mesh.getHashEdges()) {
        for (HalfEdge* h : {entry.second->half, entry.second->half->twin}) {
            const zorvEntities::Point3D* p = zorvSurfaceTopology::point(h);
            if (zorvEntities::isOuter(h) && p->x > 0.1f && p->x < 0.4f && p->y > 0.1f && p->y < 0.4f) {
                return h;
            }
        }
    }
    return nullptr;
}

std::size_t cycleLength(HalfEdge* h)
{
    std::vector<HalfEdge*> rim;
    zorvSurfaceTopology::loop(h, &rim);
    return rim.size();
}

} // namespace

// The surface starts its rim at the first face made, on the outside: the
// ids follow the order of making, not of the heap. Whichever rim the outer
// loop names, closing the gap leaves it on the rim that is left.
TEST(ZipFillHoles, AGapIsClosedByTrianglesAndAFaceIsLeftAlone)
{
    for (const bool namedOnTheGap : {false, true}) {
        SCOPED_TRACE(namedOnTheGap ? "the outer loop named on the gap" : "the outer loop as setBoundary() chose");
        zorvHalfMesh mesh;
        HalfEdge* gap = gridWithAGap(mesh);
        ASSERT_NE(gap, nullptr);
        ASSERT_TRUE(isValidMesh(mesh, MeshShape{0, 2, 1}));
        EXPECT_EQ(cycleLength(mesh.getBoundary()), 16u);
        if (namedOnTheGap) {
            mesh.setBoundary(gap->next);
        }
        const long before = countFaces(mesh);
        zorvZipStitcher::fillHoles(&mesh, gap);
        EXPECT_EQ(countFaces(mesh), before + 2);
        EXPECT_TRUE(isValidMesh(mesh, MeshShape{1, 1, 1}));
        EXPECT_EQ(cycleLength(mesh.getBoundary()), 16u);

        zorvZipStitcher::fillHoles(&mesh, mesh.getPointerFace(zorvSurfaceTopology::faces(&mesh)[0])->half);
        EXPECT_EQ(countFaces(mesh), before + 2);
    }
}
