// Times the mesh work of a reformatting on a surface of the size the painted
// region gives (80 x 80 vertices over the model cube, a curved cap with a
// slight jitter so that some edges are short):
//   build     vertices and triangles with ids from the record addresses, as
//             the surface builder adds them, the boundary and the normals;
//   decimate  the quadric simplification down to half the faces;
//   collapse  every short edge that the soundness test accepts, face by face
//             in id order, as the cleaning of small triangles does.
// Each stage runs on a fresh surface, several times; the figures are the
// medians in milliseconds of the thread's processor time, which a shared,
// busy machine inflates far less than the wall time (printed too, on the
// line before). The last line reads
//   mesh build_ms <t> decimate_ms <t> collapse_ms <t> faces <n>
// with n the face count of the built surface.

#include "Decimate.h"
#include "zorvHalfMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using zorvEntities::HalfEdge;
using zorvEntities::Point3D;

namespace {

const int kSide = 80;
const float kSpacing = 2.0f / (kSide - 1);
const int kRuns = 7;

// Up to 0.35 of the spacing either way, from a hash of the grid position.
float jitter(int c, int r, unsigned axis)
{
    unsigned h = static_cast<unsigned>(c) * 73856093u ^ static_cast<unsigned>(r) * 19349663u ^ axis * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return 0.7f * kSpacing * (static_cast<float>(h % 1024u) / 1023.0f - 0.5f);
}

std::unique_ptr<zorvHalfMesh> buildSurface()
{
    std::unique_ptr<zorvHalfMesh> mesh(new zorvHalfMesh);
    std::vector<long> ids(kSide * kSide);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const float x = -1.0f + c * kSpacing + jitter(c, r, 1);
            const float y = -1.0f + r * kSpacing + jitter(c, r, 2);
            const float z = 0.5f - 0.3f * (x * x + y * y);
            ids[r * kSide + c] = mesh->addVertex(-1, new Point3D{x, y, z, {}, 0.0f, 0.0f, 0.0f});
        }
    }
    for (int r = 0; r + 1 < kSide; ++r) {
        for (int c = 0; c + 1 < kSide; ++c) {
            const long ll = ids[r * kSide + c];
            const long lr = ids[r * kSide + c + 1];
            const long ul = ids[(r + 1) * kSide + c];
            const long ur = ids[(r + 1) * kSide + c + 1];
            mesh->addTriangle(-1, ll, lr, ur, nullptr);
            mesh->addTriangle(-1, ll, ur, ul, nullptr);
        }
    }
    mesh->setBoundary();
    mesh->computeNormals();
    return mesh;
}

long faceCount(const zorvHalfMesh& mesh)
{
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    return static_cast<long>(faces.size());
}

float sideLength(const HalfEdge* h)
{
    const Point3D& a = *static_cast<const Point3D*>(h->origin->geom);
    const Point3D& b = *static_cast<const Point3D*>(h->next->origin->geom);
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void collapseShortEdges(zorvHalfMesh& mesh)
{
    const float shortEdge = 0.5f * kSpacing;
    std::vector<long> faces;
    mesh.getAllFaces(&faces);
    for (long face : faces) {
        if (!mesh.existFace(face))
            continue;
        HalfEdge* shortest = mesh.getPointerFace(face)->half;
        for (HalfEdge* side : {shortest->next, shortest->prev}) {
            if (sideLength(side) < sideLength(shortest))
                shortest = side;
        }
        if (sideLength(shortest) < shortEdge && mesh.isOkCollapse(shortest))
            mesh.collapseEdge(shortest, nullptr);
    }
}

// Processor and wall time of one stage, in milliseconds.
class StageTimer {
public:
    StageTimer() : wallStart(std::chrono::steady_clock::now()), cpuStart(threadSeconds()) {}

    void stop(std::vector<double>* cpu, std::vector<double>* wall) const
    {
        cpu->push_back(1000.0 * (threadSeconds() - cpuStart));
        wall->push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
    }

private:
    static double threadSeconds()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    }

    std::chrono::steady_clock::time_point wallStart;
    double cpuStart;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    std::vector<double> build, decimate, collapse;
    std::vector<double> buildWall, decimateWall, collapseWall;
    long builtFaces = 0, decimatedFaces = 0, collapsedFaces = 0;
    for (int run = 0; run < kRuns; ++run) {
        StageTimer buildTimer;
        std::unique_ptr<zorvHalfMesh> mesh = buildSurface();
        buildTimer.stop(&build, &buildWall);
        builtFaces = faceCount(*mesh);

        Decimate simplifier;
        simplifier.addMesh(mesh.get());
        StageTimer decimateTimer;
        simplifier.simplifyMesh(1.0f, 50.0f);
        decimateTimer.stop(&decimate, &decimateWall);
        decimatedFaces = faceCount(*mesh);

        mesh = buildSurface();
        StageTimer collapseTimer;
        collapseShortEdges(*mesh);
        collapseTimer.stop(&collapse, &collapseWall);
        collapsedFaces = faceCount(*mesh);
    }
    std::printf("decimated to %ld faces, short edges collapsed to %ld faces, %d runs\n", decimatedFaces, collapsedFaces,
                kRuns);
    std::printf("wall build_ms %.2f decimate_ms %.2f collapse_ms %.2f\n", median(buildWall), median(decimateWall),
                median(collapseWall));
    std::printf("mesh build_ms %.2f decimate_ms %.2f collapse_ms %.2f faces %ld\n", median(build), median(decimate),
                median(collapse), builtFaces);
    return 0;
}
