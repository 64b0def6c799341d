#ifndef ZORV_MESH_ZORVBOUNDARYSMOOTHER_H
#define ZORV_MESH_ZORVBOUNDARYSMOOTHER_H

#include "zorvEntities.h"

#include <vector>

class Decimate;
class zorvHalfMesh;

// Pulls the rim of a surface built on a pixel grid towards a smooth curve:
// each rim vertex goes halfway towards the midpoint of its two rim
// neighbours, unless the move would flip or flatten the rim triangle under
// it. The simplifier lends its triangle-quality test.
class zorvBoundarySmoother {
public:
    explicit zorvBoundarySmoother(Decimate& decimate);

    // The whole boundary loop, from the surface's boundary half-edge.
    void laplacianSmooth(zorvHalfMesh* mesh, int passes);
    // The origins of the given boundary half-edges, in their order.
    void laplacianSmooth(zorvHalfMesh* mesh, const std::vector<zorvEntities::HalfEdge*>& front, int passes);

    // a . (b x c): the orientation of a triangle seen from the origin.
    static float computeSignedFaceArea(const zorvEntities::Point3D* a, const zorvEntities::Point3D* b,
                                       const zorvEntities::Point3D* c);
    static float computeArea(const zorvEntities::Point3D* a, const zorvEntities::Point3D* b,
                             const zorvEntities::Point3D* c);

private:
    void smoothPass(zorvHalfMesh* mesh, const std::vector<zorvEntities::HalfEdge*>& rim, bool handBack);

    Decimate& m_decimate;
};

#endif
