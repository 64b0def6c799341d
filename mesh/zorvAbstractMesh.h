#ifndef ZORV_MESH_ZORVABSTRACTMESH_H
#define ZORV_MESH_ZORVABSTRACTMESH_H

#include "zorvEntities.h"

#include <iosfwd>
#include <vector>

// What the simplifier and the renderers need of a triangle mesh. Meshes are
// never deleted through this interface, hence the protected destructor.
class zorvAbstractMesh {
public:
    // Collapses e's destination into its origin; the number of faces removed.
    // The callback is accepted for callers that pass one and never called.
    virtual int collapseEdge(zorvEntities::HalfEdge* e, void (*callback)()) = 0;
    virtual bool isOkCollapse(zorvEntities::HalfEdge* e) = 0;
    virtual bool isDegenerate(zorvEntities::HalfEdge* h) = 0;
    virtual bool setVGeneralPtr(long id, void* general) = 0;
    virtual void* getVGeneralPtr(long id) const = 0;
    virtual void* getVGeomPtr(long id) const = 0;
    // The appending queries keep what the vector held before.
    virtual void getAllFaces(std::vector<long>* out) const = 0;
    virtual void getAllVertices(std::vector<long>* out) const = 0;
    virtual void getFVertices(long face, std::vector<long>* out) const = 0;
    virtual zorvEntities::HalfEdge* getVHalfdge(long id) const = 0;
    // Every face, loop and vertex with its links, to `out`.
    virtual void debug(std::ostream& out) const = 0;

protected:
    ~zorvAbstractMesh() = default;
};

#endif
