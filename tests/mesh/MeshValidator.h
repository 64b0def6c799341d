#ifndef ZORV_TESTS_MESH_MESHVALIDATOR_H
#define ZORV_TESTS_MESH_MESHVALIDATOR_H

#include "zorvHalfMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What a sound surface must satisfy; a disc has one boundary cycle, Euler
// characteristic V - E + F = 1 and one component. A count of kAnyCount is
// not checked.
struct MeshShape {
    static constexpr int kAnyCount = -1;
    int eulerCharacteristic = 1;
    int boundaryCycles = 1;
    int components = kAnyCount;
};

// The shape of a surface that only has to be sound, whatever it looks like.
MeshShape anyShape();

// Checks that no record the mesh reaches has been freed (every pointer
// followed names a record of the mesh's tables or a half-edge of its edge
// records and faces), the links of every half-edge (twin of twin, next/prev,
// destination = origin of the twin), three half-edges per face, one edge
// record per pair, closed turns around every vertex, the boundary cycles,
// the Euler characteristic and the number of connected pieces. Lists what is
// wrong; empty for a sound mesh.
std::vector<std::string> meshProblems(const zorvHalfMesh& mesh, MeshShape shape = MeshShape());

// The counts of a sound mesh, to check that an edit keeps them.
MeshShape shapeOf(const zorvHalfMesh& mesh);

testing::AssertionResult isValidMesh(const zorvHalfMesh& mesh, MeshShape shape = MeshShape());

#endif
