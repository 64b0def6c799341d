#ifndef ZORV_MESH_ZORVENTITIES_H
#define ZORV_MESH_ZORVENTITIES_H

#include <cstddef>
#include <vector>

// The records of a half-edge mesh. They are plain records on purpose: the
// mesh creates them and sets every field itself, and the reformatting code
// relinks them directly.
namespace zorvEntities {

struct Vertex;
struct Edge;
struct Loop;

struct HalfEdge {
    HalfEdge* next;
    HalfEdge* prev;
    HalfEdge* twin;
    Vertex* origin;
    Loop* loop; // a triangle face or an outer loop
    Edge* edge; // shared with the twin
};

struct Vertex {
    long id;
    void* geom;     // a Point3D owned by the mesh
    void* general;  // data of another component, never owned by the mesh
    HalfEdge* half; // one half-edge leaving the vertex, null while it has no triangle
    bool boundary;  // on the boundary cycle marked by setBoundary()
};

struct Edge {
    long id; // always taken from nextId()
    void* geom;
    HalfEdge* half; // one of the two half-edges of the edge
};

// Loop types.
const int FACE_LOOP = 1;
const int OUTER_LOOP = 2;

struct Loop {
    long id;
    int type;       // FACE_LOOP or OUTER_LOOP
    void* geom;     // a Point3D owned by the mesh, or null
    HalfEdge* half; // one half-edge of the loop
};

// Vertex geometry. Records handed to a mesh as geometry are allocated with
// `new Point3D` because the mesh deletes them.
struct Point3D {
    float x, y, z;
    float reserved[3];
    float nx, ny, nz;
};

// The id that -1 stands for: the next of one sequence shared by every mesh
// of the process. Ids of different meshes stay distinct, as a zip enters
// one surface's records into another under their ids, and they grow in the
// order the records are made, so that a walk in id order (the boundary a
// surface starts from, the faces a zip or a tidy visits) follows that order
// and not where the allocator put the records. The sequence starts above
// the small ids callers give themselves.
long nextId();

// Whether a half-edge runs along a boundary. A surface that absorbed
// another one during a zip holds that surface's outer loop too, so the
// loop's type decides, not the loop's identity.
inline bool isOuter(const HalfEdge* h)
{
    return h->loop != nullptr && h->loop->type == OUTER_LOOP;
}

inline bool isFace(const HalfEdge* h)
{
    return h->loop != nullptr && h->loop->type == FACE_LOOP;
}

// The destination of a half-edge.
inline Vertex* destination(const HalfEdge* h)
{
    return h->next->origin;
}

// The position of a vertex, which the mesh keeps as its geometry.
inline const Point3D& positionOf(const Vertex* v)
{
    return *static_cast<const Point3D*>(v->geom);
}

// Whether two signed areas of one face, before and after a vertex moved,
// say that the move turned the face over; a face flattened to no area
// turned nothing yet.
inline bool oppositeSigns(float a, float b)
{
    return (a < 0.0f && b > 0.0f) || (a > 0.0f && b < 0.0f);
}

// Collects the half-edges leaving start's origin, from start on, each step
// going to the next of the twin. Returns false, with `fan` holding what was
// met, when a link is missing or the walk has not come back to start after
// `limit` steps: a surface that is not a manifold never closes the turn.
bool walkAroundVertex(HalfEdge* start, std::size_t limit, std::vector<HalfEdge*>* fan);

// The first half-edge of that walk for which `found` holds, or null when none
// does before the walk closes, breaks off or reaches `limit` steps; `closed`,
// when given, tells whether the walk came back to start.
template <typename Predicate>
HalfEdge* findAroundVertex(HalfEdge* start, std::size_t limit, Predicate found, bool* closed = nullptr)
{
    if (closed != nullptr)
        *closed = false;
    HalfEdge* h = start;
    for (std::size_t step = 0; h != nullptr && step < limit; ++step) {
        if (found(h))
            return h;
        if (h->twin == nullptr)
            return nullptr;
        h = h->twin->next;
        if (h == start) {
            if (closed != nullptr)
                *closed = true;
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace zorvEntities

#endif
