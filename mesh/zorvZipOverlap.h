#ifndef ZORV_MESH_ZORVZIPOVERLAP_H
#define ZORV_MESH_ZORVZIPOVERLAP_H

#include "vmath.h"
#include "zorvEntities.h"

#include <array>
#include <set>
#include <vector>

class zorvHalfMesh;

// The first half of a zip: which faces of one surface lie over the other
// surface as the view sees them, where the overlapped run of each rim
// begins and ends, the cut that removes the overlapped faces, and the front
// left along the other surface.
class zorvZipOverlap {
public:
    // The frame the two surfaces' depth maps were drawn in.
    struct View {
        int width;
        int height;
        vmath::Matrix4<float> mvp;
        std::array<int, 4> viewport;
        vmath::Matrix4<float> model;
        vmath::Vector3<float> obs;
    };

    static constexpr int kTransitionWalkLimit = 10001;
    static constexpr int kTrimWalkLimit = 9001;

    explicit zorvZipOverlap(const View& view);

    // Adds every face of the mesh that lies over a pixel the depth map covers.
    void findOverlappedFaces(const zorvHalfMesh* mesh, const float* depthMap, std::set<long>* overlapped) const;
    // The number of rim transitions into and out of the overlap, or -1 when
    // the rim walk does not close.
    int transition_vertices(zorvHalfMesh* mesh, const std::set<long>& overlapped, zorvEntities::HalfEdge** start,
                            zorvEntities::HalfEdge** end) const;
    // Cuts out the overlapped faces that the new rim from start to end cuts
    // off (with any faces they enclose) and closes the rim there: 0, or 1
    // (mesh unchanged) when no new rim is found or it would not leave one
    // sound rim.
    static int removeOverlappedFaces(zorvHalfMesh* mesh, zorvEntities::HalfEdge* start, zorvEntities::HalfEdge* end,
                                     const std::set<long>& overlapped);
    // The rim half-edges after start up to and including end.
    static void getFront(zorvEntities::HalfEdge* start, zorvEntities::HalfEdge* end,
                         std::vector<zorvEntities::HalfEdge*>* front);

private:
    bool covered(const float* depthMap, const zorvEntities::Point3D& a, const zorvEntities::Point3D& b) const;
    bool facesViewer(const zorvEntities::HalfEdge* h, const vmath::Matrix4<float>& inverseModel) const;

    View m_view;
};

#endif
