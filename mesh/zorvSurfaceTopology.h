#ifndef ZORV_MESH_ZORVSURFACETOPOLOGY_H
#define ZORV_MESH_ZORVSURFACETOPOLOGY_H

#include "zorvEntities.h"

#include <cstddef>
#include <set>
#include <vector>

class zorvHalfMesh;

// Queries on reformatting surfaces that the build, the crop, the zip and the
// auxiliary operations share.
class zorvSurfaceTopology {
public:
    // No walk along a rim or around a vertex of a reformatting surface is
    // longer than this; a longer one runs on a broken mesh.
    static constexpr std::size_t kWalkLimit = 100000;

    static std::vector<long> faces(const zorvHalfMesh* mesh);
    // The vertices that belong to at least one face, each once, in id order.
    static std::vector<long> verticesInFaces(const zorvHalfMesh* mesh);

    static zorvEntities::Point3D* point(const zorvEntities::HalfEdge* h);
    static zorvEntities::Point3D* point(const zorvHalfMesh* mesh, long vertex);
    static float distance(const zorvEntities::Point3D* a, const zorvEntities::Point3D* b);

    // The face across a half-edge, when it is a face of the set.
    static bool acrossIn(const zorvEntities::HalfEdge* h, const std::set<long>& faces);
    static bool faceIn(const zorvEntities::HalfEdge* h, const std::set<long>& faces);

    // The half-edges from `first` along next up to and including `last`;
    // false when `last` is not met within the walk limit.
    static bool run(zorvEntities::HalfEdge* first, const zorvEntities::HalfEdge* last,
                    std::vector<zorvEntities::HalfEdge*>* out);
    // Gives every half-edge leaving b's origin the origin `to`, turning from
    // b; false when the turn does not close within `limit` steps.
    static bool moveOrigins(zorvEntities::HalfEdge* b, zorvEntities::Vertex* to, std::size_t limit);
    // Splices two rims at a vertex they now share: e's old predecessor goes
    // on to b, b's old predecessor to e.
    static void spliceRims(zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b);

    // The loop through h along next; false when it does not close.
    static bool loop(zorvEntities::HalfEdge* h, std::vector<zorvEntities::HalfEdge*>* out);
};

#endif
