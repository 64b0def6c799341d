/*
 * Builds small meshes and reads them back for the tests. Points go in before the triangles that
 * use them, and setBoundary has to run before the rim is relabelled or read. The readers follow
 * links without changing the mesh.
 */
#include "MeshFixtures.h"

#include <algorithm>

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

long addPoint(zorvHalfMesh& mesh, long id, float x, float y, float z)
{
    Point3D* p = new Point3D{x, y, z, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f};
    const long added = mesh.addVertex(id, p);
    // A refused point was not taken over by the mesh, so it is freed here.
    if (added == -1)
        delete p;
    return added;
}

void buildGrid(zorvHalfMesh& mesh, int columns, int rows, const std::function<float(float, float)>& height)
{
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float x = static_cast<float>(c);
            const float y = static_cast<float>(r);
            // An empty function tests false and gives a flat grid.
            addPoint(mesh, r * columns + c, x, y, height ? height(x, y) : 0.0f);
        }
    }
    long face = 0;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // With 3 columns, r = 1 and c = 1 give the corners 4, 5, 7 and 8 and the faces (4, 5,
            // 8) and (4, 8, 7).
            const long ll = r * columns + c;
            const long lr = ll + 1;
            const long ul = ll + columns;
            const long ur = ul + 1;
            mesh.addTriangle(face++, ll, lr, ur, nullptr);
            mesh.addTriangle(face++, ll, ur, ul, nullptr);
        }
    }
}

zorvEntities::Loop* moveRimToAbsorbedOuterLoop(zorvHalfMesh& mesh)
{
    zorvEntities::Loop* absorbed =
        new zorvEntities::Loop{zorvEntities::nextId(), zorvEntities::OUTER_LOOP, nullptr, nullptr};
    mesh.setHashFaces(absorbed->id, absorbed);
    // The boundary must not be null here, as the loop below follows it at once.
    HalfEdge* rim = mesh.getBoundary();
    absorbed->half = rim;
    HalfEdge* h = rim;
    do {
        h->loop = absorbed;
        h = h->next;
    } while (h != rim);
    mesh.setOuterLoop(nullptr);
    return absorbed;
}

std::vector<long> boundaryCycle(const zorvHalfMesh& mesh)
{
    std::vector<long> ids;
    const HalfEdge* start = mesh.getBoundary();
    const HalfEdge* h = start;
    // The limit ends a walk on damaged links that never returns to its start.
    while (h != nullptr && ids.size() <= mesh.getHashEdges().size()) {
        ids.push_back(h->origin->id);
        h = h->next;
        if (h == start)
            break;
    }
    return ids;
}

bool sameCycle(const std::vector<long>& a, const std::vector<long>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    // Direction still counts: 1-2-3 matches 2-3-1 but not 1-3-2.
    std::vector<long> rotated = a;
    for (std::size_t shift = 0; shift < a.size(); ++shift) {
        if (rotated == b)
            return true;
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    }
    return false;
}

HalfEdge* faceHalfEdge(const zorvHalfMesh& mesh, long a, long b)
{
    HalfEdge* h = mesh.findHalfEdge(a, b);
    if (h != nullptr && zorvEntities::isFace(h))
        return h;
    return nullptr;
}

const Point3D& positionOf(const zorvHalfMesh& mesh, long id)
{
    // The id must exist and have a point.
    return *static_cast<const Point3D*>(mesh.getVGeomPtr(id));
}
