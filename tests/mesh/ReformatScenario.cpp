/*
 * Drives one synthetic scene through build, zip, tidy and peel, collecting findings instead of
 * asserting, so that a caller can run many scenes and report on them together. The stages share
 * one list of owned meshes and one outcome: build appends to the list, zip may shorten it, and
 * tidy and peel work on its first entry. They must run in that order, and a build that fails ends
 * the run before the zip. Snapshots taken ahead of the zip let a refusal be compared with what was
 * there before.
 */
#include "ReformatScenario.h"

#include "Decimate.h"
#include "MeshValidator.h"
#include "zorvHalfMesh.h"
#include "zorvSurfaceList.h"
#include "zorvSurfacePeeler.h"
#include "zorvSurfaceTopology.h"
#include "zorvZipStitcher.h"

#include <memory>
#include <tuple>

using zorvEntities::Point3D;

namespace {

// What a refused zip must leave as it was: the records and the positions.
struct Snapshot {
    // Id and position in the table's iteration order, compared exactly and without tolerance;
    // normals are not recorded.
    std::vector<std::tuple<long, float, float, float>> vertices;
    std::vector<long> faces;

    explicit Snapshot(const zorvHalfMesh& mesh) : faces(zorvSurfaceTopology::faces(&mesh))
    {
        for (const auto& entry : mesh.getHashVertices()) {
            const auto* p = static_cast<const Point3D*>(entry.second->geom);
            vertices.emplace_back(entry.first, p->x, p->y, p->z);
        }
    }
    bool operator==(const Snapshot& other) const { return vertices == other.vertices && faces == other.faces; }
};

class Scenario {
public:
    Scenario(SyntheticScene::Shape shape, ByteSource& source) : m_source(source), m_scene(shape, source) {}

    // Also covers the early returns of run(), which leave surfaces in the list.
    ~Scenario() { zorvSurfaceList::destroyAll(&m_meshes); }

    ReformatOutcome run()
    {
        // zip() indexes the first two meshes, so it must not be reached after a failed build;
        // zipResult then stays -1.
        for (const std::vector<unsigned char>& mask : m_scene.paintTwoStrokes(m_source)) {
            if (!build(mask))
                return m_outcome;
        }
        zip();
        // tidy() and peel() call front(), which is undefined on an empty list.
        if (m_meshes.empty()) {
            problem("zip", "no surface left");
            return m_outcome;
        }
        tidy();
        peel();
        return m_outcome;
    }

private:
    void problem(const std::string& step, const std::string& what) { m_outcome.problems.push_back(step + ": " + what); }

    bool check(const std::string& step, const zorvHalfMesh& mesh, MeshShape shape)
    {
        const std::vector<std::string> found = meshProblems(mesh, shape);
        for (const std::string& what : found)
            problem(step, what);
        return found.empty();
    }

    // False means stop, for two reasons: no surface came out, which adds no problem, or the
    // surface is unsound, which does.
    bool build(const std::vector<unsigned char>& painted)
    {
        // The fill writes into the mask it is given, so it works on a copy.
        std::vector<unsigned char> mask = painted;
        zorvSurfaceBuilder::fillSeletedRegion(mask.data(), m_scene.size(), m_scene.size());
        zorvSurfaceBuilder builder(m_decimate);
        // A volume of 200 voxels of 1 mm along each axis.
        const zorvSurfaceBuilder::VolumeExtent volume{{1.0, 1.0, 1.0}, {200, 200, 200}};
        std::unique_ptr<zorvHalfMesh> surface =
            builder.buildMesh({mask.data(), m_scene.size(), m_scene.size()}, m_scene.depthView(), volume);
        if (!surface)
            return false;
        ++m_outcome.surfacesBuilt;
        const bool sound = check("build", *surface, anyShape());
        // An unsound surface is handed over too, so the destructor frees it.
        m_meshes.push_back(surface.release());
        return sound;
    }

    void zip()
    {
        const std::vector<float> map1 = m_scene.surfaceDepth(*m_meshes[0]);
        const std::vector<float> map2 = m_scene.surfaceDepth(*m_meshes[1]);
        const Snapshot before1(*m_meshes[0]);
        const Snapshot before2(*m_meshes[1]);
        zorvZipStitcher stitcher(m_scene.zipView(), map1.data(), map2.data(), m_decimate);
        m_outcome.zipResult = stitcher.zipMesh(&m_meshes);
        if (m_outcome.zipResult == zorvZipStitcher::Joined) {
            if (m_meshes.size() != 1)
                problem("zip", "joined, but " + std::to_string(m_meshes.size()) + " surfaces are left");
            else
                check("zip", *m_meshes[0], MeshShape{1, 1, 1});
            return;
        }
        // A zip that does not join keeps the user's two surfaces untouched.
        if (m_meshes.size() != 2) {
            problem("refused zip", std::to_string(m_meshes.size()) + " surfaces are left of two");
            return;
        }
        // Compared index by index, so two surfaces that swapped places count as changed.
        if (!(Snapshot(*m_meshes[0]) == before1) || !(Snapshot(*m_meshes[1]) == before2))
            problem("refused zip", "a surface was changed");
        for (zorvHalfMesh* mesh : m_meshes)
            check("refused zip", *mesh, anyShape());
    }

    // As the Zip button does: the first surface's small triangles
    // collapsed, its normals computed again.
    void tidy()
    {
        zorvHalfMesh* first = m_meshes.front();
        // Taken before the collapse as the reference. Removing an inner edge takes one vertex,
        // three edges and two faces, and 1 - 3 + 2 = 0 leaves the Euler characteristic alone.
        const MeshShape shape = shapeOf(*first);
        zorvZipStitcher::collpaseTrianglesArea(first);
        first->computeNormals();
        check("tidy", *first, shape);
    }

    void peel()
    {
        zorvHalfMesh* first = m_meshes.front();
        const MeshShape shape = shapeOf(*first);
        const int capacity = 4;
        std::vector<float> faces[capacity];
        std::vector<float> rims[capacity];
        const int layers = zorvSurfacePeeler::peel(first, {0.5f, 1.5f, 200.0f}, faces, rims, capacity);
        // The rim walk below follows the mesh's links, so it needs a sound mesh.
        if (!check("peel", *first, shape))
            return;
        std::vector<zorvEntities::HalfEdge*> rim;
        zorvSurfaceTopology::loop(first->getBoundary(), &rim);
        const std::size_t faceCount = zorvSurfaceTopology::faces(first).size();
        for (int layer = 0; layer < layers; ++layer) {
            // Nine floats per face (three corners of x, y, z) and three per rim half-edge: 10
            // faces with a rim of 12 need 90 and 36.
            if (faces[layer].size() != 9 * faceCount || rims[layer].size() != 3 * rim.size())
                problem("peel", "layer " + std::to_string(layer) + " does not hold the surface");
        }
    }

    ByteSource& m_source;
    SyntheticScene m_scene;
    Decimate m_decimate;
    std::vector<zorvHalfMesh*> m_meshes;
    ReformatOutcome m_outcome;
};

} // namespace

ReformatOutcome runReformatScenario(SyntheticScene::Shape shape, ByteSource& source)
{
    // The outcome is copied out before the temporary Scenario is destroyed along with its meshes.
    return Scenario(shape, source).run();
}
