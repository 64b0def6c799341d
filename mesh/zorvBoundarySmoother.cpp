#include "zorvBoundarySmoother.h"

#include "Decimate.h"
#include "zorvHalfMesh.h"

#include <cmath>

using zorvEntities::HalfEdge;
using zorvEntities::oppositeSigns;
using zorvEntities::Point3D;

namespace {

Point3D* position(const HalfEdge* h)
{
    return static_cast<Point3D*>(h->origin->geom);
}

// Halfway from p towards the midpoint of its neighbours, each sum rounded
// to float as the positions are.
float smoothed(float p, float previous, float next)
{
    const float pull = static_cast<float>(0.5 * (next - p) + 0.5 * (previous - p));
    return static_cast<float>(p + 0.5 * pull);
}

} // namespace

zorvBoundarySmoother::zorvBoundarySmoother(Decimate& decimate) : m_decimate(decimate)
{
}

void zorvBoundarySmoother::laplacianSmooth(zorvHalfMesh* mesh, int passes)
{
    HalfEdge* start = mesh ? mesh->getBoundary() : nullptr;
    if (passes <= 0 || !start) {
        return;
    }
    // A rim has at most three half-edges per face; a walk that has not come
    // back by then runs on a broken loop and stops there.
    const long limit = 3 * mesh->getAllFaces();
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<HalfEdge*> rim;
        HalfEdge* h = start;
        do {
            rim.push_back(h);
            h = h->next;
        } while (h && h != start && static_cast<long>(rim.size()) < limit);
        smoothPass(mesh, rim, false);
    }
}

void zorvBoundarySmoother::laplacianSmooth(zorvHalfMesh* mesh, const std::vector<HalfEdge*>& front, int passes)
{
    if (!mesh || front.empty()) {
        return;
    }
    for (int pass = 0; pass < passes; ++pass) {
        smoothPass(mesh, front, true);
    }
}

// All targets come from the positions at the start of the pass; the moves
// take effect at once, so later tests see the earlier moves.
void zorvBoundarySmoother::smoothPass(zorvHalfMesh* mesh, const std::vector<HalfEdge*>& rim, bool handBack)
{
    m_decimate.addMesh(mesh);
    std::vector<Point3D> targets(rim.size());
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const Point3D* p = position(rim[i]);
        const Point3D* previous = position(rim[i]->prev);
        const Point3D* next = position(rim[i]->next);
        targets[i] = *p;
        targets[i].x = smoothed(p->x, previous->x, next->x);
        targets[i].y = smoothed(p->y, previous->y, next->y);
        targets[i].z = smoothed(p->z, previous->z, next->z);
    }
    for (std::size_t i = 0; i < rim.size(); ++i) {
        HalfEdge* h = rim[i];
        Point3D* a = position(h);
        const Point3D* b = position(h->twin);
        const Point3D* t = position(h->twin->prev);
        const float before = computeSignedFaceArea(a, b, t);
        const float after = computeSignedFaceArea(&targets[i], b, t);
        if (m_decimate.isTurnedDegenerate(targets[i], *b, *t) || oppositeSigns(before, after)) {
            continue;
        }
        a->x = targets[i].x;
        a->y = targets[i].y;
        a->z = targets[i].z;
        if (handBack) {
            mesh->setVGeomPtr(h->origin->id, a);
        }
    }
}

float zorvBoundarySmoother::computeSignedFaceArea(const Point3D* a, const Point3D* b, const Point3D* c)
{
    return a->x * b->y * c->z + a->z * b->x * c->y + a->y * b->z * c->x -
           (b->y * a->z * c->x + b->z * a->x * c->y + b->x * a->y * c->z);
}

float zorvBoundarySmoother::computeArea(const Point3D* a, const Point3D* b, const Point3D* c)
{
    const double ux = static_cast<double>(b->x) - a->x;
    const double uy = static_cast<double>(b->y) - a->y;
    const double uz = static_cast<double>(b->z) - a->z;
    const double vx = static_cast<double>(c->x) - a->x;
    const double vy = static_cast<double>(c->y) - a->y;
    const double vz = static_cast<double>(c->z) - a->z;
    const double cx = uy * vz - uz * vy;
    const double cy = uz * vx - ux * vz;
    const double cz = ux * vy - uy * vx;
    return static_cast<float>(0.5 * std::sqrt(cx * cx + cy * cy + cz * cz));
}
