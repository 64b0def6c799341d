/*
 * Moves a surface step by step against its normals and writes its faces and rim into flat arrays
 * after each step. Connectivity is gathered once before the first step, since only positions
 * change.
 */
#include "zorvSurfacePeeler.h"

#include "zorvHalfMesh.h"
#include "zorvSurfaceTopology.h"

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

namespace {

void append(std::vector<float>* out, const Point3D* p)
{
    out->push_back(p->x);
    out->push_back(p->y);
    out->push_back(p->z);
}

} // namespace

int zorvSurfacePeeler::layerCount(const Step& step, int capacity)
{
    int layers = 0;
    if (step.depthMm <= 0.0f) {
        return 0;
    }
    float depth = 0.0f;
    // A depth of 4 mm at 1.5 mm steps reaches 1.5, 3 and 4.5, so three layers: the last one may go
    // past the depth asked for.
    do {
        ++layers;
        depth += step.offsetMm;
    } while (step.depthMm > depth && layers < capacity);
    return layers;
}

int zorvSurfacePeeler::peel(zorvHalfMesh* surface, const Step& step, std::vector<float>* faces,
                            std::vector<float>* rims, int capacity)
{
    if (!surface || step.largestMm <= 0.0f) {
        return 0;
    }
    const int layers = layerCount(step, capacity);
    // Turns millimetres into model units. A 2 mm step in a 200 mm volume gives -0.02; the minus
    // sign moves points against their normals.
    const auto shift = static_cast<float>(-(2.0 * step.offsetMm / step.largestMm));
    const std::vector<long> moving = zorvSurfaceTopology::verticesInFaces(surface);
    const std::vector<long> faceIds = zorvSurfaceTopology::faces(surface);
    std::vector<HalfEdge*> rim;
    zorvSurfaceTopology::loop(surface->getBoundary(), &rim);
    std::vector<long> corners;
    for (int layer = 0; layer < layers; ++layer) {
        for (long id : moving) {
            // Points move in place, so the steps add up: layer 2 lies three shifts from the start.
            // The normals stay as they were, which keeps each vertex on a straight line.
            Point3D* p = zorvSurfaceTopology::point(surface, id);
            p->x += p->nx * shift;
            p->y += p->ny * shift;
            p->z += p->nz * shift;
        }
        // The caller's arrays may still hold an earlier peel.
        rims[layer].clear();
        rims[layer].reserve(rim.size() * 3);
        for (const HalfEdge* h : rim) {
            append(&rims[layer], zorvSurfaceTopology::point(h));
        }
        faces[layer].clear();
        faces[layer].reserve(faceIds.size() * 9);
        for (long face : faceIds) {
            corners.clear();
            surface->getFVertices(face, &corners);
            for (long corner : corners) {
                append(&faces[layer], zorvSurfaceTopology::point(surface, corner));
            }
        }
    }
    return layers;
}
