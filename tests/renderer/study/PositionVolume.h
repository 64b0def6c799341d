#ifndef ZORV_TEST_POSITIONVOLUME_H
#define ZORV_TEST_POSITIONVOLUME_H

#include <GL/glew.h>

#include "zorvAcquisition.h"

#include <array>
#include <memory>

namespace zorvtest {

// A small volume whose every voxel shows its own position: voxel (x, y, z)
// gets a transfer-function entry of its own, coloured
// (base + 20 x, base + 20 y, base + 20 z), so a picture of a slice tells
// which voxel each pixel shows and an axis swap, a flip or an off-by-one
// slice cannot hide. Colours stay at or below 200 on every channel (up to
// eight voxels per axis), below the overlay's pure text colours.
class PositionVolume {
public:
    PositionVolume(std::array<int, 3> dimensions, std::array<double, 3> spacing, int colourBase = 40);

    zorvAcquisition* acquisition() { return m_acquisition.get(); }
    int dimension(int axis) const { return m_dimensions[axis]; }
    double spacing(int axis) const { return m_spacing[axis]; }

    // The scale factors: each physical extent over the largest one.
    std::array<float, 3> scaleFactors() const;

    // Records the volume and its transfer function with the shared texture
    // manager, uploads both and switches them to nearest sampling, so every
    // pixel shows exactly one voxel.
    void upload();

    std::array<unsigned char, 3> colour(int x, int y, int z) const;
    // The voxel a pixel colour stands for; false for any other colour.
    bool decode(const unsigned char* rgba, std::array<int, 3>& voxel) const;

private:
    std::unique_ptr<zorvAcquisition> m_acquisition;
    std::array<int, 3> m_dimensions;
    std::array<double, 3> m_spacing;
    int m_colourBase;
    std::unique_ptr<unsigned char[]> m_table;
};

} // namespace zorvtest

#endif
