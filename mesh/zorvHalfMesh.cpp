/*
 * Keeps a triangle surface as half-edge records in id maps, which own the vertices, edges, loops
 * and geometry. Vertices go in first; addTriangle() then finds or makes three half-edge pairs,
 * gives their twins to the new face and leaves new sides on the rim, computing the links before it
 * writes them. Rim half-edges point to a loop of the outer type, and both the manifold test and
 * the boundary search rely on that type. The boundary has no starting half-edge until
 * setBoundary() or setOuterLoop() gives one; after that addTriangle() keeps it on a rim while one
 * is left.
 */
#include "zorvHalfMesh.h"

#include "zorvMeshLog.h"

#include <algorithm>
#include <ostream>

using zorvEntities::destination;
using zorvEntities::Edge;
using zorvEntities::HalfEdge;
using zorvEntities::isFace;
using zorvEntities::isOuter;
using zorvEntities::Loop;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// Records hold geometry as void*, so the cast back is needed for a matching delete. Null geometry
// is fine, as deleting null does nothing.
void deleteGeometry(void* geom)
{
    delete static_cast<Point3D*>(geom);
}

// The id that -1 stands for in `map`: the sequence skips ids a caller gave
// this mesh itself.
template <typename Map>
long unusedId(const Map& map)
{
    long id = zorvEntities::nextId();
    while (map.count(id) != 0)
        id = zorvEntities::nextId();
    return id;
}

void printMissingVertex(const char* operation, long id)
{
    zorvMeshLog().warning() << operation << " " << id << " does not exist.";
    zorvMeshLog().warning() << "Vertex " << id << " does not exist.";
}

} // namespace

// The outer loop is registered among the faces, so it is freed with them, and code that walks
// hashFaces for triangles has to test the loop type.
zorvHalfMesh::zorvHalfMesh() : outerLoop(new Loop{zorvEntities::nextId(), zorvEntities::OUTER_LOOP, nullptr, nullptr})
{
    hashFaces[outerLoop->id] = outerLoop;
}

zorvHalfMesh::~zorvHalfMesh()
{
    // Half-edges go first, because finding them reads the edge and loop records that are deleted
    // below.
    freeHalfEdges();
    for (const auto& entry : hashVertices) {
        deleteGeometry(entry.second->geom);
        delete entry.second;
    }
    for (const auto& entry : hashEdges) {
        deleteGeometry(entry.second->geom);
        delete entry.second;
    }
    // Covers an outer loop that is not in the map under its id. The test reads outerLoop->id, so
    // it has to come before the loops are deleted.
    if (outerLoop != nullptr && hashFaces.count(outerLoop->id) == 0)
        delete outerLoop;
    for (const auto& entry : hashFaces) {
        deleteGeometry(entry.second->geom);
        delete entry.second;
    }
}

// Forgets the records without freeing them, so that a mesh which took them in through the setHash
// functions is their only owner. outerLoop is null afterwards, and getBoundary(), setBoundary(h)
// and setOuterLoop() need it, so they must not be called any more.
void zorvHalfMesh::releaseRecords()
{
    hashVertices.clear();
    hashEdges.clear();
    hashFaces.clear();
    outerLoop = nullptr;
}

// Every live half-edge is one of an edge record's pair or lies in a face, so
// collecting both sets frees each exactly once, even where the reformatting
// has glued twins without keeping the edge records in step.
void zorvHalfMesh::freeHalfEdges()
{
    std::vector<HalfEdge*> halves;
    halves.reserve(2 * hashEdges.size());
    const auto collect = [&halves](HalfEdge* h) {
        if (h == nullptr)
            return;
        halves.push_back(h);
        if (h->twin != nullptr)
            halves.push_back(h->twin);
    };
    for (const auto& entry : hashEdges)
        collect(entry.second->half);
    const std::size_t limit = walkLimit();
    for (const auto& entry : hashFaces) {
        const Loop* loop = entry.second;
        // Outer loops are not walked: their half-edges are met as twins of face sides or through
        // the edge records.
        if (loop->type != zorvEntities::FACE_LOOP)
            continue;
        HalfEdge* h = loop->half;
        for (std::size_t step = 0; h != nullptr && step < limit; ++step) {
            collect(h);
            h = h->next;
            if (h == loop->half)
                break;
        }
    }
    // One half-edge can be collected through its edge record, as a face side and as the twin of
    // one. Duplicates are dropped before the first delete, and nothing is deleted while links are
    // still being followed.
    std::sort(halves.begin(), halves.end());
    halves.erase(std::unique(halves.begin(), halves.end()), halves.end());
    for (HalfEdge* h : halves)
        delete h;
}

