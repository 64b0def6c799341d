#ifndef ZORV_MESH_ZORVSURFACEPEELER_H
#define ZORV_MESH_ZORVSURFACEPEELER_H

#include <vector>

class zorvHalfMesh;

// Peels a surface into layers parallel to it, one crop step apart, each
// moved further into the volume along the surface's normals. A layer is
// kept as flat arrays: the three corners of every face (nine floats per
// face, faces in id order) and the rim once around (three floats a point).
class zorvSurfacePeeler {
public:
    struct Step {
        float offsetMm;  // one crop step
        float depthMm;   // depth to peel to
        float largestMm; // the volume's largest extent: 2 model units
    };

    // Fills layers 0, 1, ... of the two arrays (up to `capacity`) and
    // returns the number filled. The surface itself ends at the last layer.
    static int peel(zorvHalfMesh* surface, const Step& step, std::vector<float>* faces, std::vector<float>* rims,
                    int capacity);
    // The layer count that peel gives for these settings.
    static int layerCount(const Step& step, int capacity);
};

#endif
