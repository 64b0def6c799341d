#ifndef ZORV_MESH_ZORVSURFACETOOLS_H
#define ZORV_MESH_ZORVSURFACETOOLS_H

#include "zorvEntities.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

class zorvHalfMesh;

// Export of a surface as Wavefront OBJ text and small operations for
// cleaning, probing and matching surfaces.
class zorvSurfaceTools {
public:
    // What probing needs of a volume: dimensions, the extent of each axis
    // over the largest (model space is cube coordinates times these), and
    // the voxels, x fastest, of 8 or 16 bits.
    struct Volume {
        std::array<unsigned short, 3> dimensions;
        std::array<float, 3> scale;
        const unsigned char* voxels;
        int bitsAllocated;
    };

    // False, with a line on the error stream, when the file cannot be written.
    static bool saveOBJ(const zorvHalfMesh* mesh, const std::string& path);
    static void writeOBJ(const zorvHalfMesh* mesh, std::ostream& out);

    // Collapses faces whose signed area is nearly zero.
    static void posProcessingMesh(zorvHalfMesh* mesh);
    // Prints the voxels under the surface at growing depths while most of
    // them are non-zero. Offsets are in model units.
    static void meninge(const zorvHalfMesh* mesh, const Volume& volume, float displaceOffset, float maxDimPhysical,
                        std::ostream& out);
    // A cube coordinate per axis (changed in place to a texture coordinate)
    // to a voxel index, kept inside the volume.
    static void getIntensity(unsigned short dx, unsigned short dy, unsigned short dz, float* position, int* index,
                             float fx, float fy, float fz);
    static int voxelAt(const Volume& volume, const int* index);

    // The half-edge of the list whose origin (in a) lies nearest the vertex
    // (in b), not farther than maxDistance; null when none does.
    static zorvEntities::HalfEdge* findMinDistance(const zorvHalfMesh* a, const zorvHalfMesh* b,
                                                   std::vector<zorvEntities::HalfEdge*> list, long vertex,
                                                   float maxDistance);
    static zorvEntities::HalfEdge* findMinDistance(const zorvHalfMesh* mesh, std::vector<zorvEntities::HalfEdge*> list,
                                                   long vertex, float maxDistance);
    // The first element of lb, from its end (R) or its start (L), that has a
    // near half-edge in la; its place goes to `position`.
    static zorvEntities::HalfEdge* findExtremeR(const zorvHalfMesh* a, const zorvHalfMesh* b,
                                                const std::vector<zorvEntities::HalfEdge*>& la,
                                                const std::vector<zorvEntities::HalfEdge*>& lb, int* position,
                                                float maxDistance);
    static zorvEntities::HalfEdge* findExtremeL(const zorvHalfMesh* a, const zorvHalfMesh* b,
                                                const std::vector<zorvEntities::HalfEdge*>& la,
                                                const std::vector<zorvEntities::HalfEdge*>& lb, int* position,
                                                float maxDistance);
    // 0 when moving the vertex after e onto e's origin would flip a face
    // around it, else 1.
    static int changeOrientation(const zorvEntities::HalfEdge* e);
    static float distanceVertice2Vertice(const zorvHalfMesh* mesh, long a, long b);
    // Joins b's origin into e's origin and splices the two rims there.
    static void linkVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b);
};

#endif
