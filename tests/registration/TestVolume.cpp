/*
 * Builds synthetic volumes whose correct registration is known in advance, and measures how far an
 * estimated matrix strays from it. An analytic scene, defined in millimetres about the centre of a
 * grid, is evaluated at the physical position of every voxel, so grids of different size or
 * spacing hold the same object. The exact voxel-to-voxel matrix comes from that same position
 * formula, patientOffset; a change there moves the sampled object and the truth together. Errors
 * are averaged over the non-zero floating voxels, and format() turns a volume into the record that
 * the registration takes.
 */
#include "TestVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TestVolume::TestVolume(int width, int height, int depth, double sx, double sy, double sz, int bitsAllocated)
    : dims{std::uint16_t(width), std::uint16_t(height), std::uint16_t(depth)}
    , spacing{sx, sy, sz}
    , dirCos{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}
    , bits(bitsAllocated)
    , values(std::size_t(width) * height * depth, 0)
{
}

// Each call refills the member bytes, so a record from an earlier call shares its voxel buffer
// with the newest one. The working buffer is a separate new[] array per call, which this class
// does not delete.
ImgFormat TestVolume::format()
{
    const std::size_t bytesPerVoxel = bits == 8 ? 1 : 2;
    bytes.assign(values.size() * bytesPerVoxel, 0);
    // Narrowing keeps the low byte, so 300 would become 44. An 8-bit volume must therefore hold
    // values up to 255 for umin and umax, which are taken from the 16-bit values, to agree with
    // the buffer.
    if (bits == 8)
        std::transform(values.begin(), values.end(), bytes.begin(),
                       [](std::uint16_t value) { return static_cast<unsigned char>(value); });
    else
        std::memcpy(bytes.data(), values.data(), bytes.size());

    ImgFormat record{};
    std::copy(dims, dims + 3, record.dimensions);
    std::copy(spacing, spacing + 3, record.pixelSpacing);
    for (int row = 0; row < 3; ++row)
        std::copy(dirCos[row], dirCos[row] + 3, record.dirCos[row]);
    record.samplesPerPixel = 1;
    record.bitsAllocated = static_cast<std::uint16_t>(bits);
    record.bitsStored = static_cast<std::uint16_t>(bits);
    record.highBit = static_cast<std::uint16_t>(bits - 1);
    record.rescaleSlope = 1.0f;
    record.imageBufferLength = static_cast<std::uint32_t>(bytes.size());
    record.imageBuffer = bytes.data();
    record.workingBuffer = new unsigned char[bytes.size()];
    std::memcpy(record.workingBuffer, bytes.data(), bytes.size());
    // Needs at least one voxel: on an empty range both iterators are end() and must not be
    // dereferenced.
    const auto range = std::minmax_element(values.begin(), values.end());
    record.umin = *range.first;
    record.umax = *range.second;
    return record;
}

// Treats the point as (x, y, z, 1): column 3 is the shift, and row 3 is not read, so there is no
// perspective division.
std::array<double, 3> apply(const Matrix4& m, double x, double y, double z)
{
    std::array<double, 3> out;
    for (int row = 0; row < 3; ++row)
        out[row] = m[row][0] * x + m[row][1] * y + m[row][2] * z + m[row][3];
    return out;
}

Matrix4 toMatrix4(const double matrix[4][4])
{
    Matrix4 out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row][column] = matrix[row][column];
    return out;
}

std::array<double, 3> apply(const double matrix[4][4], double x, double y, double z)
{
    return apply(toMatrix4(matrix), x, y, z);
}

// Both matrices yield reference voxel indices, so the difference along each axis is scaled by that
// axis's spacing: 2 voxels at 1.5 mm count as 3 mm. Without a non-zero voxel both results are 0.
MatrixError matrixError(const double estimated[4][4], const Matrix4& truth, const TestVolume& floating,
                        const double referenceSpacing[3])
{
    const Matrix4 found = toMatrix4(estimated);
    double sum = 0.0;
    double largest = 0.0;
    std::size_t count = 0;
    for (int z = 0; z < floating.depth(); ++z)
        for (int y = 0; y < floating.height(); ++y)
            for (int x = 0; x < floating.width(); ++x) {
                if (floating.at(x, y, z) == 0)
                    continue;
                const auto a = apply(found, x, y, z);
                const auto b = apply(truth, x, y, z);
                double squared = 0.0;
                for (int axis = 0; axis < 3; ++axis)
                    squared += std::pow((a[axis] - b[axis]) * referenceSpacing[axis], 2);
                const double distance = std::sqrt(squared);
                sum += distance;
                largest = std::max(largest, distance);
                ++count;
            }
    return {count ? sum / count : 0.0, largest};
}

