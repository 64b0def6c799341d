#ifndef ZORV_MESH_ZORVSURFACECOPY_H
#define ZORV_MESH_ZORVSURFACECOPY_H

#include <memory>

class zorvHalfMesh;

// A deep copy of a reformatting surface: new records with ids of their own
// (their addresses, as a build gives them), the same links, positions and
// normals. Every outer loop of the source, its own or one taken over in a
// zip, becomes the copy's outer loop. The zip works on copies so that a
// zip it gives up leaves the user's surfaces as they were.
class zorvSurfaceCopy {
public:
    static std::unique_ptr<zorvHalfMesh> copy(const zorvHalfMesh& source);
};

#endif
