#ifndef ZORV_REGISTRATION_MAPPEDVOXELS_H
#define ZORV_REGISTRATION_MAPPEDVOXELS_H

#include "Metric.h"
#include "RigidTransform.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Walks the floating voxels of a block of slices (x fastest) and hands each
// one that the transform puts inside a box of the reference volume, with where
// it lands there, to a sample function: floating value, physical floating
// position, physical reference position and continuous reference voxel
// position (u, v, w), each of u, v and w between 0 and the box's limit.
class MappedVoxels {
public:
    // Largest continuous reference voxel position accepted along x, y, z.
    struct Box {
        double u, v, w;
    };

    template <class Sample>
    static void forEach(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                        std::pair<int, int> slices, const Box& box, Sample&& sample)
    {
        // Every transform class of the engine maps as the rigid one does: an
        // affine map, followed along a row by adding one step per voxel.
        if (const RigidTransform* rigid = dynamic_cast<const RigidTransform*>(&transform))
            walkAffine(reference, floating, rigid->getForwardAffine(), slices, box, sample);
        else
            walkMapped(reference, floating, transform, slices, box, sample);
    }

private:
    static bool inside(const Box& box, double u, double v, double w)
    {
        return u >= 0.0 && u <= box.u && v >= 0.0 && v <= box.v && w >= 0.0 && w <= box.w;
    }

    // Narrows [first, last] to the x where start + x step lies in [0, limit],
    // give or take a voxel: the exact test stays with every voxel.
    static void narrow(double start, double step, double limit, int& first, int& last)
    {
        double low, high;
        if (std::fabs(step) < 1e-12) {
            if (start >= -1.0 && start <= limit + 1.0)
                return;
            low = 1.0;
            high = 0.0;
        } else {
            low = (0.0 - start) / step;
            high = (limit - start) / step;
            if (low > high)
                std::swap(low, high);
        }
        if (!(low <= high)) {
            last = first - 1;
            return;
        }
        low = std::max(std::floor(low) - 1.0, static_cast<double>(first));
        high = std::min(std::ceil(high) + 1.0, static_cast<double>(last));
        if (low > high) {
            last = first - 1;
            return;
        }
        first = static_cast<int>(low);
        last = static_cast<int>(high);
    }

    template <class Sample>
    static void walkAffine(const CImg<int>& reference, const CImg<int>& floating, const double (&m)[3][4],
                           std::pair<int, int> slices, const Box& box, Sample& sample)
    {
        const double sx = floating.voxelSpacing[0];
        const double rs[3] = {reference.voxelSpacing[0], reference.voxelSpacing[1], reference.voxelSpacing[2]};
        // Physical and voxel steps of the reference position per floating
        // voxel along x.
        const double step[3] = {m[0][0] * sx, m[1][0] * sx, m[2][0] * sx};
        const double voxelStep[3] = {step[0] / rs[0], step[1] / rs[1], step[2] / rs[2]};
        const double limits[3] = {box.u, box.v, box.w};
        const int width = floating.width();
        forEachRow(floating, slices, [&](double py, double pz, const int* voxel) {
            double start[3], voxelStart[3];
            int x0 = 0, x1 = width - 1;
            for (int i = 0; i < 3; ++i) {
                start[i] = m[i][1] * py + m[i][2] * pz + m[i][3];
                voxelStart[i] = start[i] / rs[i];
                narrow(voxelStart[i], voxelStep[i], limits[i], x0, x1);
            }
            // Each position is monotonic in x, so the voxels inside form one
            // run: its ends are found by the exact test, its inner voxels
            // need none.
            const auto at = [&](int x, int i) { return voxelStart[i] + x * voxelStep[i]; };
            const auto insideAt = [&](int x) { return inside(box, at(x, 0), at(x, 1), at(x, 2)); };
            while (x0 <= x1 && !insideAt(x0))
                ++x0;
            while (x1 > x0 && !insideAt(x1))
                --x1;
            for (int x = x0; x <= x1; ++x)
                sample(voxel[x], x * sx, py, pz, start[0] + x * step[0], start[1] + x * step[1], start[2] + x * step[2],
                       at(x, 0), at(x, 1), at(x, 2));
        });
    }

    template <class Sample>
    static void walkMapped(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                           std::pair<int, int> slices, const Box& box, Sample& sample)
    {
        const double sx = floating.voxelSpacing[0];
        const double rsx = reference.voxelSpacing[0], rsy = reference.voxelSpacing[1], rsz = reference.voxelSpacing[2];
        const int width = floating.width();
        forEachRow(floating, slices, [&](double py, double pz, const int* voxel) {
            for (int x = 0; x < width; ++x) {
                const double px = x * sx;
                double X, Y, Z;
                transform.forwardMapper(px, py, pz, X, Y, Z);
                const double u = X / rsx, v = Y / rsy, w = Z / rsz;
                if (inside(box, u, v, w))
                    sample(voxel[x], px, py, pz, X, Y, Z, u, v, w);
            }
        });
    }

    // Calls row(physical y, physical z, first voxel) for every row of the
    // floating slices of the range.
    template <class Row>
    static void forEachRow(const CImg<int>& floating, std::pair<int, int> slices, Row row)
    {
        const double sy = floating.voxelSpacing[1], sz = floating.voxelSpacing[2];
        const int first = std::max(slices.first, 0);
        const int last = std::min(slices.second, floating.depth() - 1);
        for (int z = first; z <= last; ++z)
            for (int y = 0; y < floating.height(); ++y)
                row(y * sy, z * sz, floating.data(0, y, z));
    }
};

#endif