// Caps the walks, so that links which never close cannot hang them. A single triangle has 3 edge
// records and 2 loops, the outer one included, which gives 6 + 12 + 8 = 26 steps for its 6
// half-edges.
std::size_t zorvHalfMesh::walkLimit() const
{
    // No walk in a consistent mesh visits more half-edges than it has.
    return 2 * hashEdges.size() + 6 * hashFaces.size() + 8;
}

bool zorvHalfMesh::fanOf(HalfEdge* start, std::vector<HalfEdge*>* fan) const
{
    return zorvEntities::walkAroundVertex(start, walkLimit(), fan);
}

Vertex* zorvHalfMesh::vertexOrNull(long id) const
{
    const auto found = hashVertices.find(id);
    return found == hashVertices.end() ? nullptr : found->second;
}

Loop* zorvHalfMesh::loopOrNull(long id) const
{
    const auto found = hashFaces.find(id);
    return found == hashFaces.end() ? nullptr : found->second;
}

// Recognises a pair as newPair() leaves it, before applyLinks() ties it to its neighbours. The
// answer changes once the links are written, so callers must ask before that.
bool zorvHalfMesh::isNew(const HalfEdge* h) const
{
    return h->next == h->twin;
}

// --- Building ---------------------------------------------------------------

long zorvHalfMesh::addVertex(long id, void* geom)
{
    // An id of -1 asks for a generated one. On a duplicate id nothing is stored, so the geometry
    // still belongs to the caller.
    if (id != -1 && hashVertices.count(id) != 0)
        return -1;
    Vertex* v = new Vertex{id == -1 ? unusedId(hashVertices) : id, geom, nullptr, nullptr, false};
    hashVertices.emplace(v->id, v);
    return v->id;
}

// Both half-edges start on the outer loop and name each other as next, prev and twin. That marks
// the pair as new and already makes destination() correct, since next->origin is the other end.
// The vertices are not pointed at the pair; addTriangle() does that once the triangle is accepted.
HalfEdge* zorvHalfMesh::newPair(Vertex* a, Vertex* b)
{
    HalfEdge* h = new HalfEdge;
    HalfEdge* t = new HalfEdge;
    Edge* edge = new Edge{unusedId(hashEdges), nullptr, h};
    *h = HalfEdge{t, t, t, a, outerLoop, edge};
    *t = HalfEdge{h, h, h, b, outerLoop, edge};
    hashEdges[edge->id] = edge;
    return h;
}

HalfEdge* zorvHalfMesh::addHalfEdge(long a, long b)
{
    return addHalfEdge(a, b, nullptr);
}

// Looking from a to b is enough, because an edge made from b to a has a twin that leaves a.
// `created` is only ever set to true, so the caller must start it as false.
HalfEdge* zorvHalfMesh::addHalfEdge(long a, long b, bool* created)
{
    Vertex* va = vertexOrNull(a);
    Vertex* vb = vertexOrNull(b);
    if (va == nullptr || vb == nullptr) {
        zorvMeshLog().warning() << "Add vertex " << (va == nullptr ? a : b) << " before.";
        return nullptr;
    }
    if (HalfEdge* existing = findHalfEdge(a, b))
        return existing;
    if (created != nullptr)
        *created = true;
    return newPair(va, vb);
}

// Only for a pair that no vertex or other half-edge points to, since no outside link is repaired.
// The twin is deleted first because it is reached through h.
void zorvHalfMesh::deletePair(HalfEdge* h)
{
    removeEdge(h->edge);
    delete h->twin;
    delete h;
}

// Turns around a's vertex from its stored half-edge. The result is also null when that vertex has
// no triangle yet, or when the turn breaks off before b is met.
HalfEdge* zorvHalfMesh::findHalfEdge(long a, long b) const
{
    const Vertex* va = vertexOrNull(a);
    if (va == nullptr)
        return nullptr;
    return zorvEntities::findAroundVertex(va->half, walkLimit(),
                                          [b](const HalfEdge* h) { return destination(h)->id == b; });
}

