/*
 * Gathers a mesh's half-edges into one set and tests the structure against it with walks along
 * next, prev and twin. The link test has to pass first: the walks after it read through those
 * pointers without looking for a way out of the set. Nothing in the mesh is changed, and the first
 * test that fails decides the answer.
 */
#include "zorvSurfaceCheck.h"

#include "zorvHalfMesh.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Vertex;

namespace {

typedef std::unordered_set<const HalfEdge*> HalfEdgeSet;

// The live half-edges: both of every edge record's pair.
HalfEdgeSet halfEdgesOf(const zorvHalfMesh& mesh)
{
    HalfEdgeSet halves;
    const zorvHalfMesh::EdgeMap edges = mesh.getHashEdges();
    halves.reserve(2 * edges.size());
    for (const auto& entry : edges) {
        halves.insert(entry.second->half);
        halves.insert(entry.second->half->twin);
    }
    return halves;
}

bool linksHold(const HalfEdgeSet& halves)
{
    // Membership is tested by address before a link is followed, so a pointer to a record outside
    // the set is not read. As next->prev leads back to h, no two half-edges share a next, and
    // following next from a half-edge must come back to it.
    for (const HalfEdge* h : halves) {
        if (!halves.count(h->next) || !halves.count(h->prev) || !halves.count(h->twin) || h->twin->twin != h ||
            h->next->prev != h)
            return false;
    }
    return true;
}

bool facesAreTriangles(const zorvHalfMesh& mesh, const HalfEdgeSet& halves)
{
    for (const auto& entry : mesh.getHashFaces()) {
        const zorvEntities::Loop* face = entry.second;
        if (face->type != zorvEntities::FACE_LOOP)
            continue;
        const HalfEdge* h = face->half;
        for (int side = 0; side < 3; ++side, h = h->next) {
            // The set lookup comes before h->loop is read, because the face's half may name a
            // half-edge that no edge record holds.
            if (!halves.count(h) || h->loop != face)
                return false;
        }
        // Three steps must end where they began; a loop of four sides would stop at its fourth
        // half-edge and fail here.
        if (h != face->half)
            return false;
    }
    return true;
}

// Every vertex that half-edges leave turns once round all of them.
bool turnsClose(const HalfEdgeSet& halves)
{
    // Counts the half-edges leaving each vertex, to compare with what one turn round it finds. If
    // five leave a vertex but they form separate fans of three and two, a turn from the first fan
    // finds three, and 3 != 5 fails.
    std::unordered_map<const Vertex*, std::size_t> leaving;
    leaving.reserve(halves.size() / 2);
    for (const HalfEdge* h : halves)
        ++leaving[h->origin];
    std::vector<HalfEdge*> fan;
    for (const auto& entry : leaving) {
        HalfEdge* start = entry.first->half;
        if (!halves.count(start) || start->origin != entry.first ||
            !zorvEntities::walkAroundVertex(start, halves.size() + 1, &fan) || fan.size() != entry.second)
            return false;
    }
    return true;
}

int boundaryCycles(const HalfEdgeSet& halves)
{
    HalfEdgeSet seen;
    int cycles = 0;
    for (const HalfEdge* start : halves) {
        if (!zorvEntities::isOuter(start) || seen.count(start))
            continue;
        ++cycles;
        const HalfEdge* h = start;
        do {
            seen.insert(h);
            h = h->next;
        } while (h != start && !seen.count(h));
        // A walk that ran into an earlier cycle instead of closing gives -1, which can't pass for
        // the single cycle the caller asks for.
        if (h != start)
            return -1;
    }
    return cycles;
}

// Every half-edge is reached from one of them along twins and nexts.
bool connected(const HalfEdgeSet& halves)
{
    // The search starts from *halves.begin(), which an empty set doesn't have.
    if (halves.empty())
        return false;
    HalfEdgeSet reached;
    reached.reserve(halves.size());
    std::vector<const HalfEdge*> pending = {*halves.begin()};
    reached.insert(pending.front());
    while (!pending.empty()) {
        const HalfEdge* h = pending.back();
        pending.pop_back();
        // prev needs no visit of its own: following next round the closed cycle gets there too.
        for (const HalfEdge* n : {h->twin, h->next}) {
            if (reached.insert(n).second)
                pending.push_back(n);
        }
    }
    return reached.size() == halves.size();
}

} // namespace

bool zorvSurfaceCheck::isJoinedSurface(const zorvHalfMesh& mesh)
{
    const HalfEdgeSet halves = halfEdgesOf(mesh);
    const HalfEdge* boundary = mesh.getBoundary();
    if (!boundary || !halves.count(boundary) || !zorvEntities::isOuter(boundary) || !linksHold(halves))
        return false;
    return facesAreTriangles(mesh, halves) && turnsClose(halves) && boundaryCycles(halves) == 1 && connected(halves);
}
