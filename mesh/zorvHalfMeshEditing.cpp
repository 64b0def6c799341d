// Editing and geometry of zorvHalfMesh: collapse, flip, split and normals.

#include "zorvHalfMesh.h"

#include "zorvMeshLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

using zorvEntities::destination;
using zorvEntities::Edge;
using zorvEntities::HalfEdge;
using zorvEntities::isFace;
using zorvEntities::isOuter;
using zorvEntities::Loop;
using zorvEntities::Point3D;
using zorvEntities::positionOf;
using zorvEntities::Vertex;

namespace {

// normalize divides only by lengths above this, the smallest normal float, so a zero vector stays
// zero instead of turning into NaN.
const float kSmallestNormalFloat = 1.1754944e-38f;

float squaredDistance(const Point3D& a, const Point3D& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// An edge's two half-edges and the other sides of their loops.
struct EdgeSides {
    // Copies the neighbours before any relinking, so they still name the old sides once next and
    // prev change. On an outer side they are rim neighbours, not sides of a triangle.
    explicit EdgeSides(HalfEdge* edge) : e(edge), t(edge->twin), en(e->next), ep(e->prev), tn(t->next), tp(t->prev) {}
    // Members are initialised in the order declared here, and tn and tp read the member t, so t
    // has to stay ahead of them.
    HalfEdge* e;
    HalfEdge* t;
    HalfEdge* en;
    HalfEdge* ep;
    HalfEdge* tn;
    HalfEdge* tp;
};

} // namespace

// The two half-edges a and b, whose twins are being freed, become twins. The
// pair keeps a's edge record; b's old record would point at a freed
// half-edge, so it leaves the edge table.
void zorvHalfMesh::joinTwins(HalfEdge* a, HalfEdge* b)
{
    Edge* kept = a->edge;
    Edge* dropped = b->edge;
    a->twin = b;
    b->twin = a;
    b->edge = kept;
    // The kept record may still name a's old twin, which is about to be freed, so it is pointed at
    // a survivor.
    kept->half = a;
    // Equal records mean that a and b share one already; removing it would leave both with a
    // dangling edge.
    if (dropped != kept)
        removeEdge(dropped);
}

// Merges the destination vd into the origin vs, which keeps its position. With e = vs -> vd
// between the faces (vs, vd, x) and (vd, vs, y), both faces go, and x and y each keep one edge to
// vs. isOkCollapse is not called here, so it has to be asked beforehand; the callback is not used.
int zorvHalfMesh::collapseEdge(HalfEdge* e, void (*)())
{
    HalfEdge* t = e->twin;
    const bool inner = isFace(e) && isFace(t);
    const bool faceSide = isFace(e) && isOuter(t);
    const bool outerSide = isOuter(e) && isFace(t);
    if (!inner && !faceSide && !outerSide) {
        zorvMeshLog().debug() << "NENHUMA ARESTA";
        return 0;
    }
    const EdgeSides s(e);
    HalfEdge* n = s.en;
    HalfEdge* p = s.ep;
    HalfEdge* tn = s.tn;
    HalfEdge* tp = s.tp;
    Vertex* vs = e->origin;
    Vertex* vd = t->origin;

    std::vector<HalfEdge*> aroundRemoved;
    // The half-edges leaving vd are gathered while all links are intact; a turn that fails returns
    // before the first change.
    if (!fanOf(n, &aroundRemoved))
        return 0;
    for (HalfEdge* h : aroundRemoved)
        h->origin = vs;

    int removedFaces = 1;
    if (inner) {
        // The twin of p runs from vs to x and survives the gluing, so vs can name it. It is read
        // now because closeTriangle deletes p.
        HalfEdge* kept = p->twin;
        closeTriangle(n, p);
        closeTriangle(tn, tp);
        vs->half = kept;
        removedFaces = 2;
    } else if (faceSide) {
        HalfEdge* kept = p->twin;
        closeTriangle(n, p);
        skipOnRim(t);
        vs->half = kept;
    } else {
        // This half-edge used to leave vd; the loop above has already made vs its origin.
        HalfEdge* kept = tp->twin;
        closeTriangle(tn, tp);
        skipOnRim(e);
        vs->half = kept;
    }
    // No surviving half-edge starts at vd any more. The edge record is reached through e, so it is
    // dropped before e is deleted.
    removeVertex(vd);
    removeEdge(e->edge);
    delete t;
    delete e;
    return removedFaces;
}

// Removes a triangle on the collapsed edge: `next` and `prev` are its other
// two sides, whose twins are glued into one edge.
void zorvHalfMesh::closeTriangle(HalfEdge* next, HalfEdge* prev)
{
    // The vertex opposite the collapsed edge may name prev, which is deleted below; the twin of
    // next leaves the same vertex and stays.
    prev->origin->half = next->twin;
    joinTwins(next->twin, prev->twin);
    removeLoop(next->loop);
    delete next;
    delete prev;
}

// Takes a half-edge of the collapsed edge out of its boundary cycle.
void zorvHalfMesh::skipOnRim(HalfEdge* rim)
{
    rim->prev->next = rim->next;
    rim->next->prev = rim->prev;
    // The caller deletes rim afterwards, so the loop must not go on naming it.
    if (rim->loop->half == rim)
        rim->loop->half = rim->next;
}

bool zorvHalfMesh::isOkCollapse(HalfEdge* e)
{
    if (e == nullptr)
        return false;
    HalfEdge* t = e->twin;
    if (isOuter(e) && isOuter(t))
        return false;
    HalfEdge* n = e->next;
    HalfEdge* p = e->prev;
    HalfEdge* tn = t->next;
    HalfEdge* tp = t->prev;
    // An opposite vertex with only three faces would be left with two faces
    // glued back to back.
    if (!isOuter(n->twin) && !isOuter(p->twin)) {
        // With x the third vertex of e's face, the left side is the half-edge arriving at x before
        // n's twin, the right side the twin of the one leaving x after p's twin. They coincide
        // when x has just three neighbours: the two ends of e and one more.
        if (n->twin->prev == p->twin->next->twin)
            return false;
        if (tn->twin->prev == tp->twin->next->twin)
            return false;
    }
    // The two ends may share no neighbour but the third vertices of e's
    // faces, and those must differ: a third vertex that both faces share
    // (a vertex with two neighbours between two parallel edges) or another
    // common neighbour would leave two faces on one edge, or an edge three
    // faces share, and the relinking would glue half-edges it frees.
    if (!sharesOnlyThirdVertices(e))
        return false;
    // A vertex is on the boundary when an outer half-edge leaves it. A turn that does not close
    // gives no reliable answer, so the collapse is refused.
    const auto onBoundary = [this](HalfEdge* start, bool* boundary) {
        std::vector<HalfEdge*> fan;
        const bool closed = fanOf(start, &fan);
        *boundary = false;
        for (const HalfEdge* h : fan)
            *boundary = *boundary || isOuter(h);
        return closed;
    };
    bool sourceOnBoundary = false;
    bool destinationOnBoundary = false;
    if (!onBoundary(e, &sourceOnBoundary) || !onBoundary(n, &destinationOnBoundary))
        return false;
    if (!destinationOnBoundary)
        return true;
    // The destination lies on the rim from here on; merging it into an inner source would drag the
    // rim inwards.
    if (!sourceOnBoundary)
        return false;
    // Two rim vertices may merge along a rim edge, but across an inner edge that would pinch the
    // surface together at one vertex.
    return isOuter(e) || isOuter(t);
}

bool zorvHalfMesh::sharesOnlyThirdVertices(HalfEdge* e) const
{
    HalfEdge* t = e->twin;
    // An outer side leaves its third vertex null, which excuses no neighbour. A side of a
    // three-edged hole is therefore refused when the hole's third corner is not also that of the
    // face.
    const Vertex* x = isFace(e) ? e->prev->origin : nullptr;
    const Vertex* y = isFace(t) ? t->prev->origin : nullptr;
    if (x != nullptr && x == y)
        return false;
    std::vector<HalfEdge*> aroundSource;
    std::vector<HalfEdge*> aroundDestination;
    if (!fanOf(e, &aroundSource) || !fanOf(t, &aroundDestination))
        return false;
    std::vector<const Vertex*> neighbours;
    neighbours.reserve(aroundSource.size());
    for (const HalfEdge* h : aroundSource)
        neighbours.push_back(destination(h));
    for (const HalfEdge* h : aroundDestination) {
        const Vertex* n = destination(h);
        // In a tetrahedron the two ends share exactly x and y, which pass here; the
        // three-neighbour test in isOkCollapse refuses that case.
        if (n != x && n != y && std::find(neighbours.begin(), neighbours.end(), n) != neighbours.end())
            return false;
    }
    return true;
}

// Quality is 4 * sqrt(3) * area over the sum of the squared sides, which is 1 for an equilateral
// triangle whatever its size. A base of 1 with the apex 0.1 above its middle gives 0.346 / 1.52,
// about 0.23, and counts as degenerate.
bool zorvHalfMesh::isDegenerate(HalfEdge* h)
{
    const Point3D& p0 = positionOf(h->origin);
    const Point3D& p1 = positionOf(h->next->origin);
    const Point3D& p2 = positionOf(h->prev->origin);
    const float area = computeArea(h->origin->id, h->next->origin->id, h->prev->origin->id);
    const float quality = std::fabs(area) * 6.928203230275509f /
                          (squaredDistance(p0, p1) + squaredDistance(p0, p2) + squaredDistance(p2, p1));
    return quality < 0.49f;
}

// Overwrites the old links of all three sides, so callers save what they still need first. Origins
// and the vertices' own half-edges are left to the caller.
void zorvHalfMesh::linkTriangle(Loop* face, HalfEdge* a, HalfEdge* b, HalfEdge* c)
{
    a->next = b;
    b->next = c;
    c->next = a;
    a->prev = c;
    b->prev = a;
    c->prev = b;
    a->loop = face;
    b->loop = face;
    c->loop = face;
    face->half = a;
}

bool zorvHalfMesh::flip(HalfEdge* e)
{
    if (!isFace(e) || !isFace(e->twin))
        return false;
    const EdgeSides s(e);
    Vertex* a = e->origin;
    Vertex* b = s.t->origin;

    // With e = a -> b, x opposite in its face and y opposite in the twin's, e becomes y -> x and
    // the twin x -> y. The faces are then (y, x, a) and (x, y, b).
    e->origin = s.tp->origin;
    s.t->origin = s.ep->origin;
    linkTriangle(e->loop, e, s.ep, s.tn);
    linkTriangle(s.t->loop, s.t, s.tp, s.en);
    // Either end may have named e or its twin, which no longer leave it.
    a->half = s.tn;
    b->half = s.en;
    for (const HalfEdge* h : {e, s.ep, s.tn, s.t, s.tp, s.en}) {
        zorvMeshLog().debug() << h->origin->id << " -> next = " << h->next->origin->id;
        zorvMeshLog().debug() << h->origin->id << " -> prev = " << h->prev->origin->id;
    }
    return true;
}

long zorvHalfMesh::splitEdge(HalfEdge* e, void* geom, long id)
{
    if (isOuter(e))
        e = e->twin;
    if (isOuter(e))
        return -1;
    // Done before any half-edge is made, so a taken id returns with the mesh unchanged.
    const long created = addVertex(id, geom);
    if (created == -1)
        return -1;
    const EdgeSides s(e);
    HalfEdge* t = s.t;
    HalfEdge* en = s.en;
    HalfEdge* ep = s.ep;
    HalfEdge* tn = s.tn;
    HalfEdge* tp = s.tp;
    Vertex* a = e->origin;
    Vertex* b = t->origin;
    Vertex* c = hashVertices.at(created);
    // For e = a -> b these are c -> b, a -> c and, from the opposite vertex x, x -> c.
    HalfEdge* h1 = newPair(c, b);
    HalfEdge* h2 = newPair(a, c);
    HalfEdge* h3 = newPair(ep->origin, c);

    // The old face record stays with the part next to b; the part next to a gets a new face
    // without geometry.
    linkTriangle(e->loop, h1, en, h3);
    linkTriangle(newFace(-1, nullptr, h2), h2, h3->twin, ep);
    if (isFace(t)) {
        HalfEdge* h4 = newPair(c, tp->origin);
        linkTriangle(t->loop, h1->twin, h4, tp);
        linkTriangle(newFace(-1, nullptr, h2->twin), h2->twin, tn, h4->twin);
    } else {
        // On the rim, t = b -> a gives way to b -> c followed by c -> a, both in the same outer
        // loop.
        tp->next = h1->twin;
        h1->twin->prev = tp;
        h1->twin->next = h2->twin;
        h2->twin->prev = h1->twin;
        h2->twin->next = tn;
        tn->prev = h2->twin;
        h1->twin->loop = t->loop;
        h2->twin->loop = t->loop;
        if (t->loop->half == t)
            t->loop->half = h1->twin;
    }
    // Both ends may have named e or t, which are freed below.
    a->half = h2;
    b->half = en;
    c->half = h1;
    removeEdge(e->edge);
    delete t;
    delete e;
    return created;
}

// --- Geometry ---------------------------------------------------------------

void zorvHalfMesh::computeNormals()
{
    // Face normals are computed once and then summed at unit length, so a large face weighs no
    // more than a small one at a shared vertex.
    std::unordered_map<const Loop*, std::array<float, 3>> faceNormals;
    for (const auto& entry : hashFaces) {
        const Loop* face = entry.second;
        if (face->type != zorvEntities::FACE_LOOP || face->half == nullptr)
            continue;
        float points[3][3];
        // Loop order decides the sign: a triangle added as (va, vb, vc) is walked va, vc, vb, so
        // its normal is opposite to that of the argument order.
        const HalfEdge* corners[3] = {face->half, face->half->next, face->half->prev};
        for (int i = 0; i < 3; ++i) {
            const Point3D& p = positionOf(corners[i]->origin);
            points[i][0] = p.x;
            points[i][1] = p.y;
            points[i][2] = p.z;
        }
        std::array<float, 3> normal;
        computeCrossProduct(points, normal.data());
        faceNormals[face] = normal;
    }
    std::vector<HalfEdge*> fan;
    for (const auto& entry : hashVertices) {
        Vertex* v = entry.second;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        if (v->half != nullptr) {
            fanOf(v->half, &fan);
            for (const HalfEdge* h : fan) {
                // Outer loops have no entry here, so a rim vertex sums its real faces only.
                const auto found = faceNormals.find(h->loop);
                if (found == faceNormals.end())
                    continue;
                for (int i = 0; i < 3; ++i)
                    sum[i] += found->second[i];
            }
        }
        // A vertex that no face reaches ends up with a zero normal.
        normalize(sum);
        Point3D* geom = static_cast<Point3D*>(v->geom);
        geom->nx = sum[0];
        geom->ny = sum[1];
        geom->nz = sum[2];
    }
}

float zorvHalfMesh::computeArea(long a, long b, long c) const
{
    const Point3D* pa = static_cast<const Point3D*>(getVGeomPtr(a));
    const Point3D* pb = static_cast<const Point3D*>(getVGeomPtr(b));
    const Point3D* pc = static_cast<const Point3D*>(getVGeomPtr(c));
    // A missing position yields zero area.
    if (pa == nullptr || pb == nullptr || pc == nullptr)
        return 0.0f;
    const float points[3][3] = {{pa->x, pa->y, pa->z}, {pb->x, pb->y, pb->z}, {pc->x, pc->y, pc->z}};
    float cross[3];
    // Half the length before normalising: (0,0,0), (1,0,0), (0,1,0) give a cross product of length
    // 1 and an area of 0.5.
    return 0.5f * computeCrossProduct(points, cross);
}

float zorvHalfMesh::computeCrossProduct(const float points[3][3], float* out)
{
    const float u[3] = {points[1][0] - points[0][0], points[1][1] - points[0][1], points[1][2] - points[0][2]};
    const float v[3] = {points[2][0] - points[0][0], points[2][1] - points[0][1], points[2][2] - points[0][2]};
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
    return normalize(out);
}

// Scales v in place and returns its former length: (3, 0, 4) returns 5 and becomes (0.6, 0, 0.8).
float zorvHalfMesh::normalize(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > kSmallestNormalFloat) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return length;
}
