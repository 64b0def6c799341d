// The brick flags must never call a brick empty where a sample of the ray
// caster could see something: checked against trilinear samples computed
// here the way the texture unit takes them, border included.
#include "zorvEmptySpaceMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Volume {
    int nx, ny, nz;
    std::vector<unsigned short> voxels;

    // Outside the volume the texture border gives 0.
    double voxel(int x, int y, int z) const
    {
        if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz) {
            return 0.0;
        }
        return voxels[(static_cast<std::size_t>(z) * ny + y) * nx + x] / 65535.0;
    }

    double sample(double s, double t, double r) const
    {
        const double u = s * nx - 0.5;
        const double v = t * ny - 0.5;
        const double w = r * nz - 0.5;
        const int x = static_cast<int>(std::floor(u));
        const int y = static_cast<int>(std::floor(v));
        const int z = static_cast<int>(std::floor(w));
        const double fx = u - x;
        const double fy = v - y;
        const double fz = w - z;
        double value = 0.0;
        for (int k = 0; k < 8; ++k) {
            const int dx = k & 1;
            const int dy = (k >> 1) & 1;
            const int dz = (k >> 2) & 1;
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
            value += weight * voxel(x + dx, y + dy, z + dz);
        }
        return value;
    }
};

// Sparse bright voxels in a dark volume whose size is not a multiple of the
// brick size.
Volume sparseVolume()
{
    Volume volume{21, 13, 17, {}};
    volume.voxels.assign(static_cast<std::size_t>(21) * 13 * 17, 0);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> where(0, volume.voxels.size() - 1);
    for (int k = 0; k < 12; ++k) {
        volume.voxels[where(random)] = 60000;
    }
    for (std::size_t k = 0; k < volume.voxels.size(); k += 5) {
        volume.voxels[k] = std::max<unsigned short>(volume.voxels[k], 2000);
    }
    return volume;
}

// Opaque above `from` (a density), transparent below.
std::vector<unsigned char> stepTable(int entries, double from)
{
    std::vector<unsigned char> table(static_cast<std::size_t>(entries) * 4, 0);
    for (int k = static_cast<int>(from * entries); k < entries; ++k) {
        std::fill_n(table.begin() + 4 * k, 4, 255);
    }
    return table;
}

TEST(zorvEmptySpaceMap, NoBrickHidesASampleThatCounts)
{
    const Volume volume = sparseVolume();
    zorvEmptySpaceMap map;
    map.setVolume(volume.voxels.data(), volume.nx, volume.ny, volume.nz);
    EXPECT_EQ(map.bricks(0), 3);
    EXPECT_EQ(map.bricks(1), 2);
    EXPECT_EQ(map.bricks(2), 3);
    const int entries = 256;
    const double visibleFrom = 0.1;
    const float threshold = 0.1f;
    const std::vector<unsigned char> table = stepTable(entries, visibleFrom);
    const std::vector<unsigned char> flags = map.flags(table.data(), entries, threshold);

    std::mt19937 random(11);
    // Also a little outside the volume, where a clip box may reach.
    std::uniform_real_distribution<double> coordinate(-0.05, 1.05);
    int visibleSamples = 0;
    for (int n = 0; n < 200000; ++n) {
        const double p[3] = {coordinate(random), coordinate(random), coordinate(random)};
        int brick[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int count[3] = {volume.nx, volume.ny, volume.nz};
            brick[axis] = std::clamp(static_cast<int>(p[axis] * count[axis] / zorvEmptySpaceMap::kBrick), 0,
                                     map.bricks(axis) - 1);
        }
        const unsigned char flag =
            flags[(static_cast<std::size_t>(brick[2]) * map.bricks(1) + brick[1]) * map.bricks(0) + brick[0]];
        const double value = volume.sample(p[0], p[1], p[2]);
        // The table entries linear filtering reads at this value.
        const int lower = std::clamp(static_cast<int>(std::floor(value * entries - 0.5)), 0, entries - 1);
        const int upper = std::min(lower + 1, entries - 1);
        const bool visible = table[4 * lower + 3] || table[4 * upper + 3];
        if (visible) {
            ++visibleSamples;
            ASSERT_TRUE(flag & zorvEmptySpaceMap::Visible) << p[0] << " " << p[1] << " " << p[2];
        }
        if (value >= threshold) {
            ASSERT_TRUE(flag & zorvEmptySpaceMap::ReachesThreshold) << p[0] << " " << p[1] << " " << p[2];
        }
    }
    EXPECT_GT(visibleSamples, 0);
    // The map is of use: some bricks are neither.
    EXPECT_NE(std::count(flags.begin(), flags.end(), 0), 0);
}

TEST(zorvEmptySpaceMap, TableAndThresholdDecideTheFlags)
{
    const Volume volume = sparseVolume();
    zorvEmptySpaceMap map;
    map.setVolume(volume.voxels.data(), volume.nx, volume.ny, volume.nz);
    const std::size_t bricks = static_cast<std::size_t>(map.bricks(0)) * map.bricks(1) * map.bricks(2);

    // A table visible at 0 makes every brick visible: the border is 0.
    std::vector<unsigned char> table(16 * 4, 0);
    table[3] = 1;
    auto flags = map.flags(table.data(), 16, 0.0f);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), zorvEmptySpaceMap::Visible | zorvEmptySpaceMap::ReachesThreshold),
              static_cast<long>(bricks));
    // An empty table and a threshold above every voxel: nothing to see.
    std::fill(table.begin(), table.end(), 0);
    flags = map.flags(table.data(), 16, 0.99f);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 0), static_cast<long>(bricks));
}

} // namespace
