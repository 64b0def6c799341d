/*
 * Builds a new volume on the reference's grid out of the floating volume's samples. resample
 * checks the voxel format, copies the geometry from one volume and the format from the other, and
 * picks the 8 or 16 bit form of fill. fill visits the reference voxels with x fastest and z
 * slowest, takes each centre through the matrix and lets Voxels interpolate there. It writes its
 * results in the same order that Voxels::at assumes for reading.
 */
#include "zorvRegisteredVolume.h"

#include "zorvAcquisition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// The floating voxels as read by the texture: zero outside the volume.
template <typename Sample>
class Voxels {
public:
    // Keeps a bare pointer into the acquisition's buffer, so the volume has to outlive this
    // object.
    explicit Voxels(const zorvAcquisition& volume)
        : m_data(reinterpret_cast<const Sample*>(volume.getImageBuffer()))
        , m_size{volume.getDimensions(0), volume.getDimensions(1), volume.getDimensions(2)}
    {
    }

    double at(long x, long y, long z) const
    {
        // The indices are signed because the lower neighbour of a border sample can be -1; the
        // test must come before the read below.
        if (x < 0 || y < 0 || z < 0 || x >= m_size[0] || y >= m_size[1] || z >= m_size[2]) {
            return 0.0;
        }
        // x runs fastest: in a 4 x 3 x n volume, voxel (1, 2, 1) is sample (1 * 3 + 2) * 4 + 1 =
        // 21.
        return m_data[(z * m_size[1] + y) * m_size[0] + x];
    }

    // Trilinear at a continuous index whose voxel centres lie at i + 0.5.
    double sample(const double position[3]) const
    {
        long base[3];
        double weight[3];
        for (int axis = 0; axis < 3; ++axis) {
            const double shifted = position[axis] - 0.5;
            // floor rather than a cast keeps the weight in 0..1 below zero. Position 0.2 shifts to
            // -0.3, giving base -1 and weight 0.7: 30% of the zero outside and 70% of voxel 0.
            const double lower = std::floor(shifted);
            base[axis] = static_cast<long>(lower);
            weight[axis] = shifted - lower;
        }
        double value = 0.0;
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the corner number choose the upper neighbour per axis: corner 5 is dx 1,
            // dy 0, dz 1.
            const int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
            const double w =
                (dx ? weight[0] : 1 - weight[0]) * (dy ? weight[1] : 1 - weight[1]) * (dz ? weight[2] : 1 - weight[2]);
            // Exactly on a voxel centre all three weights are 0, so only corner 0 is read.
            if (w > 0.0) {
                value += w * at(base[0] + dx, base[1] + dy, base[2] + dz);
            }
        }
        return value;
    }

private:
    const Sample* m_data;
    long m_size[3];
};

template <typename Sample>
void fill(Sample* out, const zorvAcquisition& reference, const zorvAcquisition& floating, const double inverse[4][4])
{
    const Voxels<Sample> voxels(floating);
    const unsigned nx = reference.getDimensions(0), ny = reference.getDimensions(1), nz = reference.getDimensions(2);
    for (unsigned z = 0; z < nz; ++z) {
        for (unsigned y = 0; y < ny; ++y) {
            for (unsigned x = 0; x < nx; ++x) {
                const double p[3] = {x + 0.5, y + 0.5, z + 0.5};
                double q[3];
                for (int r = 0; r < 3; ++r) {
                    // Affine use of the matrix: its bottom row is not read and there is no
                    // division by w.
                    q[r] = inverse[r][0] * p[0] + inverse[r][1] * p[1] + inverse[r][2] * p[2] + inverse[r][3];
                }
                *out++ = static_cast<Sample>(std::lround(voxels.sample(q)));
            }
        }
    }
}

} // namespace

std::unique_ptr<zorvAcquisition> zorvRegisteredVolume::resample(const zorvAcquisition& reference,
                                                                const zorvAcquisition& floating,
                                                                const double inverse[4][4])
{
    const unsigned bits = floating.getBitsAllocated();
    // This check comes before the buffer is reinterpreted; the branch on 8 bits below relies on 16
    // being the only other case.
    if (floating.getSamplesPerPixel() != 1 || (bits != 8 && bits != 16) || !floating.getImageBuffer()) {
        throw std::invalid_argument("the floating volume is not one sample of 8 or 16 bits");
    }
    auto volume = std::make_unique<zorvAcquisition>();
    for (unsigned short axis = 0; axis < 3; ++axis) {
        volume->setDimensions(axis, reference.getDimensions(axis));
        volume->setPixelSpacing(axis, reference.getPixelSpacing(axis));
        volume->setOrigin(axis, reference.getOrigin(axis));
        for (unsigned short col = 0; col < 3; ++col) {
            volume->setDirCos(axis, col, reference.getDirCos(axis, col));
        }
    }
    volume->setSamplesPerPixel(1);
    volume->setBitsAllocated(floating.getBitsAllocated());
    volume->setBitsStored(floating.getBitsStored());
    volume->setHighBit(floating.getHighBit());
    volume->setRescaleSlope(floating.getRescaleSlope());
    volume->setRescaleIntercept(floating.getRescaleIntercept());
    volume->setSeriesDescription(floating.getSeriesDescription());
    // Widening the first factor makes the whole product a std::size_t.
    const std::size_t count =
        std::size_t(reference.getDimensions(0)) * reference.getDimensions(1) * reference.getDimensions(2);
    const std::size_t length = count * (bits / 8);
    auto buffer = std::make_unique<char[]>(length);
    if (bits == 8) {
        fill(reinterpret_cast<unsigned char*>(buffer.get()), reference, floating, inverse);
    } else {
        fill(reinterpret_cast<std::uint16_t*>(buffer.get()), reference, floating, inverse);
    }
    // release() ends this function's ownership; from here the buffer is reached through the
    // volume.
    volume->setImageBuffer(buffer.release());
    volume->setImageBufferLength(static_cast<std::uint32_t>(length));
    // The range is carried over, not measured again, so zeros brought in from outside the floating
    // volume do not change it.
    volume->setUmin(floating.getUmin());
    volume->setUmax(floating.getUmax());
    return volume;
}
