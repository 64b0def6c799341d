#ifndef ZORV_REGISTRATION_MAPPEDVOXELS_H
#define ZORV_REGISTRATION_MAPPEDVOXELS_H

#include "Metric.h"
#include "RigidTransform.h"

#include <algorithm>
#include <utility>

// Walks the floating voxels of a block of slices (x fastest) and hands each
// one, with where the transform puts it in the reference volume, to a sample
// function: floating value, physical floating position, physical reference
// position and continuous reference voxel position.
class MappedVoxels {
public:
    template <class Sample>
    static void forEach(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                        std::pair<int, int> slices, Sample&& sample)
    {
        // Every transform class of the engine maps as the rigid one does;
        // calling it directly lets the mapping inline into the loop.
        if (const RigidTransform* rigid = dynamic_cast<const RigidTransform*>(&transform)) {
            walk(reference, floating, slices, sample,
                 [rigid](double x, double y, double z, double& X, double& Y, double& Z) {
                     rigid->RigidTransform::forwardMapper(x, y, z, X, Y, Z);
                 });
        } else {
            walk(reference, floating, slices, sample,
                 [&transform](double x, double y, double z, double& X, double& Y, double& Z) {
                     transform.forwardMapper(x, y, z, X, Y, Z);
                 });
        }
    }

private:
    template <class Sample, class Mapper>
    static void walk(const CImg<int>& reference, const CImg<int>& floating, std::pair<int, int> slices,
                     Sample& sample, Mapper map)
    {
        const double sx = floating.voxelSpacing[0], sy = floating.voxelSpacing[1], sz = floating.voxelSpacing[2];
        const double rsx = reference.voxelSpacing[0], rsy = reference.voxelSpacing[1],
                     rsz = reference.voxelSpacing[2];
        const int first = std::max(slices.first, 0);
        const int last = std::min(slices.second, floating.depth() - 1);
        const int width = floating.width(), height = floating.height();
        for (int z = first; z <= last; ++z) {
            const double pz = z * sz;
            for (int y = 0; y < height; ++y) {
                const double py = y * sy;
                const int* voxel = floating.data(0, y, z);
                for (int x = 0; x < width; ++x) {
                    const double px = x * sx;
                    double X, Y, Z;
                    map(px, py, pz, X, Y, Z);
                    sample(voxel[x], px, py, pz, X, Y, Z, X / rsx, Y / rsy, Z / rsz);
                }
            }
        }
    }
};

#endif
