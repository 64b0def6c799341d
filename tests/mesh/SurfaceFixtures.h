#ifndef ZORV_TESTS_MESH_SURFACEFIXTURES_H
#define ZORV_TESTS_MESH_SURFACEFIXTURES_H

#include "zorvHalfMesh.h"
#include "zorvZipOverlap.h"

#include <memory>
#include <vector>

// Reformatting surfaces built in code, laid out as the builder lays out a
// painted region: a flat grid in the plane z = 0 of model space, triangles
// as the builder orders them, so the normals face a viewer looking down -z
// (towards obs = (0, 0, -1)).
struct FlatGrid {
    float x0;
    float y0;
    int columns;
    int rows;
    float step;
};
std::unique_ptr<zorvHalfMesh> flatSurface(const FlatGrid& grid);

// The orthographic frame of the zip fixtures: model x, y in [-1.3, 1.3]
// fill a square view of `size` pixels, as the 3D view projects.
zorvZipOverlap::View squareView(int size);

// The depth map of a rectangle of model space drawn in that view: 0.5
// inside, 1 elsewhere.
std::vector<float> coverage(const zorvZipOverlap::View& view, float x0, float y0, float x1, float y1);

long countFaces(const zorvHalfMesh& mesh);

#endif
