/*
 * Joins the last two surfaces of a list along the place where they overlap in the view. zipMesh
 * copies both, trims the overlap from one copy, smooths its new front and passes both fronts to
 * linkMeshes, which pools the records in one mesh. matchVertices walks one front forwards and the
 * other backwards, and mergeVertices closes the seam pair by pair, noting the gaps for fillHoles
 * to triangulate. Merging frees half-edges, so cursors, vertex records and the mesh's boundary are
 * moved off them first.
 */
#include "zorvZipStitcher.h"

#include "zorvBoundarySmoother.h"
#include "zorvHalfMesh.h"
#include "zorvMeshLog.h"
#include "zorvSurfaceCheck.h"
#include "zorvSurfaceCopy.h"
#include "zorvSurfaceList.h"
#include "zorvSurfaceTopology.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

using zorvEntities::Edge;
using zorvEntities::HalfEdge;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// Has to run before the half-edges in `dropped` are deleted, or the mesh's boundary could be left
// pointing at one of them.
void keepBoundaryOff(zorvHalfMesh* mesh, const std::set<HalfEdge*>& dropped, HalfEdge* replacement)
{
    if (dropped.count(mesh->getBoundary())) {
        mesh->setBoundary(replacement);
    }
}

// The corner at c's origin in degrees, from the next rim vertex round to the previous one. acos
// stops at 180, so the cross product's sign against the vertex normal picks the side: with the
// normal along +z and u along +x, v along +y gives 90, while v along -y has the same cosine but
// gives 360 - 90 = 270.
float angleAt(const HalfEdge* c)
{
    const Point3D* p = zorvSurfaceTopology::point(c);
    const Point3D* n = zorvSurfaceTopology::point(c->next);
    const Point3D* q = zorvSurfaceTopology::point(c->prev);
    float u[3] = {n->x - p->x, n->y - p->y, n->z - p->z};
    float v[3] = {q->x - p->x, q->y - p->y, q->z - p->z};
    zorvHalfMesh::normalize(u);
    zorvHalfMesh::normalize(v);
    float w[3];
    zorvZipStitcher::cross3D(u[0], u[1], u[2], v[0], v[1], v[2], w);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float cosine = std::clamp(u[0] * v[0] + u[1] * v[1] + u[2] * v[2], -1.0f, 1.0f);
    float angle = static_cast<float>(std::acos(cosine) * 180.0 / M_PI);
    if (w[0] * p->nx + w[1] * p->ny + w[2] * p->nz < 0.0f) {
        angle = 360.0f - angle;
    }
    return angle;
}

} // namespace

zorvZipStitcher::zorvZipStitcher(const zorvZipOverlap::View& view, const float* depthMap1, const float* depthMap2,
                                 Decimate& decimate)
    : m_overlap(view)
    , m_depthMap1(depthMap1)
    , m_depthMap2(depthMap2)
    , m_decimate(decimate)
    , m_zipFinished(true)
    , m_searchLimit(zorvSurfaceTopology::kWalkLimit)
{
}

