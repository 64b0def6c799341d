/*
 * Deletes meshes and drops their pointers from the list in the same call, so no deleted pointer
 * stays behind.
 */
#include "zorvSurfaceList.h"

#include "zorvHalfMesh.h"

void zorvSurfaceList::destroyLast(std::vector<zorvHalfMesh*>* meshes)
{
    if (meshes->empty()) {
        return;
    }
    delete meshes->back();
    meshes->pop_back();
}

void zorvSurfaceList::destroyAll(std::vector<zorvHalfMesh*>* meshes)
{
    for (zorvHalfMesh* mesh : *meshes) {
        delete mesh;
    }
    meshes->clear();
}
