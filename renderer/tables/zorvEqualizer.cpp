/*
 * Equalises through a cumulative histogram. The voxels are counted per level, the counts are
 * summed, and each table entry is the share of voxels at or below its value, measured from the
 * lowest value present and scaled to the top level. Without voxels all counts are 0 and so is the
 * whole table.
 */
#include "zorvEqualizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Voxels are at most 16 bits wide, so no histogram needs more levels.
constexpr int kMaxBits = 16;

std::size_t levelCount(int bits)
{
    // There is at least one level, as a depth of 0 gives 2^0 = 1; levels - 1 and cdf.back() rely
    // on that.
    const int clamped = std::min(std::max(bits, 0), kMaxBits);
    return static_cast<std::size_t>(std::pow(2.0, clamped));
}

std::size_t voxelCount(int width, int height, int depth)
{
    if (width <= 0 || height <= 0 || depth <= 0) {
        return 0;
    }
    // Each factor is widened first, so that the product is not formed in int.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(depth);
}

template <typename Voxel>
std::vector<std::uint32_t> histogram(const Voxel* voxels, std::size_t count, std::size_t levels)
{
    std::vector<std::uint32_t> counts(levels, 0);
    const std::size_t top = levels - 1;
    for (std::size_t i = 0; i < count; ++i) {
        ++counts[std::min<std::size_t>(voxels[i], top)];
    }
    return counts;
}

// Sums in place in its own copy, which the caller's temporary histogram is moved into.
std::vector<std::uint32_t> cumulative(std::vector<std::uint32_t> counts)
{
    for (std::size_t k = 1; k < counts.size(); ++k) {
        counts[k] += counts[k - 1];
    }
    return counts;
}

} // namespace

unsigned int zorvEqualizer::EqualizeHistogram(int width, int height, int depth, const unsigned short* voxels, int bits,
                                              int max, unsigned short** table)
{
    const std::size_t levels = levelCount(bits);
    const std::size_t count = voxels ? voxelCount(width, height, depth) : 0;
    const std::vector<std::uint32_t> cdf =
        cumulative(bits <= 8 ? histogram(reinterpret_cast<const unsigned char*>(voxels), count, levels)
                             : histogram(voxels, count, levels));

    const auto firstNonZero = std::find_if(cdf.begin(), cdf.end(), [](std::uint32_t c) { return c != 0; });
    // The count of the lowest value present; subtracting it below sends that value to 0.
    const std::uint32_t cmin = firstNonZero == cdf.end() ? 0 : *firstNonZero;
    const std::uint32_t total = cdf.back();
    const double top = static_cast<double>(levels - 1);

    // A negative largest value leaves no voxel value from 0 up: one entry.
    const unsigned int entries = max < 0 ? 1u : static_cast<unsigned int>(max) + 1u;
    unsigned short* const result = new unsigned short[entries]();
    for (unsigned int k = 0; k < entries; ++k) {
        // Values past the histogram's levels have the top level's count.
        const std::uint32_t c = cdf[std::min<std::size_t>(k, levels - 1)];
        // Every voxel holding one value makes total equal cmin: entries stay 0.
        if (c == 0 || total == cmin) {
            continue;
        }
        // Two-bit voxels 0, 1, 1, 3, 3 have cumulative counts 1, 3, 3, 5. Value 1 gets (3 - 1) /
        // (5 - 1) x 3 = 1.5, cut to 1, and value 3 gets 3.
        const double fraction = static_cast<double>(c - cmin) / static_cast<double>(total - cmin);
        result[k] = static_cast<unsigned short>(fraction * top);
    }
    *table = result;
    return entries;
}
