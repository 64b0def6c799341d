#include "zorvSurfaceList.h"

#include "zorvHalfMesh.h"

#include <algorithm>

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

void zorvSurfaceList::releaseAbsorbed(std::vector<zorvHalfMesh*>* meshes, zorvHalfMesh* absorbed)
{
    const auto place = std::find(meshes->begin(), meshes->end(), absorbed);
    if (place == meshes->end()) {
        return;
    }
    meshes->erase(place);
    absorbed->releaseRecords();
    delete absorbed;
}
