/*
 * Checks a half-edge mesh for broken links and wrong counts and returns the problems as text. A
 * Validator takes the mesh's maps, gathers the half-edges reachable from them, and tests the links
 * between these. Tables, loops, fans and counts are examined after the links have passed, because
 * those walks follow pointers without testing them again. shapeOf skips the checks and just
 * measures, so it needs a mesh known to be sound.
 */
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

// Every pointer is first looked up among the records the mesh holds and
// only then followed, so that a link to a freed record is reported as such
// rather than read (the sanitizer trees report a read of one that slips
// through, such as a freed half-edge an edge record still names).
class Validator {
public:
    // The three maps are copied, but their entries still point to the mesh's own records. The mesh
    // must therefore stay alive and unchanged while the validator is used.
    explicit Validator(const zorvHalfMesh& mesh)
        : vertices(mesh.getHashVertices())
        , edges(mesh.getHashEdges())
        , faces(mesh.getHashFaces())
        , boundary(mesh.getBoundary())
    {
        for (const auto& entry : vertices)
            liveVertices.insert(entry.second);
        for (const auto& entry : edges)
            liveEdges.insert(entry.second);
        for (const auto& entry : faces)
            liveLoops.insert(entry.second);
    }

    // The order is what keeps the later checks from following bad pointers. A problem while
    // collecting stops the link checks, and a problem in the links stops the rest, so a damaged
    // mesh is reported by its first broken layer and not by what follows from it.
    std::vector<std::string> run(MeshShape shape)
    {
        collectHalfEdges();
        if (problems.empty())
            checkHalfEdges();
        if (problems.empty()) {
            checkEdgeTable();
            checkLoops();
            checkVertices();
            checkBoundary(shape.boundaryCycles);
            checkEuler(shape.eulerCharacteristic);
            checkComponents(shape.components);
        }
        return problems;
    }

private:
    // The list stops at 20 entries, so one badly damaged mesh does not flood the test output.
    // Whether the list is empty, which decides the result, is not affected.
    void report(const std::string& problem)
    {
        if (problems.size() < 20)
            problems.push_back(problem);
    }

    // The record's address serves as its name in messages, which works even for a record that
    // cannot be read.
    template <typename Record>
    static std::string name(const Record* r)
    {
        std::ostringstream text;
        text << r;
        return text.str();
    }

    // The set is searched by address and the pointer is not followed, so a pointer to a freed
    // record may be passed in. The cast just matches the key type of the set.
    bool isLive(const HalfEdge* h) const { return halves.count(const_cast<HalfEdge*>(h)) != 0; }

    // Null links are left out here and reported later as missing by checkHalfEdges.
    void insert(HalfEdge* h)
    {
        if (h != nullptr)
            halves.insert(h);
    }

