#include "zorvSurfaceCheck.h"

#include "zorvHalfMesh.h"

#include <map>
#include <set>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Vertex;

namespace {

// The live half-edges: both of every edge record's pair.
std::set<HalfEdge*> halfEdgesOf(const zorvHalfMesh& mesh)
{
    std::set<HalfEdge*> halves;
    for (const auto& entry : mesh.getHashEdges()) {
        halves.insert(entry.second->half);
        halves.insert(entry.second->half->twin);
    }
    return halves;
}

bool facesAreTriangles(const zorvHalfMesh& mesh, const std::set<HalfEdge*>& halves)
{
    for (const auto& entry : mesh.getHashFaces()) {
        const zorvEntities::Loop* face = entry.second;
        if (face->type != zorvEntities::FACE_LOOP)
            continue;
        const HalfEdge* h = face->half;
        for (int side = 0; side < 3; ++side, h = h->next) {
            if (!halves.count(const_cast<HalfEdge*>(h)) || h->loop != face)
                return false;
        }
        if (h != face->half)
            return false;
    }
    return true;
}

// Every vertex that half-edges leave turns once round all of them.
bool turnsClose(const std::set<HalfEdge*>& halves)
{
    std::map<const Vertex*, std::size_t> leaving;
    for (const HalfEdge* h : halves)
        ++leaving[h->origin];
    std::vector<HalfEdge*> fan;
    for (const auto& entry : leaving) {
        HalfEdge* start = entry.first->half;
        if (!halves.count(start) || start->origin != entry.first
            || !zorvEntities::walkAroundVertex(start, halves.size() + 1, &fan) || fan.size() != entry.second)
            return false;
    }
    return true;
}

int boundaryCycles(const std::set<HalfEdge*>& halves)
{
    std::set<const HalfEdge*> seen;
    int cycles = 0;
    for (const HalfEdge* start : halves) {
        if (!zorvEntities::isOuter(start) || seen.count(start))
            continue;
        ++cycles;
        const HalfEdge* h = start;
        do {
            seen.insert(h);
            h = h->next;
        } while (h != start && halves.count(const_cast<HalfEdge*>(h)) && !seen.count(h));
        if (h != start)
            return -1;
    }
    return cycles;
}

bool connected(const std::set<HalfEdge*>& halves)
{
    if (halves.empty())
        return false;
    std::set<const Vertex*> reached = {(*halves.begin())->origin};
    std::vector<const Vertex*> pending(reached.begin(), reached.end());
    std::multimap<const Vertex*, const Vertex*> neighbours;
    for (const HalfEdge* h : halves)
        neighbours.emplace(h->origin, h->twin->origin);
    while (!pending.empty()) {
        const Vertex* v = pending.back();
        pending.pop_back();
        const auto range = neighbours.equal_range(v);
        for (auto it = range.first; it != range.second; ++it) {
            if (reached.insert(it->second).second)
                pending.push_back(it->second);
        }
    }
    std::set<const Vertex*> used;
    for (const HalfEdge* h : halves)
        used.insert(h->origin);
    return reached.size() == used.size();
}

} // namespace

bool zorvSurfaceCheck::isJoinedSurface(const zorvHalfMesh& mesh)
{
    const std::set<HalfEdge*> halves = halfEdgesOf(mesh);
    HalfEdge* boundary = mesh.getBoundary();
    if (!boundary || !halves.count(boundary) || !zorvEntities::isOuter(boundary))
        return false;
    for (const HalfEdge* h : halves) {
        if (!halves.count(h->next) || !halves.count(h->prev) || !halves.count(h->twin) || h->twin->twin != h
            || h->next->prev != h)
            return false;
    }
    return facesAreTriangles(mesh, halves) && turnsClose(halves) && boundaryCycles(halves) == 1 && connected(halves);
}
