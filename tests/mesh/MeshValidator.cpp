#include "MeshValidator.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using zorvEntities::Edge;
using zorvEntities::HalfEdge;
using zorvEntities::Loop;
using zorvEntities::Vertex;

namespace {

class Validator {
public:
    explicit Validator(const zorvHalfMesh& mesh)
        : vertices(mesh.getHashVertices()), edges(mesh.getHashEdges()), faces(mesh.getHashFaces()),
          boundary(mesh.getBoundary())
    {
    }

    testing::AssertionResult run(MeshShape shape)
    {
        collectHalfEdges();
        if (problems.empty())
            checkHalfEdges();
        if (problems.empty()) {
            checkEdgeTable();
            checkFaces();
            checkVertices();
            checkBoundary(shape.boundaryCycles);
            checkEuler(shape.eulerCharacteristic);
        }
        if (problems.empty())
            return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure();
        for (const std::string& problem : problems)
            failure << problem << "\n";
        return failure;
    }

private:
    void report(const std::string& problem)
    {
        if (problems.size() < 20)
            problems.push_back(problem);
    }

    template <typename Record>
    static std::string name(const Record* r)
    {
        std::ostringstream text;
        text << r;
        return text.str();
    }

    void insert(HalfEdge* h)
    {
        if (h != nullptr)
            halves.insert(h);
    }

    void collectHalfEdges()
    {
        for (const auto& entry : edges) {
            const Edge* e = entry.second;
            if (e->half == nullptr) {
                report("edge record " + std::to_string(entry.first) + " has no half-edge");
                continue;
            }
            insert(e->half);
            insert(e->half->twin);
        }
        for (const auto& entry : faces) {
            const Loop* loop = entry.second;
            if (loop->type != zorvEntities::FACE_LOOP)
                continue;
            HalfEdge* h = loop->half;
            for (int i = 0; h != nullptr && i < 3; ++i) {
                insert(h);
                insert(h->twin);
                h = h->next;
            }
        }
        if (boundary != nullptr && halves.count(boundary) == 0)
            report("the outer loop's half-edge is not a live half-edge");
    }

    bool vertexIsLive(const Vertex* v) const
    {
        if (v == nullptr)
            return false;
        const auto found = vertices.find(v->id);
        return found != vertices.end() && found->second == v;
    }

    bool loopIsLive(const Loop* l) const
    {
        if (l == nullptr)
            return false;
        const auto found = faces.find(l->id);
        return found != faces.end() && found->second == l;
    }

    void checkHalfEdges()
    {
        for (HalfEdge* h : halves) {
            const std::string at = "half-edge " + name(h) + ": ";
            if (h->twin == nullptr || h->next == nullptr || h->prev == nullptr) {
                report(at + "missing link");
                continue;
            }
            if (h->twin == h || h->twin->twin != h)
                report(at + "twin of twin is not itself");
            if (h->next->prev != h)
                report(at + "next's prev is not itself");
            if (h->prev->next != h)
                report(at + "prev's next is not itself");
            if (halves.count(h->next) == 0 || halves.count(h->prev) == 0 || halves.count(h->twin) == 0)
                report(at + "linked to a half-edge the mesh does not hold");
            else if (h->twin->origin != h->next->origin)
                report(at + "destination differs from the twin's origin");
            if (!vertexIsLive(h->origin))
                report(at + "origin is not a vertex of the mesh");
            if (!loopIsLive(h->loop))
                report(at + "loop is not a loop of the mesh");
            if (h->next->loop != h->loop)
                report(at + "next lies in another loop");
            if (h->edge == nullptr || h->edge != h->twin->edge)
                report(at + "does not share its edge record with its twin");
        }
    }

    void checkEdgeTable()
    {
        std::set<const Edge*> referenced;
        for (const HalfEdge* h : halves)
            referenced.insert(h->edge);
        std::set<const Edge*> table;
        for (const auto& entry : edges) {
            table.insert(entry.second);
            if (entry.second->half->edge != entry.second)
                report("edge record " + std::to_string(entry.first) + " names a half-edge of another record");
        }
        if (referenced != table)
            report("the edge table holds " + std::to_string(table.size()) + " records, the half-edges use "
                   + std::to_string(referenced.size()));
        if (halves.size() != 2 * table.size())
            report(std::to_string(halves.size()) + " half-edges for " + std::to_string(table.size())
                   + " edge records");
    }

