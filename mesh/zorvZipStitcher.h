#ifndef ZORV_MESH_ZORVZIPSTITCHER_H
#define ZORV_MESH_ZORVZIPSTITCHER_H

#include "zorvEntities.h"
#include "zorvZipOverlap.h"

#include <utility>
#include <vector>

class Decimate;
class zorvHalfMesh;

// Joins the last two surfaces of a list into one: the overlap is found and
// cut out of the surface that has less of it, the surface with more faces
// absorbs the other's records, the vertices of the shorter front merge with
// the nearest vertices of the other front, and the gaps left between the
// merges are closed with triangles.
class zorvZipStitcher {
public:
    enum Result { Joined = 0, Refused = 1, Abandoned = 2 };

    // Model units: merge partners lie closer than this; triangles up to
    // this area collapse when the zip is tidied.
    static constexpr float kMatchDistance = 0.08f;
    static constexpr float kCollapseArea = 0.0009f;
    static constexpr int kMergeTurnLimit = 8001;

    // The depth maps of the second-to-last and the last surface.
    zorvZipStitcher(const zorvZipOverlap::View& view, const float* depthMap1, const float* depthMap2,
                    Decimate& decimate);

    // Zips the last two surfaces of the list, which owns them: a joined
    // surface takes the place of the two; a zip refused or abandoned leaves
    // the list and both surfaces as they were.
    int zipMesh(std::vector<zorvHalfMesh*>* meshes);
    // Whether a stitching is under way; the fronts are drawn meanwhile.
    bool zipFinished() const { return m_zipFinished; }

    int linkMeshes(zorvHalfMesh* target, zorvHalfMesh* absorbed, zorvEntities::HalfEdge* a1, zorvEntities::HalfEdge* a2,
                   zorvEntities::HalfEdge* b1, zorvEntities::HalfEdge* b2);
    static void copyVerticesFacesEdges(zorvHalfMesh* target, zorvHalfMesh* absorbed);
    void matchVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* d1, zorvEntities::HalfEdge* d2,
                       zorvEntities::HalfEdge* o1, zorvEntities::HalfEdge* o2,
                       std::vector<zorvEntities::HalfEdge*>* holes);
    // The other front's half-edge nearest to e's origin, searching backwards
    // from the cursor up to the stop's origin.
    zorvEntities::HalfEdge* minDistanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e,
                                                    zorvEntities::HalfEdge* cursor, zorvEntities::HalfEdge* stop);
    zorvEntities::HalfEdge* minDistanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e,
                                                    zorvEntities::HalfEdge* cursor, long stopVertex);
    static float distanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* h);
    static float distanceVertice2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* a, zorvEntities::HalfEdge* b);
    static void mergeVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b,
                              std::vector<zorvEntities::HalfEdge*>* holes, int& flag);
    static int updateOriginHalfEdge(zorvHalfMesh* mesh, zorvEntities::HalfEdge* b, zorvEntities::HalfEdge* e);
    static void fillHoles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h);
    static void computeAngles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h,
                              std::pair<zorvEntities::HalfEdge*, float>* corner);
    static float cross3D(float ux, float uy, float uz, float vx, float vy, float vz, float* out);
    static void collpaseTrianglesArea(zorvHalfMesh* mesh);

private:
    zorvZipOverlap m_overlap;
    const float* m_depthMap1;
    const float* m_depthMap2;
    Decimate& m_decimate;
    bool m_zipFinished;
    // The backward search of a matching never goes further round than both
    // rims together: once they are spliced the stop may not come again.
    std::size_t m_searchLimit;
};

#endif
