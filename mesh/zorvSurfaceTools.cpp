/*
 * Writes surfaces out as text, removes thin faces, samples a volume beneath a surface, and finds
 * and joins matching rim vertices. The functions share no state; what they change is the mesh or
 * the buffers passed in. Matching compares origins of half-edges from two lists by distance, and
 * joining then merges two vertices and their rims. Walks round a vertex are bounded by a step
 * limit.
 */
#include "zorvSurfaceTools.h"

#include "zorvBoundarySmoother.h"
#include "zorvHalfMesh.h"
#include "zorvMeshLog.h"
#include "zorvSurfaceTopology.h"

#include <algorithm>
#include <fstream>
#include <map>

using zorvEntities::HalfEdge;
using zorvEntities::oppositeSigns;
using zorvEntities::Point3D;
using zorvEntities::Vertex;

namespace {

// Tries the elements of lb from one end and stops at the first that has a half-edge of la within
// reach. The result belongs to la while position counts in lb; position is left untouched when
// nothing is found.
zorvEntities::HalfEdge* extreme(const zorvHalfMesh* a, const zorvHalfMesh* b, const std::vector<HalfEdge*>& la,
                                const std::vector<HalfEdge*>& lb, int* position, float maxDistance, bool fromEnd)
{
    const int n = static_cast<int>(lb.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (HalfEdge* found = zorvSurfaceTools::findMinDistance(a, b, la, lb[i]->origin->id, maxDistance)) {
            *position = i;
            return found;
        }
    }
    return nullptr;
}

} // namespace

void zorvSurfaceTools::writeOBJ(const zorvHalfMesh* mesh, std::ostream& out)
{
    std::vector<long> vertices;
    mesh->getAllVertices(&vertices);
    // OBJ faces name vertices by their place in the file, counted from 1, so ids are translated
    // through this map.
    std::map<long, std::size_t> number;
    for (long id : vertices) {
        const Point3D* p = zorvSurfaceTopology::point(mesh, id);
        out << "v " << p->x << " " << p->y << " " << p->z << "\n";
        // The right side is evaluated before number[id] adds its entry, an order C++17 guarantees,
        // so the first vertex gets 1 and not 2.
        number[id] = number.size() + 1;
    }
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(mesh)) {
        corners.clear();
        mesh->getFVertices(face, &corners);
        out << "f";
        for (long corner : corners) {
            out << " " << number[corner];
        }
        out << "\n";
    }
}

bool zorvSurfaceTools::saveOBJ(const zorvHalfMesh* mesh, const std::string& path)
{
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (file) {
        writeOBJ(mesh, file);
        file.close();
    }
    // One test covers a file that did not open, a write that failed, and a flush that failed on
    // closing, which is why close comes before it.
    if (!file) {
        zorvMeshLog().warning() << "saveOBJ: cannot write " << path;
        return false;
    }
    return true;
}

void zorvSurfaceTools::posProcessingMesh(zorvHalfMesh* mesh)
{
    std::vector<long> corners;
    for (long face : zorvSurfaceTopology::faces(mesh)) {
        // The list of faces was taken before the first collapse, and a collapse can remove faces
        // further down that list.
        if (!mesh->existFace(face)) {
            continue;
        }
        corners.clear();
        mesh->getFVertices(face, &corners);
        const long a = corners[0];
        const long b = corners[1];
        const long c = corners[2];
        const Point3D* pa = zorvSurfaceTopology::point(mesh, a);
        const Point3D* pb = zorvSurfaceTopology::point(mesh, b);
        const Point3D* pc = zorvSurfaceTopology::point(mesh, c);
        // The area carries a sign for orientation, so its size is compared; otherwise every face
        // with a negative area would count as thin.
        if (std::abs(zorvBoundarySmoother::computeSignedFaceArea(pa, pb, pc)) >= 0.001f) {
            continue;
        }
        const float ab = zorvSurfaceTopology::distance(pa, pb);
        const float ac = zorvSurfaceTopology::distance(pa, pc);
        const float bc = zorvSurfaceTopology::distance(pb, pc);
        HalfEdge* h = nullptr;
        // With ab 0.01 and the other two sides 1, the edge between a and b is taken. The second
        // branch needs ac to be strictly below both others; everything else, ties included, goes
        // to bc.
        if (ac > ab && bc > ab) {
            h = mesh->findHalfEdge(a, b);
        } else if (ac < ab && bc > ac) {
            h = mesh->findHalfEdge(a, c);
        } else {
            h = mesh->findHalfEdge(b, c);
        }
        // An edge that is not found has nothing to collapse.
        if (h) {
            mesh->collapseEdge(h, nullptr);
        }
    }
}