    // Half-edges are gathered from two sides, the edge records and the faces. One that a face uses
    // but no edge record names still enters the set, and checkEdgeTable can then notice the
    // difference.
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
            // Outer loops are not walked here: rim half-edges come in as twins of the half-edges
            // in faces or through the edge records.
            if (loop->type != zorvEntities::FACE_LOOP)
                continue;
            HalfEdge* h = loop->half;
            // At most three steps are taken, so a ring that does not close cannot hold up the
            // collection. Its length is judged later in checkLoops.
            for (int i = 0; h != nullptr && i < 3; ++i) {
                insert(h);
                insert(h->twin);
                h = h->next;
            }
        }
        if (boundary != nullptr && !isLive(boundary))
            report("the outer loop's half-edge is not a live half-edge");
    }

    void checkHalfEdges()
    {
        for (HalfEdge* h : halves) {
            const std::string at = "half-edge " + name(h) + ": ";
            // The tests go from the pointer to what it leads to: first null, then membership in
            // the set, and then the links of the neighbour. Each failure skips the rest for this
            // half-edge, because the next step would read through the bad link.
            if (h->twin == nullptr || h->next == nullptr || h->prev == nullptr) {
                report(at + "missing link");
                continue;
            }
            if (!isLive(h->next) || !isLive(h->prev) || !isLive(h->twin)) {
                report(at + "linked to a half-edge the mesh does not hold");
                continue;
            }
            if (h->twin == h || h->twin->twin != h)
                report(at + "twin of twin is not itself");
            if (h->next->prev != h)
                report(at + "next's prev is not itself");
            if (h->prev->next != h)
                report(at + "prev's next is not itself");
            // The origins are compared only if this one is a known vertex. The twin starts where
            // this half-edge ends, and so does the next, so the two must name the same vertex.
            if (liveVertices.count(h->origin) == 0)
                report(at + "origin is not a vertex of the mesh");
            else if (h->twin->origin != h->next->origin)
                report(at + "destination differs from the twin's origin");
            // Loops and edge records are looked up by address too. Comparing with the next one's
            // loop makes a whole ring agree, since each half-edge in the set is tested in turn.
            if (liveLoops.count(h->loop) == 0)
                report(at + "loop is not a loop of the mesh");
            else if (h->next->loop != h->loop)
                report(at + "next lies in another loop");
            if (liveEdges.count(h->edge) == 0)
                report(at + "edge record is not one of the mesh");
            else if (h->edge != h->twin->edge)
                report(at + "does not share its edge record with its twin");
        }
    }

    void checkEdgeTable()
    {
        // Each half-edge's record was already found in the table, so equal sizes mean that the two
        // sets are the same. A smaller number here means that the table holds a record no
        // half-edge uses.
        std::set<const Edge*> referenced;
        for (const HalfEdge* h : halves)
            referenced.insert(h->edge);
        for (const auto& entry : edges) {
            if (entry.second->half->edge != entry.second)
                report("edge record " + std::to_string(entry.first) + " names a half-edge of another record");
        }
        if (referenced.size() != liveEdges.size())
            report("the edge table holds " + std::to_string(liveEdges.size()) + " records, the half-edges use " +
                   std::to_string(referenced.size()));
        // A record stands for exactly two half-edges. One triangle, for example, has 3 records and
        // 6 half-edges, three inside and three on the rim.
        if (halves.size() != 2 * liveEdges.size())
            report(std::to_string(halves.size()) + " half-edges for " + std::to_string(liveEdges.size()) +
                   " edge records");
    }

    // Faces have three half-edges of their own; an outer loop, the mesh's
    // or one taken over from an absorbed surface, names none or a live
    // half-edge of the boundary.
    void checkLoops()
    {
        for (const auto& entry : faces) {
            const Loop* loop = entry.second;
            const std::string at = "loop " + std::to_string(entry.first) + ": ";
            if (loop->id != entry.first)
                report(at + "listed under another id");
            if (loop->type != zorvEntities::FACE_LOOP) {
                if (loop->half != nullptr && !isLive(loop->half))
                    report(at + "an outer loop naming a freed half-edge");
                else if (loop->half != nullptr && !zorvEntities::isOuter(loop->half))
                    report(at + "an outer loop naming a half-edge inside a face");
                continue;
            }
            if (loop->half == nullptr) {
                report(at + "no half-edge");
                continue;
            }
            const HalfEdge* h = loop->half;
            // The walk ends on its return to the start or after four steps. A ring of two gives 2
            // and a longer or open one gives 4, so just a true triangle passes the test for 3.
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
            // In a lone pair each half is followed by its own twin. A half-edge with another
            // successor is part of something larger, and its origin is then required to name a
            // half-edge.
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
            if (!isLive(v->half)) {
                report(at + "names a freed half-edge");
                continue;
            }
            if (v->half->origin != v) {
                report(at + "its half-edge does not leave it");
                continue;
            }
            std::vector<HalfEdge*> fan;
            // No turn can meet more half-edges than the mesh holds, so the limit is reached by a
            // walk that does not close.
            if (!zorvEntities::walkAroundVertex(v->half, halves.size() + 1, &fan))
                report(at + "the turn around it does not close");
            else if (static_cast<int>(fan.size()) != leaving[v])
                report(at + "the turn meets " + std::to_string(fan.size()) + " of the " + std::to_string(leaving[v]) +
                       " half-edges leaving it");
        }
    }

    void checkBoundary(int expectedCycles)
    {
        if (boundary != nullptr && !zorvEntities::isOuter(boundary))
            report("the outer loop's half-edge is inside a face");
        bool closed = true;
        const int cycles = boundaryCycles(&closed);
        if (!closed)
            report("a boundary walk does not come back to its start");
        // The count is compared if the caller named one. The closing of the walks is tested in
        // either case.
        if (expectedCycles != MeshShape::kAnyCount && cycles != expectedCycles)
            report(std::to_string(cycles) + " boundary cycles, expected " + std::to_string(expectedCycles));
    }

    void checkEuler(int expected)
    {
        const int euler = eulerCharacteristic();
        if (expected != MeshShape::kAnyCount && euler != expected)
            report("Euler characteristic " + std::to_string(euler) + ", expected " + std::to_string(expected));
    }

    void checkComponents(int expected)
    {
        const int pieces = components();
        if (expected != MeshShape::kAnyCount && pieces != expected)
            report(std::to_string(pieces) + " connected pieces, expected " + std::to_string(expected));
    }

