#ifndef ZORV_MESH_DECIMATE_H
#define ZORV_MESH_DECIMATE_H

#include "zorvAbstractMesh.h"
#include "zorvEntities.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// Surface simplification by quadric error metrics: the cheapest edges are
// collapsed one after the other, the kept vertex moving to the position that
// minimises the squared distances to the planes its quadric has gathered.
// Also the triangle-quality tests the boundary smoothing relies on.
//
// During simplifyMesh every vertex's `general` pointer holds its quadric, 16
// floats of a symmetric 4 x 4 matrix row by row. The quadrics belong to this
// object and are released, and the pointers cleared, when simplifyMesh ends.
class Decimate {
public:
    // (vertex kept, vertex removed, cost): collapsing the half-edge from the
    // first to the second.
    typedef std::pair<std::pair<long, long>, float> HeapEntry;

    Decimate();
    virtual ~Decimate();

    Decimate(const Decimate&) = delete;
    Decimate& operator=(const Decimate&) = delete;

    void addMesh(zorvAbstractMesh* mesh);

    // Triangle quality q = 4 sqrt(3) area / (sum of squared sides): 1 for an
    // equilateral triangle, 0 for a flat one. Degenerate below 0.45.
    bool isTurnedDegenerate(zorvEntities::Point3D p1, zorvEntities::Point3D p2, zorvEntities::Point3D p3) const;
    float computeArea(const zorvEntities::Point3D* p1, const zorvEntities::Point3D* p2,
                      const zorvEntities::Point3D* p3) const;

    // Collapses edges cheaper than threshold until the face count has come
    // down to percent of what it was; false without a mesh.
    bool simplifyMesh(float threshold, float percent);

    void initializeMatrix(const std::vector<long>& vertices, const std::vector<long>& faces);
    void initializeHeap(const std::vector<long>& vertices, float threshold);
    void updateHeap(long kept, long removed, const std::set<long>& aroundKept, const std::set<long>& aroundRemoved,
                    float threshold);
    void saveAdjVertex(zorvEntities::HalfEdge* h, std::set<long>* aroundKept, std::set<long>* aroundRemoved) const;
    void updateMatrix(zorvEntities::HalfEdge* h);
    double computeCost(long a, long b) const;
    void computeNewPosition(const zorvEntities::Vertex* a, const zorvEntities::Vertex* b, const float* Q,
                            zorvEntities::Point3D* out) const;
    void computePlane(long a, long b, long c, float* plane) const;
    float computeArea(long a, long b, long c) const;
    zorvEntities::HalfEdge* findHalfEdge(long a, long b) const;

    // 4 x 4 matrices stored row by row. computeInverseMatrix is false for a
    // determinant below 1e-9 in magnitude.
    float computeCofactor(const float* M, int row, int col) const;
    float computeDeterminant(const float* M) const;
    bool computeInverseMatrix(const float* M, float* inverse) const;

    // The min-heap on the cost. An entry whose edge changed since it was
    // entered stays in the array but counts as invalid: it is printed and
    // extracted as (-1, -1, largest float).
    void minHeapify(unsigned i);
    void buildMinHeap();
    void buildPriorityQueue();
    HeapEntry extractMinHeap();
    void printHeap(std::ostream& out) const;

    // Penalties of a collapse: boundary edges cost six times more, collapses
    // that leave a neighbour face degenerate or turned over become the most
    // expensive.
    void applyPenalties(double& cost, zorvEntities::HalfEdge* h) const;
    bool isTurnedDegenerate(zorvEntities::HalfEdge* h) const;
    bool isOkOrientation(zorvEntities::HalfEdge* h) const;
    float computeSignedFaceArea(const zorvEntities::Point3D* p1, const zorvEntities::Point3D* p2,
                                const zorvEntities::Point3D* p3) const;

    // The quality test of a face of the mesh: below 0.4, or below threshold.
    bool isTurnedDegenerate(long face) const;
    bool isTurnedDegenerate(long face, float threshold) const;

private:
    typedef std::array<float, 16> Quadric;
    typedef std::pair<long, long> Key;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<long>()(key.first) * 31u + std::hash<long>()(key.second);
        }
    };

    float* quadricOf(long id) const;
    double costOf(const zorvEntities::Vertex* a, const zorvEntities::Vertex* b) const;
    bool turnsAFaceOver(zorvEntities::HalfEdge* h, bool* degenerate) const;
    bool isFaceQualityBelow(long face, float threshold) const;
    void releaseQuadrics();
    void clearHeap();
    bool isValid(std::size_t i) const;
    void append(long a, long b, float cost);
    void insert(long a, long b, float cost);
    void invalidate(long a, long b);
    void siftUp(std::size_t i);
    void swapEntries(std::size_t i, std::size_t j);
    bool cheaperCost(zorvEntities::HalfEdge* h, float threshold, float* cost) const;
    void recost(long a, long b, float threshold);

    zorvAbstractMesh* m_targetMesh;
    std::vector<HeapEntry> m_heap;
    // Beside every entry the serial number it was entered with; an entry is
    // valid while its edge maps to that number. Updating an edge enters a
    // new entry instead of rebuilding the whole heap after every collapse.
    std::vector<unsigned long> m_serials;
    std::unordered_map<Key, unsigned long, KeyHash> m_validSerials;
    unsigned long m_nextSerial;
    std::deque<Quadric> m_quadrics;    // stable addresses: vertices point at them
    std::vector<long> m_quadricOwners; // sorted ids of the vertices given one
};

#endif
