#ifndef ZORV_TESTS_REGISTRATION_MOVEDHEAD_H
#define ZORV_TESTS_REGISTRATION_MOVEDHEAD_H

#include "TestVolume.h"

#include <cstdint>

// The ch2 head as fixtures/make_ch2_series.py dumps it (lps.raw: LPS order,
// 1 mm, 16-bit voxels), read from the prepared test data.
TestVolume readCh2Head();
// Every 2 x 2 x 2 block averaged into one voxel of twice the spacing; voxel
// i of the result lies at the middle of source voxels 2i and 2i + 1.
TestVolume halve(const TestVolume& head);

// The head as another acquisition sees it: moved by a known rigid motion
// about the middle of the reference grid, resampled on a grid of its own
// (centred on the same middle), remapped through a non-monotonic intensity
// curve to mimic another contrast, with noise inside the head and the
// background left at 0.
struct MovedHeadSpec {
    double degrees[3];     // rotations about x, y and z
    double millimetres[3]; // then this shift
    std::uint16_t dims[3];
    double spacing[3];
    double noise; // standard deviation, in voxel values
};

class MovedHead {
public:
    // source holds the voxels that are sampled; reference is the grid the
    // registration uses (source itself, or a reduced copy: then
    // sourceScale 2 and sourceOffset 0.5 place its voxels in the source).
    MovedHead(const TestVolume& source, const TestVolume& reference, double sourceScale, double sourceOffset,
              const MovedHeadSpec& spec);

    const TestVolume& floating() const { return m_floating; }
    // Floating voxel index to reference voxel index.
    const Matrix4& truth() const { return m_truth; }

private:
    Matrix4 m_truth;
    TestVolume m_floating;
};

#endif
