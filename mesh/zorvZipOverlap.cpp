#include "zorvZipOverlap.h"

#include "zorvHalfMesh.h"
#include "zorvMeshLog.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceTopology.h"

#include <map>

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

zorvZipOverlap::zorvZipOverlap(const View& view) : m_view(view)
{
}

// Ten samples along the edge from a towards b.
bool zorvZipOverlap::covered(const float* depthMap, const Point3D& a, const Point3D& b) const
{
    float t = 0.0f;
    for (int k = 0; k < 10; ++k, t += 0.1f) {
        float window[3];
        zorvSurfaceBuilder::glProject(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), m_view.mvp,
                                      m_view.viewport.data(), window);
        // Each coordinate is tested on its own: a sample right of the map
        // must not wrap into the next row.
        if (!(window[0] >= 0.0f && window[1] >= 0.0f)) {
            continue;
        }
        const int x = static_cast<int>(window[0]);
        const int y = static_cast<int>(window[1]);
        if (x >= m_view.width || y >= m_view.height) {
            continue;
        }
        if (depthMap[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_view.width) +
                     static_cast<std::size_t>(x)] < 1.0f) {
            return true;
        }
    }
    return false;
}

void zorvZipOverlap::findOverlappedFaces(const zorvHalfMesh* mesh, const float* depthMap,
                                         std::set<long>* overlapped) const
{
    if (!mesh || !depthMap || m_view.width <= 0 || m_view.height <= 0) {
        return;
    }
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(mesh)) {
        corners.clear();
        mesh->getFVertices(face, &corners);
        if (corners.size() != 3) {
            continue;
        }
        const Point3D* p[3] = {zorvSurfaceTopology::point(mesh, corners[0]),
                               zorvSurfaceTopology::point(mesh, corners[1]),
                               zorvSurfaceTopology::point(mesh, corners[2])};
        for (int edge = 0; edge < 3; ++edge) {
            if (covered(depthMap, *p[edge], *p[(edge + 1) % 3])) {
                overlapped->insert(face);
                break;
            }
        }
    }
}

// The normal turned by the inverse transpose of the model, against the
// viewing direction.
bool zorvZipOverlap::facesViewer(const HalfEdge* h, const vmath::Matrix4<float>& inverseModel) const
{
    const Point3D* p = zorvSurfaceTopology::point(h);
    const float n[3] = {p->nx, p->ny, p->nz};
    vmath::Vector3<float> turned;
    for (int k = 0; k < 3; ++k) {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j) {
            sum += inverseModel.at(k, j) * n[j];
        }
        turned[k] = sum;
    }
    turned.normalize();
    return turned.dotProduct(m_view.obs) < 0.0f;
}

int zorvZipOverlap::transition_vertices(zorvHalfMesh* mesh, const std::set<long>& overlapped, HalfEdge** start,
                                        HalfEdge** end) const
{
    *start = nullptr;
    *end = nullptr;
    HalfEdge* first = mesh ? mesh->getOuterLoop()->half : nullptr;
    if (!first) {
        return 0;
    }
    const vmath::Matrix4<float> inverseModel = m_view.model.inverse();
    int count = 0;
    HalfEdge* h = first;
    for (int steps = 0; steps < kTransitionWalkLimit; ++steps) {
        if (facesViewer(h, inverseModel) && zorvSurfaceTopology::acrossIn(h, overlapped)) {
            if (!zorvSurfaceTopology::acrossIn(h->next, overlapped)) {
                *end = h->next;
                ++count;
            } else if (!zorvSurfaceTopology::acrossIn(h->prev, overlapped)) {
                *start = h->prev;
                ++count;
            }
        }
        h = h->next;
        if (h == first) {
            return count;
        }
    }
    zorvMeshLog().warning() << "Looping transition vertices!!!";
    return -1;
}

namespace {

// The next rim half-edge out of v: one of an overlapped face whose other
// side is a face that stays, found turning around v from `from`. False when
// a full turn finds none: a rim edge of a removed face would come next.
bool nextChainEdge(HalfEdge* from, const std::set<long>& overlapped, HalfEdge** found)
{
    HalfEdge* c = from;
    for (int steps = 0; steps < zorvZipOverlap::kTrimWalkLimit; ++steps) {
        if (zorvSurfaceTopology::faceIn(c, overlapped) && zorvEntities::isFace(c->twin) &&
            !zorvSurfaceTopology::acrossIn(c, overlapped)) {
            *found = c;
            return true;
        }
        if (!c->twin || !c->twin->next) {
            return false;
        }
        c = c->twin->next;
        if (c == from) {
            return false;
        }
    }
    return false;
}

} // namespace

