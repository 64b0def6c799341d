#ifndef ZORV_ZORVEMPTYSPACEMAP_H
#define ZORV_ZORVEMPTYSPACEMAP_H

#include <vector>

// Which bricks of 8 x 8 x 8 voxels a ray may cross without changing the
// image, so that the ray caster can jump over them. A brick keeps the range
// of the values that a trilinear sample inside it can take (its voxels, one
// voxel around them, and the transparent texture border at the volume's
// faces); from that range and the transfer function follow two flags:
// - ReachesThreshold: some sample may be at or above the noise threshold, so
//   the samples before the first such one cannot all be passed over;
// - Visible: some sample may have a transfer-function entry other than
//   (0, 0, 0, 0), so a composited sample may add something.
class zorvEmptySpaceMap {
public:
    static constexpr int kBrick = 8;
    enum Flag : unsigned char { ReachesThreshold = 1, Visible = 2 };

    // Voxels of a volume texture, x fastest, each read as value / 65535.
    void setVolume(const unsigned short* voxels, int nx, int ny, int nz);
    bool hasVolume() const { return !m_low.empty(); }
    int bricks(int axis) const { return m_bricks[axis]; }

    // One flag byte per brick, x fastest, for a table of `entries` RGBA
    // bytes sampled with linear filtering.
    std::vector<unsigned char> flags(const unsigned char* rgba, int entries, float threshold) const;

private:
    int m_bricks[3] = {0, 0, 0};
    std::vector<unsigned short> m_low;
    std::vector<unsigned short> m_high;
};

#endif
