/*
 * Works in two stages, so that a new transfer function or threshold needs no second pass over the
 * voxels. setVolume reduces each brick to the lowest and highest value a filtered sample in it can
 * take; flags then turns these ranges into one byte a brick. Both stages lean towards marking too
 * much, since a brick wrongly left clear would lose part of the image. Before setVolume has run,
 * flags returns an empty vector.
 */
#include "zorvEmptySpaceMap.h"

#include <algorithm>
#include <cmath>

namespace {

// The voxels a sample inside [first, first + kBrick) can read: linear
// filtering reaches one voxel further on each side.
struct Span {
    int from;
    int to; // inclusive
    bool touchesBorder;
};

// Brick 1 reads voxels 7 to 16; along an axis of 16 voxels this is cut to 7 to 15 and counts as
// touching the border.
Span span(int brick, int count)
{
    const int from = brick * zorvEmptySpaceMap::kBrick - 1;
    const int to = (brick + 1) * zorvEmptySpaceMap::kBrick;
    return {std::max(from, 0), std::min(to, count - 1), from < 0 || to > count - 1};
}

// First and last table entry that linear filtering may read for densities
// in [low, high], with one entry to spare for rounding.
void entryRange(double low, double high, int entries, int* first, int* last)
{
    *first = std::clamp(static_cast<int>(std::floor(low * entries - 0.5)) - 1, 0, entries - 1);
    *last = std::clamp(static_cast<int>(std::floor(high * entries - 0.5)) + 2, 0, entries - 1);
}

} // namespace

void zorvEmptySpaceMap::setVolume(const unsigned short* voxels, int nx, int ny, int nz)
{
    const int n[3] = {nx, ny, nz};
    for (int axis = 0; axis < 3; ++axis) {
        // Rounded up, so that a partly filled last brick counts: 17 voxels give (17 + 7) / 8 = 3
        // bricks.
        m_bricks[axis] = (n[axis] + kBrick - 1) / kBrick;
    }
    const std::size_t count = static_cast<std::size_t>(m_bricks[0]) * m_bricks[1] * m_bricks[2];
    m_low.assign(count, 65535);
    m_high.assign(count, 0);
    std::size_t brick = 0;
    for (int bz = 0; bz < m_bricks[2]; ++bz) {
        const Span sz = span(bz, nz);
        for (int by = 0; by < m_bricks[1]; ++by) {
            const Span sy = span(by, ny);
            for (int bx = 0; bx < m_bricks[0]; ++bx, ++brick) {
                const Span sx = span(bx, nx);
                unsigned short low = 65535;
                unsigned short high = 0;
                for (int z = sz.from; z <= sz.to; ++z) {
                    for (int y = sy.from; y <= sy.to; ++y) {
                        const unsigned short* row = voxels + (static_cast<std::size_t>(z) * ny + y) * nx;
                        // The end of the range is exclusive, hence the + 1 on the inclusive bound.
                        const auto range = std::minmax_element(row + sx.from, row + sx.to + 1);
                        low = std::min(low, *range.first);
                        high = std::max(high, *range.second);
                    }
                }
                // Beyond the faces the texture border is 0.
                if (sx.touchesBorder || sy.touchesBorder || sz.touchesBorder) {
                    low = 0;
                }
                m_low[brick] = low;
                m_high[brick] = high;
            }
        }
    }
}

std::vector<unsigned char> zorvEmptySpaceMap::flags(const unsigned char* rgba, int entries, float threshold) const
{
    // visibleBefore[k]: how many of the first k entries are not all zero.
    std::vector<int> visibleBefore(static_cast<std::size_t>(entries) + 1, 0);
    for (int k = 0; k < entries; ++k) {
        const unsigned char* entry = rgba + 4 * k;
        const bool visible = entry[0] || entry[1] || entry[2] || entry[3];
        visibleBefore[k + 1] = visibleBefore[k] + (visible ? 1 : 0);
    }
    std::vector<unsigned char> result(m_low.size(), 0);
    for (std::size_t brick = 0; brick < m_low.size(); ++brick) {
        const double low = m_low[brick] / 65535.0;
        const double high = m_high[brick] / 65535.0;
        int first = 0;
        int last = 0;
        entryRange(low, high, entries, &first, &last);
        unsigned char flag = 0;
        // The margin keeps a brick whose highest value equals the threshold but for float
        // rounding.
        if (high >= threshold - 1e-6) {
            flag |= ReachesThreshold;
        }
        // The difference of two running counts tells whether entries first to last hold a visible
        // one, without scanning them for each brick. For entries clear, visible, visible the
        // counts are 0, 0, 1, 2; entries 1 to 2 give 2 - 0 = 2.
        if (visibleBefore[last + 1] - visibleBefore[first] > 0) {
            flag |= Visible;
        }
        result[brick] = flag;
    }
    return result;
}