// The sides h1, h2, h3 run a-b, b-c, c-a, and the face takes their twins, so it runs the other way
// round. After triangle 1, 2, 3 the rim is 1-2, 2-3, 3-1. A neighbour across edge 1-2 must
// therefore be given as 2, 1, 4: the twin of its side 2-1 is the rim half-edge 1-2. Given as 1, 2,
// 4 it is refused, as the twin 2-1 already belongs to the first face. The result is the face's id,
// or -1 when the triangle is refused.
long zorvHalfMesh::addTriangle(long id, long va, long vb, long vc, void* geom)
{
    if (id != -1 && hashFaces.count(id) != 0)
        return -1;
    if (va == vb || vb == vc || vc == va)
        return -1;
    bool created[3] = {false, false, false};
    HalfEdge* h1 = addHalfEdge(va, vb, &created[0]);
    HalfEdge* h2 = addHalfEdge(vb, vc, &created[1]);
    HalfEdge* h3 = addHalfEdge(vc, va, &created[2]);
    if (h1 == nullptr || h2 == nullptr || h3 == nullptr)
        return -1;
    HalfEdge* t1 = h1->twin;
    HalfEdge* t2 = h2->twin;
    HalfEdge* t3 = h3->twin;
    LinkList links;
    // Has to be read before applyLinks(), which ends the state that isNew() looks for.
    const bool anyNew = isNew(h1) || isNew(h2) || isNew(h3);
    if (!isManifoldTriangle(h1, h2, h3, &links)) {
        HalfEdge* sides[3] = {h1, h2, h3};
        for (int i = 0; i < 3; ++i) {
            // No link has been written yet, so the pairs made by this call can be deleted without
            // touching the rest of the surface; sides that existed before stay.
            if (created[i])
                deletePair(sides[i]);
        }
        return -1;
    }
    storeInternalHalfToConnect(t1, t2, t3, &links);
    applyLinks(links);
    if (anyNew)
        connectVerticeToHalf(h1, h2, h3);
    // Comes after applyLinks(), because the face reaches its other two sides through t1's next and
    // prev.
    const long face = connectFaceToHalf(id, t1, geom);
    keepOuterHalfOnRim(h1, h2, h3);
    return face;
}

// The face took the twins of h1, h2 and h3 off the rim. When the outer loop
// named one of them, a new side of the triangle took its place on the same
// rim; a triangle that closed that rim (a gap of three) leaves the first rim
// half-edge in id order, as setBoundary() would find it.
void zorvHalfMesh::keepOuterHalfOnRim(HalfEdge* h1, HalfEdge* h2, HalfEdge* h3)
{
    // Null means that no boundary has been chosen yet, and adding triangles does not choose one.
    if (outerLoop->half == nullptr || isOuter(outerLoop->half))
        return;
    for (HalfEdge* side : {h1, h2, h3}) {
        if (isOuter(side)) {
            outerLoop->half = side;
            return;
        }
    }
    outerLoop->half = findBoundaryTwin();
}

// Collects the rim links of the new sides; false when the triangle would not
// leave a manifold surface.
bool zorvHalfMesh::isManifoldTriangle(HalfEdge* h1, HalfEdge* h2, HalfEdge* h3, LinkList* links) const
{
    HalfEdge* t1 = h1->twin;
    HalfEdge* t2 = h2->twin;
    HalfEdge* t3 = h3->twin;
    // The face takes the twins: each must still be free.
    if (!isOuter(t1) || !isOuter(t2) || !isOuter(t3))
        return false;
    if (!isNew(h1) && !isNew(h2) && !isNew(h3)) {
        // Only a triangular hole can be closed without relinking the rim.
        return t1->next == t3 && t3->next == t2 && t2->next == t1;
    }
    // Each side is passed with the one after it and the one before it. Links gathered before a
    // failure are harmless, as addTriangle() applies none of them then.
    return storeExternalHalfToConnect(h1, h2, h3, links) && storeExternalHalfToConnect(h2, h3, h1, links) &&
           storeExternalHalfToConnect(h3, h1, h2, links);
}