void zorvSurfaceTools::getIntensity(unsigned short dx, unsigned short dy, unsigned short dz, float* position,
                                    int* index, float fx, float fy, float fz)
{
    const unsigned short dimensions[3] = {dx, dy, dz};
    const float factors[3] = {fx, fy, fz};
    for (int i = 0; i < 3; ++i) {
        // Maps -1..1 to 0..1, and the caller's array keeps the mapped value. With 256 voxels and
        // factor 1, coordinate 0 becomes 0.5 and then index 128.
        position[i] = (position[i] + 1.0f) * 0.5f;
        // Coordinate 1 lands one past the last voxel.
        const int raw = static_cast<int>(dimensions[i] * position[i] * factors[i]);
        // The inner max keeps the upper bound from falling to -1 for a dimension of 0, as clamp
        // needs bounds in order.
        index[i] = std::clamp(raw, 0, std::max(0, dimensions[i] - 1));
    }
}

int zorvSurfaceTools::voxelAt(const Volume& volume, const int* index)
{
    // In a volume 4 wide and 3 high, index (1, 2, 1) gives 1 + 4 * (2 + 3 * 1) = 21. The sum is
    // done in size_t because the voxel count of a large volume can exceed an int. There is no
    // range check: the index must lie inside the volume, as getIntensity leaves it.
    const std::size_t i = static_cast<std::size_t>(index[0]) +
                          static_cast<std::size_t>(volume.dimensions[0]) *
                              (static_cast<std::size_t>(index[1]) +
                               static_cast<std::size_t>(volume.dimensions[1]) * static_cast<std::size_t>(index[2]));
    if (volume.bitsAllocated == 16) {
        // i counts voxels, not bytes, so the pointer is cast before indexing.
        return reinterpret_cast<const unsigned short*>(volume.voxels)[i];
    }
    return volume.voxels[i];
}

void zorvSurfaceTools::meninge(const zorvHalfMesh* mesh, const Volume& volume, float displaceOffset,
                               float maxDimPhysical, std::ostream& out)
{
    const std::vector<long> vertices = zorvSurfaceTopology::verticesInFaces(mesh);
    // An offset of zero or less would keep t from ever reaching the limit, and an empty vertex
    // list would divide by zero in the percentage.
    if (vertices.empty() || !volume.voxels || maxDimPhysical <= 0.0f || displaceOffset <= 0.0f) {
        return;
    }
    // The largest extent spans 2 model units, so this is a depth of 3 mm: for 200 mm the limit is
    // 0.03, and 0.03 * 200 * 0.5 = 3.
    const float limit = 6.0f / maxDimPhysical;
    for (float t = 0.0f; t < limit; t += displaceOffset) {
        std::size_t white = 0;
        for (long id : vertices) {
            const Point3D* p = zorvSurfaceTopology::point(mesh, id);
            // Model space back to cube coordinates.
            float cube[3] = {(p->x - t * p->nx) / volume.scale[0], (p->y - t * p->ny) / volume.scale[1],
                             (p->z - t * p->nz) / volume.scale[2]};
            int index[3];
            getIntensity(volume.dimensions[0], volume.dimensions[1], volume.dimensions[2], cube, index, 1.0f, 1.0f,
                         1.0f);
            const int value = voxelAt(volume, index);
            out << "intensidade:" << value << "\n";
            white += value != 0 ? 1 : 0;
        }
        const float percent = 100.0f * static_cast<float>(white) / static_cast<float>(vertices.size());
        out << "t:" << t * maxDimPhysical * 0.5f << "\n";
        out << "white vertices:" << percent << "\n";
        // The depth at which the share drops to 90 percent or less is still printed; only deeper
        // ones are left out.
        if (percent <= 90.0f) {
            break;
        }
    }
}

