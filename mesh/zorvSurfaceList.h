#ifndef ZORV_MESH_ZORVSURFACELIST_H
#define ZORV_MESH_ZORVSURFACELIST_H

#include <vector>

class zorvHalfMesh;

// The painted surfaces live in a plain list of pointers that owns them:
// every surface leaving it goes through here, so each is destroyed exactly
// once.
class zorvSurfaceList {
public:
    static void destroyLast(std::vector<zorvHalfMesh*>* meshes);
    static void destroyAll(std::vector<zorvHalfMesh*>* meshes);
};

#endif