// The rim links of a new side h that runs between `preceding` and
// `following`, computed from the mesh as it is before the triangle. False
// when an end of h already has triangles but no free rim half-edge.
bool zorvHalfMesh::storeExternalHalfToConnect(HalfEdge* h, HalfEdge* following, HalfEdge* preceding,
                                              LinkList* links) const
{
    // An existing side adds no rim links of its own; its new neighbours work theirs out from its
    // twin.
    if (!isNew(h))
        return true;
    const Vertex* a = h->origin;
    const Vertex* b = destination(h);

    // While a has no triangle, the only half-edge that can lead into h is the triangle's own
    // preceding side.
    HalfEdge* before = preceding;
    if (a->half != nullptr) {
        if (isNew(preceding)) {
            // Both sides at a are new, so the triangle meets the surface here only at the vertex.
            // It is spliced into the rim just before a free half-edge that leaves a.
            HalfEdge* rim = getOuterHalf(a->half);
            if (rim == nullptr)
                return false;
            before = rim->prev;
        } else {
            // The twin of the preceding side leaves the rim, so whatever led into it now leads
            // into h. Adding 2, 1, 4 to triangle 1, 2, 3, side 1-4 follows 3-1, the old
            // predecessor of 1-2.
            before = preceding->twin->prev;
        }
    }
    links->emplace_back(&h->prev, before);
    links->emplace_back(&before->next, h);

    // The same choice at the far end. In that example side 4-2 goes on to 2-3, the old successor
    // of 1-2, and the rim becomes 3-1, 1-4, 4-2, 2-3.
    HalfEdge* after = following;
    if (b->half != nullptr) {
        if (isNew(following)) {
            after = getOuterHalf(b->half);
            if (after == nullptr)
                return false;
        } else {
            after = following->twin->next;
        }
    }
    links->emplace_back(&h->next, after);
    links->emplace_back(&after->prev, h);
    return true;
}

// The face's cycle is t1, t3, t2: b to a, a to c, c to b. For a filled triangular hole these links
// are already in place and are written again with the same values.
void zorvHalfMesh::storeInternalHalfToConnect(HalfEdge* t1, HalfEdge* t2, HalfEdge* t3, LinkList* links) const
{
    links->emplace_back(&t1->next, t3);
    links->emplace_back(&t3->prev, t1);
    links->emplace_back(&t1->prev, t2);
    links->emplace_back(&t2->next, t1);
    links->emplace_back(&t3->next, t2);
    links->emplace_back(&t2->prev, t3);
}

// Writing waits until here because the rim links of each side are computed from the rim as it was.
// Two new sides that meet at a new vertex both record the link between them, with equal values.
void zorvHalfMesh::applyLinks(const LinkList& links)
{
    for (const Link& link : links)
        *link.first = link.second;
}

// Gives a corner without triangles its first half-edge. It must follow the link computation, which
// takes a null half to mean that the vertex has no triangle.
void zorvHalfMesh::connectVerticeToHalf(HalfEdge* h1, HalfEdge* h2, HalfEdge* h3)
{
    h1->origin->half = h1;
    h2->origin->half = h2;
    h3->origin->half = h3;
}

long zorvHalfMesh::connectFaceToHalf(long id, HalfEdge* half, void* geom)
{
    Loop* face = newFace(id, geom, half);
    half->loop = face;
    half->next->loop = face;
    half->prev->loop = face;
    return face->id;
}

Loop* zorvHalfMesh::newFace(long id, void* geom, HalfEdge* half)
{
    Loop* face = new Loop{id == -1 ? unusedId(hashFaces) : id, zorvEntities::FACE_LOOP, geom, half};
    hashFaces[face->id] = face;
    return face;
}

// --- Boundary ---------------------------------------------------------------

HalfEdge* zorvHalfMesh::findBoundaryTwin() const
{
    // The first triangle side whose twin is on a rim decides, and the twin is returned. For
    // triangle 1, 2, 3 alone the face starts at 2-1, so the result is 1-2.
    for (const auto& entry : hashFaces) {
        HalfEdge* h = entry.second->half;
        if (h == nullptr)
            continue;
        for (HalfEdge* side : {h, h->next, h->prev}) {
            if (isOuter(side->twin))
                return side->twin;
        }
    }
    return nullptr;
}

