#ifndef ZORV_TESTS_MESH_MESHVALIDATOR_H
#define ZORV_TESTS_MESH_MESHVALIDATOR_H

#include "zorvHalfMesh.h"

#include <gtest/gtest.h>

// What a sound surface must satisfy; a disc has one boundary cycle and Euler
// characteristic V - E + F = 1.
struct MeshShape {
    int eulerCharacteristic = 1;
    int boundaryCycles = 1;
};

// Checks the links of every half-edge (twin of twin, next/prev, destination
// = origin of the twin), three half-edges per face, one edge record per
// pair, closed turns around every vertex, the boundary cycles and the Euler
// characteristic. Lists what is wrong.
testing::AssertionResult isValidMesh(const zorvHalfMesh& mesh, MeshShape shape = MeshShape());

#endif