// The zip works on copies of the two surfaces and hands the joined one to
// the list only once it has checked it: every zip it does not finish leaves
// the user's two surfaces as they were.
int zorvZipStitcher::zipMesh(std::vector<zorvHalfMesh*>* meshes)
{
    if (meshes->size() < 2) {
        return Refused;
    }
    std::unique_ptr<zorvHalfMesh> m1 = zorvSurfaceCopy::copy(*(*meshes)[meshes->size() - 2]);
    std::unique_ptr<zorvHalfMesh> m2 = zorvSurfaceCopy::copy(*meshes->back());
    std::set<long> o1;
    std::set<long> o2;
    // Each surface is tested against the other one's depth map, hence the crossed indices.
    m_overlap.findOverlappedFaces(m1.get(), m_depthMap2, &o1);
    m_overlap.findOverlappedFaces(m2.get(), m_depthMap1, &o2);
    HalfEdge* s1 = nullptr;
    HalfEdge* e1 = nullptr;
    HalfEdge* s2 = nullptr;
    HalfEdge* e2 = nullptr;
    const int k1 = m_overlap.transition_vertices(m1.get(), o1, &s1, &e1);
    const int k2 = m_overlap.transition_vertices(m2.get(), o2, &s2, &e2);
    // Two finds that were both ends leave no start: no run to cut either.
    if (k1 != 2 || k2 != 2 || !s1 || !e1 || !s2 || !e2) {
        zorvMeshLog().warning() << "Aviso: mais de dois vertices de transicao!!!";
        return Refused;
    }
    // Only the copy with fewer overlapped faces is trimmed; on a tie, the second.
    const bool trimFirst = o1.size() < o2.size();
    const int trimmed = trimFirst ? zorvZipOverlap::removeOverlappedFaces(m1.get(), s1, e1, o1)
                                  : zorvZipOverlap::removeOverlappedFaces(m2.get(), s2, e2, o2);
    if (trimmed == 1) {
        zorvMeshLog().warning() << "Aviso: Loop removeOverlappedFaces!!!";
        return Abandoned;
    }
    // Read after the cut, which puts a new chain between start and end but keeps those two, so the
    // same pointers still delimit the front.
    std::vector<HalfEdge*> f1;
    std::vector<HalfEdge*> f2;
    zorvZipOverlap::getFront(s1, e1, &f1);
    zorvZipOverlap::getFront(s2, e2, &f2);
    zorvBoundarySmoother(m_decimate).laplacianSmooth(trimFirst ? m1.get() : m2.get(), trimFirst ? f1 : f2, 2);

    const bool firstAbsorbs = m1->getHashFaces().size() > m2->getHashFaces().size();
    if (firstAbsorbs) {
        linkMeshes(m1.get(), m2.get(), s1->next, e1, s2->next, e2);
    } else {
        linkMeshes(m2.get(), m1.get(), s2->next, e2, s1->next, e1);
    }
    std::unique_ptr<zorvHalfMesh> joined = std::move(firstAbsorbs ? m1 : m2);
    // The absorbed copy's records belong to the joined surface now.
    (firstAbsorbs ? m2 : m1)->releaseRecords();
    m_zipFinished = true;
    // Checked while the user's surfaces are still in the list: on a refusal the joined copy is
    // freed on return and the list stays untouched.
    if (!zorvSurfaceCheck::isJoinedSurface(*joined)) {
        zorvMeshLog().warning() << "Zip refused: the stitched surface is not one piece with one rim";
        return Refused;
    }
    // The joined surface takes the place of the pair.
    zorvSurfaceList::destroyLast(meshes);
    zorvSurfaceList::destroyLast(meshes);
    meshes->push_back(joined.release());
    return Joined;
}

// a1 to a2 is the target's front, b1 to b2 the absorbed surface's, ends included. The loop
// clean-up comes last because matching and filling both change which half-edges lie on a rim.
int zorvZipStitcher::linkMeshes(zorvHalfMesh* target, zorvHalfMesh* absorbed, HalfEdge* a1, HalfEdge* a2, HalfEdge* b1,
                                HalfEdge* b2)
{
    m_zipFinished = false;
    copyVerticesFacesEdges(target, absorbed);
    std::vector<HalfEdge*> frontA;
    std::vector<HalfEdge*> frontB;
    zorvSurfaceTopology::run(a1, a2, &frontA);
    zorvSurfaceTopology::run(b1, b2, &frontB);
    std::vector<HalfEdge*> holes;
    // The shorter front drives; on a tie the absorbed surface's.
    if (frontA.size() < frontB.size()) {
        // The half-edge before the driving front marks the surface's own rim, so that the hole
        // test below can tell it from a gap.
        target->setBoundary(a1->prev);
        matchVertices(target, a1, a2, b1, b2, &holes);
    } else {
        target->setBoundary(b1->prev);
        matchVertices(target, b1, b2, a1, a2, &holes);
    }
    // A splice may have put a hole's half-edge back on the surface's own
    // rim: that is no gap, and filling it would close the rim.
    for (HalfEdge* hole : holes) {
        std::vector<HalfEdge*> rim;
        if (zorvEntities::isOuter(hole) && zorvSurfaceTopology::loop(hole, &rim) &&
            std::find(rim.begin(), rim.end(), target->getBoundary()) == rim.end()) {
            fillHoles(target, hole);
        }
    }
    // The rim now runs over half-edges of both surfaces: all of it belongs
    // to the target's outer loop.
    zorvEntities::Loop* outer = target->getOuterLoop();
    for (const auto& entry : target->getHashEdges()) {
        HalfEdge* h = entry.second->half;
        for (HalfEdge* side : {h, h ? h->twin : nullptr}) {
            if (side && zorvEntities::isOuter(side)) {
                side->loop = outer;
            }
        }
    }
    // The absorbed surface's outer loop stays in the face table but names
    // no half-edge: its rim may be gone.
    for (const auto& entry : target->getHashFaces()) {
        if (entry.second != outer && entry.second->type == zorvEntities::OUTER_LOOP) {
            entry.second->half = nullptr;
        }
    }
    m_zipFinished = true;
    return 0;
}

