/*
 * Duplicates a half-edge mesh in two phases: first records without links, then the links,
 * translated through maps from source address to new record. Links can point forwards and
 * backwards, so every record has to exist before the first link is set. The source is only read,
 * and the new records are entered in the target's tables as they are made.
 */
#include "zorvSurfaceCopy.h"

#include "zorvHalfMesh.h"

#include <unordered_map>
#include <utility>
#include <vector>

using zorvEntities::Edge;
using zorvEntities::HalfEdge;
using zorvEntities::Loop;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// Holds the state of one copy: the source, a target it doesn't own, and the maps between their
// records. Meant for a single run, as the maps are never cleared.
class Copier {
public:
    Copier(const zorvHalfMesh& source, zorvHalfMesh* target) : m_source(source), m_target(target) {}

    void run()
    {
        const zorvHalfMesh::VertexMap vertices = m_source.getHashVertices();
        const zorvHalfMesh::FaceMap faces = m_source.getHashFaces();
        const zorvHalfMesh::EdgeMap edges = m_source.getHashEdges();
        m_vertices.reserve(vertices.size());
        m_loops.reserve(faces.size());
        m_edges.reserve(edges.size());
        m_halves.reserve(2 * edges.size());
        m_halfOrder.reserve(2 * edges.size());
        for (const auto& entry : vertices)
            copyVertex(entry.second);
        for (const auto& entry : faces)
            copyLoop(entry.second);
        for (const auto& entry : edges)
            copyEdge(entry.second);
        // Half-edges of faces whose edge records a zip left behind.
        for (const auto& entry : faces) {
            // Loops of other types are passed over here, as in copyLoop; their half-edges come in
            // as twins of face half-edges or through the edge records.
            if (entry.second->type == zorvEntities::FACE_LOOP)
                copyLoopHalfEdges(entry.second->half);
        }
        // In the order the half-edges were met, so that the edge records
        // made on the way get their ids in an order that does not follow
        // addresses.
        for (const auto& entry : m_halfOrder)
            link(entry.first, entry.second);
        // Done after the half-edges are known. A source half that was never met becomes null in
        // the copy.
        for (const auto& entry : m_vertices)
            entry.second->half = copied(entry.first->half);
        for (const auto& entry : m_loops)
            entry.second->half = copied(entry.first->half);
        m_target->setOuterLoop(copied(m_source.getBoundary()));
    }

private:
    void copyVertex(const Vertex* v)
    {
        const auto* geom = static_cast<const Point3D*>(v->geom);
        // The half is left null until run fills it in. The cast relies on geom, where set, being a
        // Point3D; a null geom stays null.
        Vertex* copy =
            new Vertex{zorvEntities::nextId(), geom ? new Point3D(*geom) : nullptr, v->general, nullptr, v->boundary};
        m_target->setHashVertices(copy->id, copy);
        m_vertices[v] = copy;
    }

    void copyLoop(const Loop* loop)
    {
        // Outer loops get no record here, since link sends their half-edges to the target's own
        // outer loop.
        if (loop->type != zorvEntities::FACE_LOOP)
            return;
        Loop* copy = new Loop{zorvEntities::nextId(), zorvEntities::FACE_LOOP, nullptr, nullptr};
        m_target->setHashFaces(copy->id, copy);
        m_loops[loop] = copy;
    }

    void copyEdge(const Edge* edge)
    {
        // The copy's half comes from the source edge's half and not from its twin, so the edge
        // keeps the same side as its representative.
        newEdge(edge)->half = copyHalfEdge(edge->half);
        copyHalfEdge(edge->half->twin);
    }

    Edge* newEdge(const Edge* edge)
    {
        // The source edge serves only as a key and its fields aren't read, so edgeOf can pass the
        // address of an edge that is no longer in the table.
        Edge* copy = new Edge{zorvEntities::nextId(), nullptr, nullptr};
        m_target->setHashEdges(copy->id, copy);
        m_edges[edge] = copy;
        return copy;
    }

    // A pair whose record is missing from the source's table gets one.
    Edge* edgeOf(const HalfEdge* h)
    {
        // A new record goes into m_edges, so when a second half-edge naming the same edge arrives
        // it finds that record instead of making another.
        const auto found = m_edges.find(h->edge);
        if (found != m_edges.end())
            return found->second;
        Edge* copy = newEdge(h->edge);
        copy->half = copied(h);
        return copy;
    }

    void copyLoopHalfEdges(const HalfEdge* half)
    {
        const HalfEdge* h = half;
        // Stops after three sides, or sooner at a null next, so a broken ring can't hold it.
        for (int side = 0; side < 3 && h != nullptr; ++side, h = h->next) {
            copyHalfEdge(h);
            copyHalfEdge(h->twin);
        }
    }

    HalfEdge* copyHalfEdge(const HalfEdge* h)
    {
        // Half-edges are met several times, through edges and through faces; the lookup gives each
        // one copy and one place in m_halfOrder.
        auto found = m_halves.find(h);
        if (found != m_halves.end())
            return found->second;
        HalfEdge* copy = new HalfEdge{};
        m_halves[h] = copy;
        m_halfOrder.emplace_back(h, copy);
        return copy;
    }

    void link(const HalfEdge* from, HalfEdge* to)
    {
        to->next = copied(from->next);
        to->prev = copied(from->prev);
        to->twin = copied(from->twin);
        // at() throws when an origin is missing from the source's vertex table, or below when a
        // face is missing from its face table, whereas next, prev and twin turn null if their
        // target was not met.
        to->origin = m_vertices.at(from->origin);
        to->loop = from->loop->type == zorvEntities::FACE_LOOP ? m_loops.at(from->loop) : m_target->getOuterLoop();
        to->edge = edgeOf(from);
    }

    HalfEdge* copied(const HalfEdge* h) const
    {
        const auto found = m_halves.find(h);
        return found == m_halves.end() ? nullptr : found->second;
    }

    const zorvHalfMesh& m_source;
    zorvHalfMesh* m_target;
    std::unordered_map<const Vertex*, Vertex*> m_vertices;
    std::unordered_map<const Loop*, Loop*> m_loops;
    std::unordered_map<const Edge*, Edge*> m_edges;
    std::unordered_map<const HalfEdge*, HalfEdge*> m_halves;
    // The same pairs as m_halves, in the order they were met; link runs over this list and not
    // over the map.
    std::vector<std::pair<const HalfEdge*, HalfEdge*>> m_halfOrder;
};

} // namespace

std::unique_ptr<zorvHalfMesh> zorvSurfaceCopy::copy(const zorvHalfMesh& source)
{
    // The target is owned from the start, so an exception during the copy frees it.
    auto target = std::make_unique<zorvHalfMesh>();
    Copier(source, target.get()).run();
    return target;
}