public:
    // The counts of a mesh that has passed the link checks.
    MeshShape measure()
    {
        collectHalfEdges();
        bool closed = true;
        return MeshShape{eulerCharacteristic(), boundaryCycles(&closed), components()};
    }

private:
    // The flag must be true on entry, because it is only ever turned to false. An outer half-edge
    // belongs to a cycle whichever outer loop it names, so rims taken over from other surfaces are
    // counted as well.
    int boundaryCycles(bool* closed) const
    {
        std::set<const HalfEdge*> outer;
        for (const HalfEdge* h : halves) {
            if (zorvEntities::isOuter(h))
                outer.insert(h);
        }
        int cycles = 0;
        std::set<const HalfEdge*> seen;
        for (const HalfEdge* start : outer) {
            if (seen.count(start) != 0)
                continue;
            ++cycles;
            const HalfEdge* h = start;
            // A walk that runs into a half-edge it has already seen stops there. If that is not
            // its start, the cycle is open and the flag records it.
            do {
                seen.insert(h);
                h = h->next;
            } while (h != start && seen.count(h) == 0);
            *closed = *closed && h == start;
        }
        return cycles;
    }

    // Vertices that no half-edge leaves (the builder keeps grid vertices
    // outside every face) are points of their own and count for neither the
    // Euler characteristic nor the pieces.
    std::set<const Vertex*> verticesInUse() const
    {
        std::set<const Vertex*> used;
        for (const HalfEdge* h : halves)
            used.insert(h->origin);
        return used;
    }

    // This is vertices minus edges plus faces, with two half-edges to an edge. Two triangles
    // sharing a side give 4 - 10 / 2 + 2 = 1, the value of a disc, and a closed surface like a
    // sphere gives 2.
    int eulerCharacteristic() const
    {
        long faceCount = 0;
        for (const auto& entry : faces)
            faceCount += entry.second->type == zorvEntities::FACE_LOOP ? 1 : 0;
        return static_cast<int>(static_cast<long>(verticesInUse().size()) - static_cast<long>(halves.size() / 2) +
                                faceCount);
    }

    int components() const
    {
        // Groups the vertices by joining the two ends of each edge. A vertex is its own parent at
        // first and must be entered before the joining starts, since looking up a missing key
        // would insert a null parent.
        std::map<const Vertex*, const Vertex*> parent;
        for (const Vertex* v : verticesInUse())
            parent[v] = v;
        const auto root = [&parent](const Vertex* v) {
            // Each step also moves the vertex up to its grandparent, which shortens the path for
            // later searches.
            while (parent[v] != v)
                v = parent[v] = parent[parent[v]];
            return v;
        };
        // The twin repeats the join of its partner, which then finds one common root and changes
        // nothing.
        for (const HalfEdge* h : halves)
            parent[root(h->origin)] = root(h->twin->origin);
        int pieces = 0;
        // A vertex that is still its own parent stands for one piece.
        for (const auto& entry : parent)
            pieces += entry.first == entry.second ? 1 : 0;
        return pieces;
    }

    // Copies, so that the checks go through the same entries throughout.
    const zorvHalfMesh::VertexMap vertices;
    const zorvHalfMesh::EdgeMap edges;
    const zorvHalfMesh::FaceMap faces;
    HalfEdge* boundary;
    std::set<const Vertex*> liveVertices;
    std::set<const Edge*> liveEdges;
    std::set<const Loop*> liveLoops;
    // Empty until collectHalfEdges runs, which is why both run and measure begin with it. The
    // checks treat a half-edge outside this set as not held by the mesh.
    std::set<HalfEdge*> halves;
    std::vector<std::string> problems;
};

} // namespace

// With this shape the three counts are left open and just the inner consistency of the mesh is
// checked.
MeshShape anyShape()
{
    return MeshShape{MeshShape::kAnyCount, MeshShape::kAnyCount, MeshShape::kAnyCount};
}

// Fit for comparing a mesh before and after an edit, after isValidMesh or meshProblems has
// accepted it.
MeshShape shapeOf(const zorvHalfMesh& mesh)
{
    return Validator(mesh).measure();
}

std::vector<std::string> meshProblems(const zorvHalfMesh& mesh, MeshShape shape)
{
    return Validator(mesh).run(shape);
}

testing::AssertionResult isValidMesh(const zorvHalfMesh& mesh, MeshShape shape)
{
    const std::vector<std::string> problems = meshProblems(mesh, shape);
    if (problems.empty())
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    // The problems are joined into one failure, so a single assertion shows everything that was
    // found, one per line.
    for (const std::string& problem : problems)
        failure << problem << "\n";
    return failure;
}
