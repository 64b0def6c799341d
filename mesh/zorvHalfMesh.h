#ifndef ZORV_MESH_ZORVHALFMESH_H
#define ZORV_MESH_ZORVHALFMESH_H

#include "zorvAbstractMesh.h"
#include "zorvEntities.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

// A half-edge triangle mesh. Vertices, edges and faces live in ordered maps
// keyed by id; an id given as -1 becomes the next of the process's id
// sequence (zorvEntities::nextId) not yet taken in this mesh. Every
// half-edge without a face belongs to the outer loop, which is also an entry
// of the face map; a triangle laid on the half-edge the outer loop names
// moves the loop on to a rim half-edge.
//
// The mesh owns the records of its maps, the half-edges linked to them and
// the geometry records of vertices and faces (Point3D, deleted with their
// record); the `general` data of vertices stays its setter's. Records entered
// with setHashVertices/Edges/Faces are held by both meshes, so only one of
// them may be destroyed.
//
// An edge record stands for one live pair of half-edges and its `half` is
// one of them: the destructor finds the half-edges through the edge records
// and the faces, so code that frees half-edges drops or repoints their
// edge records.
//
// Walks around a vertex or along a loop are bounded by the size of the mesh:
// on input that is not a manifold they end with an error result, not a
// hang.
class zorvHalfMesh final : public zorvAbstractMesh {
public:
    typedef std::map<long, zorvEntities::Vertex*> VertexMap;
    typedef std::map<long, zorvEntities::Edge*> EdgeMap;
    typedef std::map<long, zorvEntities::Loop*> FaceMap;

    zorvHalfMesh();
    ~zorvHalfMesh();

    zorvHalfMesh(const zorvHalfMesh&) = delete;
    zorvHalfMesh& operator=(const zorvHalfMesh&) = delete;

    // Building. A triangle added as (va, vb, vc) becomes the face loop
    // va -> vc -> vb; neighbouring triangles list their shared vertices in
    // opposite orders.
    long addVertex(long id, void* geom);
    zorvEntities::HalfEdge* addHalfEdge(long a, long b);
    // -1 when the id is taken or a vertex is missing (pairs made before that
    // stay), or when the triangle would not leave a manifold surface: a
    // repeated vertex, a side already taken by a face, a vertex reached
    // without a free rim half-edge (the mesh is then left as it was).
    long addTriangle(long id, long va, long vb, long vc, void* geom);
    zorvEntities::HalfEdge* findHalfEdge(long a, long b) const;

    // Boundary.
    void setBoundary();
    void setBoundary(zorvEntities::HalfEdge* h);
    void setOuterLoop(zorvEntities::HalfEdge* h);
    zorvEntities::HalfEdge* getBoundary() const;
    zorvEntities::Loop* getOuterLoop() const;
    // The first half-edge of an outer loop met turning around h's origin from
    // h; null when there is none (the vertex is inside the surface or the
    // turn does not close).
    zorvEntities::HalfEdge* getOuterHalf(zorvEntities::HalfEdge* h) const;

    // Queries of the interface.
    void* getVGeomPtr(long id) const override;
    void* getVGeneralPtr(long id) const override;
    bool setVGeneralPtr(long id, void* general) override;
    zorvEntities::HalfEdge* getVHalfdge(long id) const override;
    void getAllFaces(std::vector<long>* out) const override;
    void getAllVertices(std::vector<long>* out) const override;
    void getFVertices(long face, std::vector<long>* out) const override;

    // Further queries and setters.
    long getAllFaces() const; // entries of the face map, the outer loop included
    bool setVGeomPtr(long id, void* geom);
    bool setFGeomPtr(long id, void* geom);
    void* getFGeomPtr(long id) const;
    zorvEntities::Vertex* getPointerVertex(long id) const;
    zorvEntities::Edge* getPointerEdge(long id) const;
    zorvEntities::Loop* getPointerFace(long id) const;
    bool existFace(long id) const;
    VertexMap getHashVertices() const;
    EdgeMap getHashEdges() const;
    FaceMap getHashFaces() const;
    // An id already present keeps its entry.
    void setHashVertices(long id, zorvEntities::Vertex* vertex);
    void setHashEdges(long id, zorvEntities::Edge* edge);
    void setHashFaces(long id, zorvEntities::Loop* loop);

    // Removal of one record and its geometry; the caller relinks the
    // half-edges first. Records not in the map are left alone, and an outer
    // loop is never removed.
    void removeVertex(zorvEntities::Vertex* vertex);
    void removeEdge(zorvEntities::Edge* edge);
    void removeLoop(zorvEntities::Loop* loop);
    void removeAllFaceGeomPtr();
    // a and b, whose twins are being freed, become twins sharing a's edge
    // record; b's old record leaves the edge table.
    void joinTwins(zorvEntities::HalfEdge* a, zorvEntities::HalfEdge* b);
    // Lets go of every record, the outer loop included, without freeing
    // any: for a surface whose records another one has taken over with the
    // setHash operations, so that destroying it frees nothing twice.
    void releaseRecords();