// Enters the absorbed surface's own pointers under their existing ids, so the two surfaces must
// not use one id for different records. Until zipMesh calls releaseRecords, both meshes refer to
// them.
void zorvZipStitcher::copyVerticesFacesEdges(zorvHalfMesh* target, zorvHalfMesh* absorbed)
{
    for (const auto& entry : absorbed->getHashVertices()) {
        target->setHashVertices(entry.first, entry.second);
    }
    for (const auto& entry : absorbed->getHashFaces()) {
        target->setHashFaces(entry.first, entry.second);
    }
    for (const auto& entry : absorbed->getHashEdges()) {
        target->setHashEdges(entry.first, entry.second);
    }
}

// The fronts run in opposite directions along the seam: the driving one is
// walked forwards, the other backwards from its end.
void zorvZipStitcher::matchVertices(zorvHalfMesh* mesh, HalfEdge* d1, HalfEdge* d2, HalfEdge* o1, HalfEdge* o2,
                                    std::vector<HalfEdge*>* holes)
{
    // The vertex after d2, so that d2's own origin is still matched before the walk ends.
    const long stop = d2->next->origin->id;
    // Merges may free the half-edges before the other front, but not the
    // vertex there: the search stops at that vertex.
    const long otherStop = o1->prev->origin->id;
    std::vector<HalfEdge*> rims;
    zorvSurfaceTopology::loop(o2, &rims);
    zorvSurfaceTopology::loop(d1, &rims);
    // Splices can leave the search on a closed ring without the stop vertex, so it is held to one
    // step more than both rims have half-edges: rims of 40 and 60 give 101.
    m_searchLimit = rims.size() + 1;
    HalfEdge* cursor = o2;
    HalfEdge* e = d1;
    int flag = 0;
    for (std::size_t steps = 0; steps < zorvSurfaceTopology::kWalkLimit; ++steps) {
        // Without a match, e's vertex stays where it is and the cursor does not move.
        HalfEdge* b = minDistanceEdge2Vertice(mesh, e, cursor, otherStop);
        if (b) {
            const float da = distanceVertice2Vertice(mesh, e, b);
            const float db = distanceVertice2Vertice(mesh, e, b->prev);
            // b stands for the segment between b->prev's origin and its own; the nearer end is
            // merged, b's own on a tie.
            if (db < da) {
                b = b->prev;
            }
            // Taken before the merge, which may delete b. Starting the next search further back
            // keeps the matches in order along the seam.
            cursor = b->prev;
            // e's vertex is the one that survives the merge, so the midpoint is written there.
            Point3D* p = zorvSurfaceTopology::point(e);
            const Point3D* q = zorvSurfaceTopology::point(b);
            p->x = (p->x + q->x) * 0.5f;
            p->y = (p->y + q->y) * 0.5f;
            p->z = (p->z + q->z) * 0.5f;
            mergeVertices(mesh, e, b, holes, flag);
        }
        e = e->next;
        if (e->origin->id == stop) {
            break;
        }
    }
    m_zipFinished = true;
}

HalfEdge* zorvZipStitcher::minDistanceEdge2Vertice(zorvHalfMesh* mesh, HalfEdge* e, HalfEdge* cursor, HalfEdge* stop)
{
    return minDistanceEdge2Vertice(mesh, e, cursor, stop->origin->id);
}