void zorvHalfMesh::setBoundary()
{
    HalfEdge* start = findBoundaryTwin();
    // A closed surface has no rim, and the stored half-edge and the vertex flags stay as they
    // were.
    if (start == nullptr)
        return;
    outerLoop->half = start;
    HalfEdge* h = start;
    const std::size_t limit = walkLimit();
    for (std::size_t step = 0; step < limit; ++step) {
        // Only vertices on the cycle through `start` are marked; flags set earlier are not
        // cleared, and other rims are not visited.
        h->origin->boundary = true;
        h = h->next;
        if (h == start)
            break;
    }
}

// Moves the starting half-edge only; unlike the overload without an argument, it marks no
// vertices.
void zorvHalfMesh::setBoundary(HalfEdge* h)
{
    outerLoop->half = h;
}

void zorvHalfMesh::setOuterLoop(HalfEdge* h)
{
    outerLoop->half = h;
}

HalfEdge* zorvHalfMesh::getBoundary() const
{
    return outerLoop->half;
}

Loop* zorvHalfMesh::getOuterLoop() const
{
    return outerLoop;
}

// The first rim half-edge that leaves h's origin, h itself included. Null means that the vertex is
// surrounded by faces or that the turn around it broke off.
HalfEdge* zorvHalfMesh::getOuterHalf(HalfEdge* h) const
{
    return zorvEntities::findAroundVertex(h, walkLimit(), isOuter);
}

// --- Queries ----------------------------------------------------------------

void* zorvHalfMesh::getVGeomPtr(long id) const
{
    const Vertex* v = vertexOrNull(id);
    if (v == nullptr) {
        printMissingVertex("getVGeomPtr", id);
        return nullptr;
    }
    return v->geom;
}

void* zorvHalfMesh::getVGeneralPtr(long id) const
{
    const Vertex* v = vertexOrNull(id);
    if (v == nullptr) {
        printMissingVertex("getVGeneralPtr", id);
        return nullptr;
    }
    return v->general;
}

bool zorvHalfMesh::setVGeneralPtr(long id, void* general)
{
    Vertex* v = getPointerVertex(id);
    if (v == nullptr)
        return false;
    v->general = general;
    return true;
}

// Null has two meanings: an unknown vertex, which is logged, and a vertex without a triangle,
// which is not.
HalfEdge* zorvHalfMesh::getVHalfdge(long id) const
{
    const Vertex* v = vertexOrNull(id);
    if (v == nullptr) {
        printMissingVertex("getVHalfdge", id);
        return nullptr;
    }
    return v->half;
}

void zorvHalfMesh::getAllFaces(std::vector<long>* out) const
{
    for (const auto& entry : hashFaces) {
        // Skips this mesh's outer loop and any that came with another surface's records.
        if (entry.second->type == zorvEntities::FACE_LOOP)
            out->push_back(entry.first);
    }
}

void zorvHalfMesh::getAllVertices(std::vector<long>* out) const
{
    for (const auto& entry : hashVertices)
        out->push_back(entry.first);
}

// The order is that of the face's cycle, not of the call that made it: addTriangle() with 1, 2, 3
// is reported as 2, 1, 3.
void zorvHalfMesh::getFVertices(long face, std::vector<long>* out) const
{
    const Loop* loop = loopOrNull(face);
    if (loop == nullptr || loop->half == nullptr) {
        zorvMeshLog().warning() << face << " is not a face.";
        return;
    }
    out->push_back(loop->half->origin->id);
    out->push_back(loop->half->next->origin->id);
    out->push_back(loop->half->prev->origin->id);
}

// Counts the entries of the map, the outer loop included, so a single triangle gives 2 where the
// appending overload lists one id.
long zorvHalfMesh::getAllFaces() const
{
    return static_cast<long>(hashFaces.size());
}

// The previous geometry is not deleted, because the boundary smoother hands back the very pointer
// that the vertex already holds. Whoever passes a different one has to deal with the old record;
// the new one is deleted with the vertex.
bool zorvHalfMesh::setVGeomPtr(long id, void* geom)
{
    Vertex* v = vertexOrNull(id);
    if (v == nullptr) {
        printMissingVertex("setVGeomPtr", id);
        return false;
    }
    v->geom = geom;
    return true;
}