    // Editing. collapseEdge returns the number of faces removed (0 and the
    // mesh unchanged when e has no face on either side or the turn around
    // its destination does not close).
    int collapseEdge(zorvEntities::HalfEdge* e, void (*callback)()) override;
    bool isOkCollapse(zorvEntities::HalfEdge* e) override;
    bool isDegenerate(zorvEntities::HalfEdge* h) override;
    // Turns the edge of e to join the two opposite vertices; false, with
    // nothing changed, unless both sides of e are faces.
    bool flip(zorvEntities::HalfEdge* e);
    // Splits e at a new vertex with the given geometry and id; the id of the
    // new vertex, or -1 when nothing was done (both sides outer, id taken).
    long splitEdge(zorvEntities::HalfEdge* e, void* geom, long id);

    // Geometry.
    void computeNormals();
    float computeArea(long a, long b, long c) const;
    // out = (P1 - P0) x (P2 - P0), normalised; the length before.
    static float computeCrossProduct(const float points[3][3], float* out);
    static float normalize(float* v);

    // Diagnostics, to `out`.
    void debug(std::ostream& out) const override;
    void checkPointersFace(long id, std::ostream& out) const;
    void checkPointersVertex(long id, std::ostream& out) const;
    void checkPointersLoopExternal(std::ostream& out) const;

private:
    typedef std::pair<zorvEntities::HalfEdge**, zorvEntities::HalfEdge*> Link;
    // The link changes of one triangle, applied in order once all are known:
    // at most four for each of three rim sides and six inside the face.
    class LinkList {
    public:
        void emplace_back(zorvEntities::HalfEdge** field, zorvEntities::HalfEdge* value)
        {
            links[count++] = Link(field, value);
        }
        const Link* begin() const { return links.data(); }
        const Link* end() const { return links.data() + count; }

    private:
        std::array<Link, 18> links;
        std::size_t count = 0;
    };

    zorvEntities::Vertex* vertexOrNull(long id) const;
    zorvEntities::Loop* loopOrNull(long id) const;
    std::size_t walkLimit() const;
    bool fanOf(zorvEntities::HalfEdge* start, std::vector<zorvEntities::HalfEdge*>* fan) const;
    zorvEntities::HalfEdge* findBoundaryTwin() const;
    void keepOuterHalfOnRim(zorvEntities::HalfEdge* h1, zorvEntities::HalfEdge* h2, zorvEntities::HalfEdge* h3);
    bool isNew(const zorvEntities::HalfEdge* h) const;
    bool sharesOnlyThirdVertices(zorvEntities::HalfEdge* e) const;

    zorvEntities::HalfEdge* addHalfEdge(long a, long b, bool* created);
    void deletePair(zorvEntities::HalfEdge* h);
    bool isManifoldTriangle(zorvEntities::HalfEdge* h1, zorvEntities::HalfEdge* h2, zorvEntities::HalfEdge* h3,
                            LinkList* links) const;
    bool storeExternalHalfToConnect(zorvEntities::HalfEdge* h, zorvEntities::HalfEdge* following,
                                    zorvEntities::HalfEdge* preceding, LinkList* links) const;
    void storeInternalHalfToConnect(zorvEntities::HalfEdge* t1, zorvEntities::HalfEdge* t2, zorvEntities::HalfEdge* t3,
                                    LinkList* links) const;
    void connectVerticeToHalf(zorvEntities::HalfEdge* h1, zorvEntities::HalfEdge* h2, zorvEntities::HalfEdge* h3);
    long connectFaceToHalf(long id, zorvEntities::HalfEdge* half, void* geom);
    static void applyLinks(const LinkList& links);

    zorvEntities::HalfEdge* newPair(zorvEntities::Vertex* a, zorvEntities::Vertex* b);
    zorvEntities::Loop* newFace(long id, void* geom, zorvEntities::HalfEdge* half);
    void closeTriangle(zorvEntities::HalfEdge* next, zorvEntities::HalfEdge* prev);
    static void skipOnRim(zorvEntities::HalfEdge* rim);
    static void linkTriangle(zorvEntities::Loop* face, zorvEntities::HalfEdge* a, zorvEntities::HalfEdge* b,
                             zorvEntities::HalfEdge* c);
    void freeHalfEdges();

    zorvEntities::Loop* outerLoop;
    VertexMap hashVertices;
    EdgeMap hashEdges;
    FaceMap hashFaces;
};

#endif