// Returns the half-edge whose segment is nearest to e's origin, or null when none is closer than
// kMatchDistance; the first of two equal distances wins.
HalfEdge* zorvZipStitcher::minDistanceEdge2Vertice(zorvHalfMesh* mesh, HalfEdge* e, HalfEdge* cursor, long stopVertex)
{
    HalfEdge* best = nullptr;
    float bestDistance = kMatchDistance;
    HalfEdge* h = cursor;
    for (std::size_t steps = 0; h && h->origin->id != stopVertex && steps < m_searchLimit; ++steps) {
        const float d = distanceEdge2Vertice(mesh, e, h);
        if (d < bestDistance) {
            bestDistance = d;
            best = h;
        }
        h = h->prev;
    }
    return best;
}

float zorvZipStitcher::distanceEdge2Vertice(zorvHalfMesh*, HalfEdge* e, HalfEdge* h)
{
    const Point3D* p = zorvSurfaceTopology::point(e);
    const Point3D* a = zorvSurfaceTopology::point(h->prev);
    const Point3D* b = zorvSurfaceTopology::point(h);
    const float ab[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
    const float ap[3] = {p->x - a->x, p->y - a->y, p->z - a->z};
    const float lengthSq = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    float t = lengthSq > 0.0f ? (ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2]) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float zorvZipStitcher::distanceVertice2Vertice(zorvHalfMesh*, HalfEdge* a, HalfEdge* b)
{
    return zorvSurfaceTopology::distance(zorvSurfaceTopology::point(a), zorvSurfaceTopology::point(b));
}

int zorvZipStitcher::updateOriginHalfEdge(zorvHalfMesh* mesh, HalfEdge* b, HalfEdge* e)
{
    Vertex* old = b->origin;
    Vertex* merged = e->origin;
    // Already one vertex: going on would remove the vertex that has to stay.
    if (old == merged) {
        return 0;
    }
    if (zorvSurfaceTopology::moveOrigins(b, merged, kMergeTurnLimit)) {
        mesh->removeVertex(old);
        return 0;
    }
    zorvMeshLog().warning() << "updateOriginHalfEdge";
    return 1;
}

// Closes the seam at one matched pair in one of three ways. When neighbours match in turn after a
// splice at e0 and b0, the pair e1 and b1 = b0->prev finds e1->prev == e0 == b1->next, and those
// two rim half-edges cancel. If e1 was skipped and e2 matches b1, the splice closes b1, e0, e1 off
// as a gap of three. `flag` is 0 until the seam's first splice.
void zorvZipStitcher::mergeVertices(zorvHalfMesh* mesh, HalfEdge* e, HalfEdge* b, std::vector<HalfEdge*>* holes,
                                    int& flag)
{
    // Has to come before any relinking: the turn around the old vertex closes through
    // b->prev->next being b, which the steps below change.
    updateOriginHalfEdge(mesh, b, e);
    HalfEdge* x = e->prev;
    if (x == b && zorvEntities::isFace(b->twin)) {
        // b now joins the merged vertex to itself: the rim triangle on its
        // edge has collapsed, and its two other edges are glued together.
        HalfEdge* t = b->twin;
        // With t running 8 to 7, tn 7 to 5 and tp 5 to 8, merging 7 into 8 lays the outer sides of
        // tn and tp along one edge, so those become twins.
        HalfEdge* tn = t->next;
        HalfEdge* tp = t->prev;
        HalfEdge* before = b->prev;
        // Both vertices may point at half-edges about to be deleted; they get ones that stay.
        e->origin->half = e;
        tp->origin->half = tp->twin->next;
        mesh->removeLoop(t->loop);
        Edge* collapsed = b->edge;
        mesh->joinTwins(tp->twin, tn->twin);
        e->prev = before;
        before->next = e;
        mesh->removeEdge(collapsed);
        keepBoundaryOff(mesh, {b, t, tn, tp}, e);
        for (HalfEdge* dropped : {b, t, tn, tp}) {
            delete dropped;
        }
        return;
    }
    if (x == b->next) {
        // b and x now run along one edge in opposite directions.
        HalfEdge* before = b->prev;
        // b's two end vertices get half-edges on the face side, which outlive b and x.
        b->twin->origin->half = b->twin;
        b->origin->half = b->twin->next;
        mesh->joinTwins(x->twin, b->twin);
        e->prev = before;
        before->next = e;
        keepBoundaryOff(mesh, {b, x}, e);
        delete b;
        delete x;
        return;
    }
    zorvSurfaceTopology::spliceRims(e, b);
    // The first splice joins the two rims; every later one closes off a gap.
    if (flag == 0) {
        flag = 1;
    } else {
        holes->push_back(b);
    }
}

void zorvZipStitcher::computeAngles(zorvHalfMesh* mesh, HalfEdge* h, std::pair<HalfEdge*, float>* corner)
{
    std::vector<HalfEdge*> rim;
    zorvSurfaceTopology::loop(h, &rim);
    corner->first = nullptr;
    // Larger than any angle from angleAt, so the first usable corner is taken; `first` stays null
    // when every corner is passed over.
    corner->second = 381.0f;
    for (HalfEdge* c : rim) {
        // A corner whose neighbours are joined already would give an edge
        // three faces share; a gap of three closes whatever corner.
        if (rim.size() > 3 && mesh->findHalfEdge(c->prev->origin->id, c->next->origin->id)) {
            continue;
        }
        const float angle = angleAt(c);
        if (angle < corner->second) {
            *corner = {c, angle};
        }
    }
}

// Ear by ear, smallest corner first, until the gap is one triangle.
void zorvZipStitcher::fillHoles(zorvHalfMesh* mesh, HalfEdge* h)
{
    for (std::size_t steps = 0; h && zorvEntities::isOuter(h) && steps < zorvSurfaceTopology::kWalkLimit; ++steps) {
        std::vector<HalfEdge*> rim;
        if (!zorvSurfaceTopology::loop(h, &rim) || rim.size() < 3) {
            return;
        }
        std::pair<HalfEdge*, float> corner;
        computeAngles(mesh, h, &corner);
        if (!corner.first) {
            return;
        }
        const long p = corner.first->origin->id;
        const long q = corner.first->prev->origin->id;
        const long n = corner.first->next->origin->id;
        if (mesh->addTriangle(-1, p, q, n, nullptr) == -1 || rim.size() == 3) {
            return;
        }
        // The ear replaces the sides q to p and p to n by one from q to n, where the next pass
        // starts: a gap of five takes three triangles, with rims of 5, 4 and 3.
        h = mesh->findHalfEdge(q, n);
    }
}

float zorvZipStitcher::cross3D(float ux, float uy, float uz, float vx, float vy, float vz, float* out)
{
    out[0] = uy * vz - uz * vy;
    out[1] = uz * vx - ux * vz;
    out[2] = ux * vy - uy * vx;
    return zorvHalfMesh::normalize(out);
}

void zorvZipStitcher::collpaseTrianglesArea(zorvHalfMesh* mesh)
{
    // All areas are measured before the first collapse, so the selection does not depend on the
    // order of collapsing.
    std::vector<long> small;
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(mesh)) {
        corners.clear();
        mesh->getFVertices(face, &corners);
        if (corners.size() == 3 &&
            zorvBoundarySmoother::computeArea(zorvSurfaceTopology::point(mesh, corners[0]),
                                              zorvSurfaceTopology::point(mesh, corners[1]),
                                              zorvSurfaceTopology::point(mesh, corners[2])) <= kCollapseArea) {
            small.push_back(face);
        }
    }
    for (long face : small) {
        // An earlier collapse may have taken this face with it.
        if (!mesh->existFace(face)) {
            continue;
        }
        HalfEdge* h = mesh->getPointerFace(face)->half;
        // Triangles with a side on a rim are left alone.
        if (!zorvEntities::isFace(h->twin) || !zorvEntities::isFace(h->prev->twin) ||
            !zorvEntities::isFace(h->next->twin)) {
            continue;
        }
        // Each length runs from a half-edge's origin to the next one's, so lh, lp and ln belong to
        // h, h->prev and h->next.
        const float lh = distanceVertice2Vertice(mesh, h, h->next);
        const float lp = distanceVertice2Vertice(mesh, h->prev, h);
        const float ln = distanceVertice2Vertice(mesh, h->next, h->prev);
        HalfEdge* shortest = h->next;
        if (lp > lh && ln > lh) {
            shortest = h;
        } else if (ln > lp && lh > lp) {
            shortest = h->prev;
        }
        if (mesh->isOkCollapse(shortest)) {
            mesh->collapseEdge(shortest, nullptr);
        }
    }
}
