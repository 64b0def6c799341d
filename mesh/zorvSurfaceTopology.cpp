/*
 * Reads and relinks the half-edge structure for the other mesh code: it gathers faces and their
 * vertices, reaches the point behind a vertex, and walks or rewires rims. It keeps no state, and
 * the half-edge walks stop at a step limit so that broken links cannot hang them.
 */
#include "zorvSurfaceTopology.h"

#include "zorvHalfMesh.h"

#include <cmath>

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

std::vector<long> zorvSurfaceTopology::faces(const zorvHalfMesh* mesh)
{
    std::vector<long> ids;
    mesh->getAllFaces(&ids);
    return ids;
}

std::vector<long> zorvSurfaceTopology::verticesInFaces(const zorvHalfMesh* mesh)
{
    std::set<long> vertices;
    std::vector<long> corners;
    for (long face : faces(mesh)) {
        corners.clear();
        mesh->getFVertices(face, &corners);
        vertices.insert(corners.begin(), corners.end());
    }
    return std::vector<long>(vertices.begin(), vertices.end());
}

Point3D* zorvSurfaceTopology::point(const HalfEdge* h)
{
    return static_cast<Point3D*>(h->origin->geom);
}

Point3D* zorvSurfaceTopology::point(const zorvHalfMesh* mesh, long vertex)
{
    return static_cast<Point3D*>(mesh->getVGeomPtr(vertex));
}

float zorvSurfaceTopology::distance(const Point3D* a, const Point3D* b)
{
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    const float dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool zorvSurfaceTopology::faceIn(const HalfEdge* h, const std::set<long>& faces)
{
    return h && zorvEntities::isFace(h) && faces.count(h->loop->id) != 0;
}

bool zorvSurfaceTopology::acrossIn(const HalfEdge* h, const std::set<long>& faces)
{
    return h && faceIn(h->twin, faces);
}

bool zorvSurfaceTopology::run(HalfEdge* first, const HalfEdge* last, std::vector<HalfEdge*>* out)
{
    HalfEdge* h = first;
    for (std::size_t steps = 0; h && steps < kWalkLimit; ++steps) {
        // Stored before the test, so `last` is included and first == last gives one entry. The
        // list is appended to, not cleared, and keeps the partial walk on failure.
        out->push_back(h);
        if (h == last) {
            return true;
        }
        h = h->next;
    }
    return false;
}

bool zorvSurfaceTopology::loop(HalfEdge* h, std::vector<HalfEdge*>* out)
{
    return h && run(h, h->prev, out);
}

bool zorvSurfaceTopology::moveOrigins(HalfEdge* b, zorvEntities::Vertex* to, std::size_t limit)
{
    HalfEdge* h = b;
    for (std::size_t steps = 0; h && steps < limit; ++steps) {
        h->origin = to;
        // twin->next is the next half-edge out of the same vertex. Origins already changed stay
        // changed if the turn fails.
        h = h->twin ? h->twin->next : nullptr;
        if (h == b) {
            return true;
        }
    }
    return false;
}

void zorvSurfaceTopology::spliceRims(HalfEdge* e, HalfEdge* b)
{
    // Exchanging predecessors turns two separate rims into one, but cuts a single rim in two.
    HalfEdge* p = e->prev;
    HalfEdge* q = b->prev;
    e->prev = q;
    q->next = e;
    p->next = b;
    b->prev = p;
}