namespace {

// The faces the new rim cuts off: those reached from the overlapped faces
// along the chain without crossing it. They are the overlap between the
// two ends of the run and any faces it encloses; an overlapped face the
// chain does not reach (a second overlap elsewhere on the surface) stays.
// Empty when the chain does not cut the surface in two: the flood then
// reaches a face on the kept side of the chain.
std::set<zorvEntities::Loop*> cutOff(const std::vector<HalfEdge*>& chain)
{
    std::set<const HalfEdge*> cut;
    std::set<zorvEntities::Loop*> kept;
    std::vector<zorvEntities::Loop*> pending;
    for (HalfEdge* h : chain) {
        cut.insert(h);
        cut.insert(h->twin);
        kept.insert(h->twin->loop);
        pending.push_back(h->loop);
    }
    std::set<zorvEntities::Loop*> region;
    while (!pending.empty()) {
        zorvEntities::Loop* face = pending.back();
        pending.pop_back();
        if (!region.insert(face).second) {
            continue;
        }
        if (kept.count(face)) {
            return {};
        }
        HalfEdge* x = face->half;
        for (int side = 0; side < 3; ++side, x = x->next) {
            if (!cut.count(x) && zorvEntities::isFace(x->twin)) {
                pending.push_back(x->twin->loop);
            }
        }
    }
    return region;
}

// Whether cutting off the region leaves one sound rim: the chain passes no
// vertex twice, and the region meets the old rim exactly along the run
// from start to end, so that the chain can take the run's place.
bool cutLeavesOneRim(const std::vector<HalfEdge*>& chain, const std::set<zorvEntities::Loop*>& region, HalfEdge* start,
                     HalfEdge* end)
{
    std::set<const Vertex*> passed = {start->origin, end->origin};
    for (const HalfEdge* h : chain) {
        if (!passed.insert(h->origin).second) {
            return false;
        }
    }
    std::set<const HalfEdge*> run;
    for (HalfEdge* h = start->next; h != end; h = h->next) {
        if (run.size() > zorvZipOverlap::kTrimWalkLimit || !run.insert(h).second) {
            return false;
        }
    }
    std::set<const HalfEdge*> rimOfRegion;
    for (zorvEntities::Loop* face : region) {
        HalfEdge* x = face->half;
        for (int side = 0; side < 3; ++side, x = x->next) {
            if (zorvEntities::isOuter(x->twin)) {
                rimOfRegion.insert(x->twin);
            }
        }
    }
    return rimOfRegion == run;
}

} // namespace

int zorvZipOverlap::removeOverlappedFaces(zorvHalfMesh* mesh, HalfEdge* start, HalfEdge* end,
                                          const std::set<long>& overlapped)
{
    if (!mesh || !start || !end) {
        return 1;
    }
    // The new rim, found before anything changes.
    std::vector<HalfEdge*> chain;
    std::set<long> keep = {start->origin->id};
    Vertex* v = start->next->origin;
    HalfEdge* c = start->next;
    for (int steps = 0; v->id != end->origin->id; ++steps) {
        if (steps >= kTrimWalkLimit || !nextChainEdge(c, overlapped, &c)) {
            return 1;
        }
        keep.insert(v->id);
        chain.push_back(c);
        v = c->twin->origin;
        c = c->twin;
    }
    // No step taken: nothing would close the rim.
    if (chain.empty()) {
        return 1;
    }
    // Only a cut that leaves a sound surface is made; any other leaves the
    // surface as it was.
    const std::set<zorvEntities::Loop*> region = cutOff(chain);
    if (region.empty() || !cutLeavesOneRim(chain, region, start, end)) {
        return 1;
    }

    // Every side of a face that goes is freed with it, except the chain,
    // which becomes the rim; the old rim of the run goes too. Vertices of
    // those faces that are not on the new rim have no face left.
    std::set<HalfEdge*> doomed;
    std::set<zorvEntities::Edge*> edges;
    std::set<Vertex*> vertices;
    const std::set<const HalfEdge*> rim(chain.begin(), chain.end());
    for (zorvEntities::Loop* face : region) {
        HalfEdge* x = face->half;
        for (int side = 0; side < 3; ++side, x = x->next) {
            vertices.insert(x->origin);
            if (rim.count(x)) {
                continue;
            }
            doomed.insert(x);
            if (!region.count(x->twin->loop)) {
                doomed.insert(x->twin);
            }
            edges.insert(x->edge);
        }
    }

    for (HalfEdge* h : chain) {
        h->origin->half = h;
    }
    start->origin->half = start;
    end->origin->half = end;
    keep.insert(end->origin->id);

    zorvEntities::Loop* outer = mesh->getOuterLoop();
    HalfEdge* previous = start;
    for (HalfEdge* h : chain) {
        previous->next = h;
        h->prev = previous;
        h->loop = outer;
        previous = h;
    }
    previous->next = end;
    end->prev = previous;
    mesh->setOuterLoop(end);

    for (zorvEntities::Loop* face : region) {
        mesh->removeLoop(face);
    }
    for (HalfEdge* h : doomed) {
        delete h;
    }
    for (Vertex* vertex : vertices) {
        if (!keep.count(vertex->id)) {
            mesh->removeVertex(vertex);
        }
    }
    for (zorvEntities::Edge* e : edges) {
        mesh->removeEdge(e);
    }
    return 0;
}

void zorvZipOverlap::getFront(HalfEdge* start, HalfEdge* end, std::vector<HalfEdge*>* front)
{
    if (start && end) {
        zorvSurfaceTopology::run(start->next, end, front);
    }
}