bool zorvHalfMesh::setFGeomPtr(long id, void* geom)
{
    Loop* loop = loopOrNull(id);
    if (loop == nullptr) {
        zorvMeshLog().warning() << "Loop " << id << " does not exist.";
        return false;
    }
    loop->geom = geom;
    return true;
}

void* zorvHalfMesh::getFGeomPtr(long id) const
{
    const Loop* loop = loopOrNull(id);
    if (loop == nullptr) {
        zorvMeshLog().warning() << "Loop " << id << " does not exist.";
        return nullptr;
    }
    return loop->geom;
}

Vertex* zorvHalfMesh::getPointerVertex(long id) const
{
    Vertex* v = vertexOrNull(id);
    if (v == nullptr)
        zorvMeshLog().warning() << "Vertex " << id << " does not exist.";
    return v;
}

Edge* zorvHalfMesh::getPointerEdge(long id) const
{
    const auto found = hashEdges.find(id);
    if (found == hashEdges.end()) {
        zorvMeshLog().warning() << "Edge " << id << " does not exist.";
        return nullptr;
    }
    return found->second;
}

Loop* zorvHalfMesh::getPointerFace(long id) const
{
    Loop* loop = loopOrNull(id);
    if (loop == nullptr)
        zorvMeshLog().warning() << "Face " << id << " does not exist.";
    return loop;
}

// Also true for the id of an outer loop, since those share the map.
bool zorvHalfMesh::existFace(long id) const
{
    return hashFaces.count(id) != 0;
}

// The map is a copy, so the mesh may add or remove entries while a caller walks it. The records
// are still the mesh's own, and a pointer in the copy dangles once its record is removed.
zorvHalfMesh::VertexMap zorvHalfMesh::getHashVertices() const
{
    return hashVertices;
}

zorvHalfMesh::EdgeMap zorvHalfMesh::getHashEdges() const
{
    return hashEdges;
}

zorvHalfMesh::FaceMap zorvHalfMesh::getHashFaces() const
{
    return hashFaces;
}

// An id that is already taken keeps its record, and the one passed in is not entered. A record
// that is entered gets deleted with this mesh, so the mesh it came from must give it up through
// releaseRecords().
void zorvHalfMesh::setHashVertices(long id, Vertex* vertex)
{
    hashVertices.emplace(id, vertex);
}

void zorvHalfMesh::setHashEdges(long id, Edge* edge)
{
    hashEdges.emplace(id, edge);
}

void zorvHalfMesh::setHashFaces(long id, Loop* loop)
{
    hashFaces.emplace(id, loop);
}

// --- Removal ----------------------------------------------------------------

void zorvHalfMesh::removeVertex(Vertex* vertex)
{
    if (vertex == nullptr)
        return;
    const auto found = hashVertices.find(vertex->id);
    // Deletes only the very record registered under the id, so another mesh's record with an equal
    // id is left alone. Half-edges that start at the vertex are not updated.
    if (found == hashVertices.end() || found->second != vertex)
        return;
    hashVertices.erase(found);
    deleteGeometry(vertex->geom);
    delete vertex;
}

// Frees the record but not its two half-edges, whose edge pointers are stale afterwards;
// deletePair() deletes them right after this call.
void zorvHalfMesh::removeEdge(Edge* edge)
{
    if (edge == nullptr)
        return;
    const auto found = hashEdges.find(edge->id);
    if (found == hashEdges.end() || found->second != edge)
        return;
    hashEdges.erase(found);
    deleteGeometry(edge->geom);
    delete edge;
}

void zorvHalfMesh::removeLoop(Loop* loop)
{
    // Outer loops stay, because rim half-edges point to them and isOuter() reads their type.
    if (loop == nullptr || loop->type == zorvEntities::OUTER_LOOP)
        return;
    const auto found = hashFaces.find(loop->id);
    if (found == hashFaces.end() || found->second != loop)
        return;
    hashFaces.erase(found);
    deleteGeometry(loop->geom);
    delete loop;
}

void zorvHalfMesh::removeAllFaceGeomPtr()
{
    for (const auto& entry : hashFaces) {
        deleteGeometry(entry.second->geom);
        // Without the null the destructor would delete the same geometry again.
        entry.second->geom = nullptr;
    }
}

