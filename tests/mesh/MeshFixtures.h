#ifndef ZORV_TESTS_MESH_MESHFIXTURES_H
#define ZORV_TESTS_MESH_MESHFIXTURES_H

#include "zorvHalfMesh.h"

#include <functional>
#include <vector>

// Small surfaces built in code for the mesh tests. Vertex and face ids are
// given explicitly so that the id order does not depend on the allocator.

long addPoint(zorvHalfMesh& mesh, long id, float x, float y, float z = 0.0f);

// A columns x rows grid in the plane z = height(x, y), spacing 1: vertex
// r * columns + c at (c, r), each cell split along its rising diagonal into
// the faces 2k and 2k + 1, every triangle listed counter-clockwise.
void buildGrid(zorvHalfMesh& mesh, int columns, int rows,
               const std::function<float(float, float)>& height = std::function<float(float, float)>());

// What a zip leaves: the boundary cycle (set by setBoundary) belongs to an
// outer loop taken over from another surface, entered in the face map; the
// mesh's own outer loop is left without a half-edge.
zorvEntities::Loop* moveRimToAbsorbedOuterLoop(zorvHalfMesh& mesh);

// Vertex ids along the outer loop from its half-edge.
std::vector<long> boundaryCycle(const zorvHalfMesh& mesh);

// Whether two cycles are the same up to where they start.
bool sameCycle(const std::vector<long>& a, const std::vector<long>& b);

// The half-edge from a to b that lies in a face.
zorvEntities::HalfEdge* faceHalfEdge(const zorvHalfMesh& mesh, long a, long b);

const zorvEntities::Point3D& positionOf(const zorvHalfMesh& mesh, long id);

#endif