HalfEdge* zorvSurfaceTools::findMinDistance(const zorvHalfMesh* a, const zorvHalfMesh* b, std::vector<HalfEdge*> list,
                                            long vertex, float maxDistance)
{
    const Point3D* p = zorvSurfaceTopology::point(b, vertex);
    if (!p) {
        return nullptr;
    }
    HalfEdge* best = nullptr;
    float bestDistance = 10000000.0f;
    for (HalfEdge* h : list) {
        const float d = zorvSurfaceTopology::distance(zorvSurfaceTopology::point(a, h->origin->id), p);
        // A distance equal to maxDistance still counts, while among equally near half-edges the
        // first in the list stays.
        if (d <= maxDistance && d < bestDistance) {
            bestDistance = d;
            best = h;
        }
    }
    return best;
}

HalfEdge* zorvSurfaceTools::findMinDistance(const zorvHalfMesh* mesh, std::vector<HalfEdge*> list, long vertex,
                                            float maxDistance)
{
    // With both vertices taken from one mesh, a list that holds a half-edge starting at the vertex
    // itself finds it at distance 0; leave it out of the list to find a neighbour.
    return findMinDistance(mesh, mesh, std::move(list), vertex, maxDistance);
}

HalfEdge* zorvSurfaceTools::findExtremeR(const zorvHalfMesh* a, const zorvHalfMesh* b, const std::vector<HalfEdge*>& la,
                                         const std::vector<HalfEdge*>& lb, int* position, float maxDistance)
{
    return extreme(a, b, la, lb, position, maxDistance, true);
}

HalfEdge* zorvSurfaceTools::findExtremeL(const zorvHalfMesh* a, const zorvHalfMesh* b, const std::vector<HalfEdge*>& la,
                                         const std::vector<HalfEdge*>& lb, int* position, float maxDistance)
{
    return extreme(a, b, la, lb, position, maxDistance, false);
}

int zorvSurfaceTools::changeOrientation(const HalfEdge* e)
{
    const Point3D* moved = zorvSurfaceTopology::point(e);
    // e->next leaves the vertex after e, so the turn below goes round the vertex that would move,
    // not round e's origin.
    HalfEdge* start = e->next;
    HalfEdge* h = start;
    for (std::size_t steps = 0; h && steps < zorvSurfaceTopology::kWalkLimit; ++steps) {
        // Faces that already have e's origin as a corner are skipped: after the move two of their
        // corners would coincide, leaving no orientation to compare.
        if (zorvEntities::isFace(h) && h->next->origin != e->origin && h->prev->origin != e->origin) {
            const Point3D* next = zorvSurfaceTopology::point(h->next);
            const Point3D* prev = zorvSurfaceTopology::point(h->prev);
            const float before = zorvBoundarySmoother::computeSignedFaceArea(zorvSurfaceTopology::point(h), next, prev);
            // The same opposite side is measured with the corner in its old and in its new place;
            // a change of sign means the face would turn over.
            const float after = zorvBoundarySmoother::computeSignedFaceArea(moved, next, prev);
            if (oppositeSigns(before, after)) {
                return 0;
            }
        }
        // The twin arrives at the vertex and its next leaves it again, which gives the next
        // half-edge of the turn. A missing twin ends the walk, and the answer rests on the faces
        // seen so far.
        h = h->twin ? h->twin->next : nullptr;
        if (h == start) {
            break;
        }
    }
    return 1;
}

float zorvSurfaceTools::distanceVertice2Vertice(const zorvHalfMesh* mesh, long a, long b)
{
    return zorvSurfaceTopology::distance(zorvSurfaceTopology::point(mesh, a), zorvSurfaceTopology::point(mesh, b));
}

void zorvSurfaceTools::linkVertices(zorvHalfMesh* mesh, HalfEdge* e, HalfEdge* b)
{
    // Kept before the origins move, since b->origin no longer leads to this vertex afterwards.
    Vertex* old = b->origin;
    zorvSurfaceTopology::moveOrigins(b, e->origin, zorvSurfaceTopology::kWalkLimit);
    zorvSurfaceTopology::spliceRims(e, b);
    // Removed last, once b's half-edges start from e's origin. If both already shared one vertex,
    // it is still in use and has to stay.
    if (old != e->origin) {
        mesh->removeVertex(old);
    }
}