namespace {

// The distance is negative inside, and the ramp is centred on the surface: with edge 2, a distance
// of -1 gives 1, 0 gives 0.5 and 1 gives 0.
double smoothInside(double distance, double edge)
{
    // 1 well inside, 0 well outside, a smooth ramp over edge millimetres.
    const double t = std::clamp(0.5 - distance / edge, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The root is 1 on the surface, below 1 inside and above it outside. Scaling by the smallest
// radius gives -7 at the centre for radii 8, 10 and 7.
double ellipsoid(const double p[3], const double centre[3], const double radii[3])
{
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        sum += std::pow((p[axis] - centre[axis]) / radii[axis], 2);
    // Approximate distance to the surface, in millimetres.
    return (std::sqrt(sum) - 1.0) * std::min({radii[0], radii[1], radii[2]});
}

double phantomValue(const double p[3])
{
    const double edge = 2.0;
    const double a[3] = {2.0, -2.0, 1.0}, ra[3] = {15.0, 17.0, 14.0};
    const double b[3] = {8.0, 6.0, 6.0}, rb[3] = {8.0, 10.0, 7.0};
    const double c[3] = {-8.0, -10.0, -8.0}, rc[3] = {6.0, 6.0, 6.0};
    // A smooth texture over the whole object, so that the grey levels fill
    // a range instead of a few plateaus.
    const double texture =
        1.0 + 0.35 * std::sin(0.31 * p[0] + 0.2) * std::sin(0.23 * p[1] - 0.4) * std::cos(0.27 * p[2] + 0.1);
    // The shapes add up where they overlap. The texture factor stays between 0.65 and 1.35, so
    // this term lies between 0 and 1080 and the sum cannot turn negative.
    double value = 800.0 * texture * smoothInside(ellipsoid(p, a, ra), edge);
    value += 1200.0 * smoothInside(ellipsoid(p, b, rb), edge);
    value += 2400.0 * smoothInside(ellipsoid(p, c, rc), edge);
    // A rod along x, from x = -16 to 4, at y = 10, z = -6.
    const double along = std::max({-16.0 - p[0], p[0] - 4.0, 0.0});
    // Distance from the rod's axis. Combined with the distance past its ends, it gives a rod of
    // radius 3 with rounded ends.
    const double across = std::hypot(p[1] - 10.0, p[2] + 6.0);
    value += 600.0 * smoothInside(std::hypot(along, across) - 3.0, edge);
    return value;
}

// Positions count from the middle of the grid, which falls between voxels for an even size: 40
// voxels have their middle at 19.5, so at 1 mm spacing voxel 0 lies at -19.5 mm.
void patientOffset(const TestVolume& volume, double x, double y, double z, double p[3])
{
    const double index[3] = {x, y, z};
    for (int j = 0; j < 3; ++j) {
        p[j] = 0.0;
        for (int k = 0; k < 3; ++k)
            p[j] += (index[k] - (volume.dims[k] - 1) / 2.0) * volume.spacing[k] * volume.dirCos[k][j];
    }
}

} // namespace

void samplePhantom(TestVolume& volume)
{
    for (int z = 0; z < volume.depth(); ++z)
        for (int y = 0; y < volume.height(); ++y)
            for (int x = 0; x < volume.width(); ++x) {
                double p[3];
                patientOffset(volume, x, y, z, p);
                volume.at(x, y, z) = static_cast<std::uint16_t>(std::lround(phantomValue(p)));
            }
}

TestVolume phantomReference()
{
    TestVolume volume(40, 36, 30, 1.0, 1.25, 1.5);
    samplePhantom(volume);
    return volume;
}

TestVolume phantomFloating()
{
    TestVolume volume(42, 40, 24, 1.1, 1.05, 1.9);
    samplePhantom(volume);
    return volume;
}

Matrix4 phantomTruth(const TestVolume& floating, const TestVolume& reference)
{
    // Column k: where a step along floating axis k goes; column 3: the
    // floating voxel 0.
    Matrix4 truth{};
    truth[3][3] = 1.0;
    for (int column = 0; column < 4; ++column) {
        double origin[3], step[3];
        patientOffset(floating, 0, 0, 0, origin);
        const double unit[3] = {column == 0 ? 1.0 : 0.0, column == 1 ? 1.0 : 0.0, column == 2 ? 1.0 : 0.0};
        patientOffset(floating, unit[0], unit[1], unit[2], step);
        for (int i = 0; i < 3; ++i) {
            // Along reference axis i, in reference voxels.
            double along = 0.0;
            // The dot product with a reference axis undoes patientOffset's sum only while the
            // reference direction cosines are orthonormal.
            for (int j = 0; j < 3; ++j)
                along += reference.dirCos[i][j] * (column == 3 ? origin[j] : step[j] - origin[j]);
            // The middle is added to the shift alone, because a step is a difference in which it
            // cancels. For the two phantom grids along x, the scale is 1.1 / 1.0 = 1.1 and the
            // shift -20.5 * 1.1 + 19.5 = -3.05.
            truth[i][column] = along / reference.spacing[i] + (column == 3 ? (reference.dims[i] - 1) / 2.0 : 0.0);
        }
    }
    return truth;
}