    void checkFaces()
    {
        for (const auto& entry : faces) {
            const Loop* loop = entry.second;
            if (loop->type != zorvEntities::FACE_LOOP)
                continue;
            const std::string at = "face " + std::to_string(entry.first) + ": ";
            if (loop->half == nullptr) {
                report(at + "no half-edge");
                continue;
            }
            const HalfEdge* h = loop->half;
            int count = 0;
            do {
                if (h->loop != loop)
                    report(at + "a half-edge of it names another loop");
                h = h->next;
                ++count;
            } while (h != loop->half && count < 4);
            if (count != 3)
                report(at + "not three half-edges");
        }
    }

    void checkVertices()
    {
        // A lone pair made by addHalfEdge leaves its vertices' half-edges
        // alone; a vertex without a half-edge has only such pairs.
        std::map<const Vertex*, int> leaving;
        std::set<const Vertex*> inTriangles;
        for (const HalfEdge* h : halves) {
            ++leaving[h->origin];
            if (h->next != h->twin)
                inTriangles.insert(h->origin);
        }
        for (const auto& entry : vertices) {
            const Vertex* v = entry.second;
            const std::string at = "vertex " + std::to_string(entry.first) + ": ";
            if (v->id != entry.first)
                report(at + "listed under another id");
            if (v->half == nullptr) {
                if (inTriangles.count(v) != 0)
                    report(at + "half-edges leave it but it has none");
                continue;
            }
            if (halves.count(v->half) == 0 || v->half->origin != v) {
                report(at + "its half-edge does not leave it");
                continue;
            }
            std::vector<HalfEdge*> fan;
            if (!zorvEntities::walkAroundVertex(v->half, halves.size() + 1, &fan))
                report(at + "the turn around it does not close");
            else if (static_cast<int>(fan.size()) != leaving[v])
                report(at + "the turn meets " + std::to_string(fan.size()) + " of the "
                       + std::to_string(leaving[v]) + " half-edges leaving it");
        }
    }

    void checkBoundary(int expectedCycles)
    {
        std::set<const HalfEdge*> outer;
        for (const HalfEdge* h : halves) {
            if (zorvEntities::isOuter(h))
                outer.insert(h);
        }
        if (boundary != nullptr && outer.count(boundary) == 0)
            report("the outer loop's half-edge is inside a face");
        int cycles = 0;
        std::set<const HalfEdge*> seen;
        for (const HalfEdge* start : outer) {
            if (seen.count(start) != 0)
                continue;
            ++cycles;
            const HalfEdge* h = start;
            do {
                seen.insert(h);
                h = h->next;
            } while (h != start && seen.count(h) == 0);
            if (h != start)
                report("a boundary walk does not come back to its start");
        }
        if (cycles != expectedCycles)
            report(std::to_string(cycles) + " boundary cycles, expected " + std::to_string(expectedCycles));
    }

    void checkEuler(int expected)
    {
        long faceCount = 0;
        for (const auto& entry : faces)
            faceCount += entry.second->type == zorvEntities::FACE_LOOP ? 1 : 0;
        const long euler = static_cast<long>(vertices.size()) - static_cast<long>(halves.size() / 2) + faceCount;
        if (euler != expected)
            report("Euler characteristic " + std::to_string(euler) + ", expected " + std::to_string(expected));
    }

    const zorvHalfMesh::VertexMap vertices;
    const zorvHalfMesh::EdgeMap edges;
    const zorvHalfMesh::FaceMap faces;
    HalfEdge* boundary;
    std::set<HalfEdge*> halves;
    std::vector<std::string> problems;
};

} // namespace

testing::AssertionResult isValidMesh(const zorvHalfMesh& mesh, MeshShape shape)
{
    return Validator(mesh).run(shape);
}