// --- Diagnostics ------------------------------------------------------------

void zorvHalfMesh::checkPointersFace(long id, std::ostream& out) const
{
    const Loop* loop = loopOrNull(id);
    if (loop == nullptr || loop->half == nullptr)
        return;
    const std::size_t limit = walkLimit();
    // The step is a pointer to member, so one walk serves both next and prev. In a consistent
    // triangle both runs start at the same corner and meet the other two in opposite order.
    const auto walk = [&](HalfEdge* HalfEdge::*step) {
        const HalfEdge* h = loop->half;
        for (std::size_t i = 0; h != nullptr && i < limit; ++i) {
            out << h->origin->id << " half aponta para a face:" << h->loop->id << std::endl;
            h = h->*step;
            if (h == loop->half)
                break;
        }
    };
    out << "check pointers next" << std::endl;
    walk(&HalfEdge::next);
    out << "check pointers prev" << std::endl;
    walk(&HalfEdge::prev);
}

void zorvHalfMesh::checkPointersVertex(long id, std::ostream& out) const
{
    // Looks in the map directly, because vertexOrNull() would not tell a missing entry from a null
    // record.
    const auto found = hashVertices.find(id);
    if (found == hashVertices.end()) {
        out << "VERTICE NAO ENCONTRADO" << std::endl;
        return;
    }
    const Vertex* v = found->second;
    if (v == nullptr) {
        out << "vertice NULO" << std::endl;
        return;
    }
    if (v->half == nullptr)
        return;
    const std::size_t limit = walkLimit();
    const HalfEdge* h = v->half;
    for (std::size_t i = 0; i < limit; ++i) {
        // The turn is written out here so that a missing link gets reported, where
        // findAroundVertex() would just stop. next is tested too, as destination() reads through
        // it.
        if (h == nullptr || h->next == nullptr) {
            out << "HALF NULO" << std::endl;
            return;
        }
        out << h->origin->id << " next:" << destination(h)->id << std::endl;
        if (h->twin == nullptr) {
            out << "HALF NULO" << std::endl;
            return;
        }
        h = h->twin->next;
        if (h == v->half)
            return;
    }
}

void zorvHalfMesh::checkPointersLoopExternal(std::ostream& out) const
{
    // Searches for a rim instead of using the stored half-edge, so it also works before
    // setBoundary(). Triangle 1, 2, 3 alone prints 1 2 3 under NEXT and 1 3 2 under PREV.
    const HalfEdge* start = findBoundaryTwin();
    if (start == nullptr)
        return;
    const std::size_t limit = walkLimit();
    const auto walk = [&](HalfEdge* HalfEdge::*step) {
        const HalfEdge* h = start;
        for (std::size_t i = 0; h != nullptr && i < limit; ++i) {
            out << h->origin->id << " ";
            h = h->*step;
            if (h == start)
                break;
        }
        out << std::endl;
    };
    out << "NEXT" << std::endl;
    walk(&HalfEdge::next);
    out << "PREV" << std::endl;
    walk(&HalfEdge::prev);
}

void zorvHalfMesh::debug(std::ostream& out) const
{
    std::vector<long> faces;
    getAllFaces(&faces);
    out << "CHECK FACES" << std::endl;
    for (long face : faces) {
        std::vector<long> corners;
        getFVertices(face, &corners);
        out << "Faces " << face << ": ";
        for (long corner : corners)
            out << corner << " ";
        out << std::endl;
    }
    out << "CHECK HALF-FACE" << std::endl;
    for (long face : faces) {
        out << "Face " << face << std::endl;
        checkPointersFace(face, out);
        out << std::endl;
    }
    out << "CHECK LOOP EXTERNO" << std::endl;
    checkPointersLoopExternal(out);
    out << std::endl;
    out << "CHECK VERTICE HALF" << std::endl;
    // A vertex without triangles prints its id alone, as checkPointersVertex() returns at once on
    // a null half.
    for (const auto& entry : hashVertices) {
        out << "Vertice " << entry.first << std::endl;
        checkPointersVertex(entry.first, out);
        out << std::endl;
    }
    out << std::endl;
}
