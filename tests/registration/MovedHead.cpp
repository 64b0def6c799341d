/*
 * Makes a test pair with a known answer from a real head volume. The head is read from disk and
 * can be halved to a coarser grid; the constructor then builds the exact matrix from floating to
 * reference indices and fills the floating volume by sampling the source through it. Grey levels
 * are remapped and noise is added, so the two volumes match in shape but not in intensity.
 */
#include "MovedHead.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const double pi = 3.141592653589793;

// The environment variable takes precedence over the directory compiled in through the macro of
// the same name.
std::string testDataDir()
{
    const char* dir = std::getenv("ZORV_TESTDATA_DIR");
    return dir ? dir : ZORV_TESTDATA_DIR;
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The product applies b first and a second. out has to start at zero because the loop adds to it.
Matrix3 multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

Matrix3 rotationAbout(int axis, double degrees)
{
    const double c = std::cos(degrees * pi / 180.0);
    const double s = std::sin(degrees * pi / 180.0);
    // The cyclic order keeps the sense of rotation alike for the three axes: axis 2 gives a = 0
    // and b = 1, so 90 degrees turn x onto y.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    Matrix3 out{};
    out[axis][axis] = 1.0;
    out[a][a] = c;
    out[a][b] = -s;
    out[b][a] = s;
    out[b][b] = c;
    return out;
}

// Voxel values 0 to 4095: a V-shaped curve folded inside the grey levels of
// the head, so that neither the order nor its reverse survives.
double remap(double value)
{
    // The curve is lowest at 720, so 0 and 1440 both give 320 + 2.2 * 720 = 1904. The cap takes
    // effect from about 2436.
    return std::min(4095.0, 320.0 + 2.2 * std::fabs(value - 720.0));
}

double sampleLinear(const TestVolume& volume, double x, double y, double z)
{
    if (x < 0 || y < 0 || z < 0 || x > volume.width() - 1 || y > volume.height() - 1 || z > volume.depth() - 1)
        return 0.0;
    // Stopping at width - 2 keeps the upper neighbour inside: with width 10 and x = 9, x0 is 8 and
    // u is 1. Each axis therefore needs at least two voxels.
    const int x0 = std::min(int(x), volume.width() - 2);
    const int y0 = std::min(int(y), volume.height() - 2);
    const int z0 = std::min(int(z), volume.depth() - 2);
    const double u = x - x0, v = y - y0, w = z - z0;
    double sum = 0.0;
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sum += (dx ? u : 1 - u) * (dy ? v : 1 - v) * (dz ? w : 1 - w) * volume.at(x0 + dx, y0 + dy, z0 + dz);
    return sum;
}

} // namespace

TestVolume readCh2Head()
{
    const std::string dir = testDataDir() + "/ch2/";
    std::ifstream text(dir + "lps.txt");
    std::string word;
    int dims[3] = {0, 0, 0};
    text >> word >> dims[0] >> dims[1] >> dims[2];
    if (!text || word != "dims")
        throw std::runtime_error("no ch2 head in " + dir + " (run tools/zorv.sh testdata)");
    TestVolume head(dims[0], dims[1], dims[2], 1.0, 1.0, 1.0);
    std::ifstream raw(dir + "lps.raw", std::ios::binary);
    // Two bytes per voxel, read in the machine's own byte order. A missing or short file sets the
    // stream's fail state and ends in the exception below.
    raw.read(reinterpret_cast<char*>(head.values.data()), std::streamsize(head.values.size() * 2));
    if (!raw)
        throw std::runtime_error("truncated ch2 head in " + dir);
    return head;
}

TestVolume halve(const TestVolume& head)
{
    TestVolume out(head.width() / 2, head.height() / 2, head.depth() / 2, 2 * head.spacing[0], 2 * head.spacing[1],
                   2 * head.spacing[2]);
    for (int z = 0; z < out.depth(); ++z)
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // The bits of d pick the eight voxels of a 2 x 2 x 2 block, and adding 4 rounds
                // the mean: a sum of 12 gives 16 / 8 = 2. An odd last plane is dropped.
                int sum = 0;
                for (int d = 0; d < 8; ++d)
                    sum += head.at(2 * x + (d & 1), 2 * y + ((d >> 1) & 1), 2 * z + (d >> 2));
                out.at(x, y, z) = static_cast<std::uint16_t>((sum + 4) / 8);
            }
    return out;
}

MovedHead::MovedHead(const TestVolume& source, const TestVolume& reference, double sourceScale, double sourceOffset,
                     const MovedHeadSpec& spec)
    : m_floating(spec.dims[0], spec.dims[1], spec.dims[2], spec.spacing[0], spec.spacing[1], spec.spacing[2])
{
    // Turns about x first, then y, then z; another order would give another pose for the same
    // angles.
    const Matrix3 rotation = multiply(rotationAbout(2, spec.degrees[2]),
                                      multiply(rotationAbout(1, spec.degrees[1]), rotationAbout(0, spec.degrees[0])));
    // reference index = Sr^-1 (R Sf (g - mf) + c + shift): both grids share
    // their middle c, about which the head turns.
    m_truth = Matrix4{};
    m_truth[3][3] = 1.0;
    for (int i = 0; i < 3; ++i) {
        // In millimetres from the first voxel centre: 91 voxels at spacing 2 have their middle at
        // 90, and a shift of 4 sends the floating middle to index 94 / 2 = 47 instead of 45.
        const double middle = (reference.dims[i] - 1) / 2.0 * reference.spacing[i];
        double translation = middle + spec.millimetres[i];
        for (int j = 0; j < 3; ++j) {
            m_truth[i][j] = rotation[i][j] * spec.spacing[j] / reference.spacing[i];
            translation -= rotation[i][j] * spec.spacing[j] * (spec.dims[j] - 1) / 2.0;
        }
        m_truth[i][3] = translation / reference.spacing[i];
    }

    // A fixed seed repeats the same noise on each run with the same standard library; the
    // algorithm behind std::normal_distribution is left to the implementation.
    std::mt19937 random(20240611);
    std::normal_distribution<double> noise(0.0, spec.noise);
    // Below the darkest tissue of the head: air, and the partial volumes of
    // the skin with it.
    const double background = 128.0;
    for (int z = 0; z < m_floating.depth(); ++z)
        for (int y = 0; y < m_floating.height(); ++y)
            for (int x = 0; x < m_floating.width(); ++x) {
                const auto r = apply(m_truth, x, y, z);
                // Scale and offset carry a reference index over to the source grid. For a
                // reference made by halve from the source they are 2 and 0.5, as voxel x averages
                // source voxels 2x and 2x + 1.
                const double value = sampleLinear(source, sourceScale * r[0] + sourceOffset,
                                                  sourceScale * r[1] + sourceOffset, sourceScale * r[2] + sourceOffset);
                // Also catches samples outside the source, which come back as 0. It must precede
                // remap, which would lift air to 320 or more.
                if (value < background)
                    continue;
                const double noisy = std::clamp(remap(value) + noise(random), 1.0, 4095.0);
                m_floating.at(x, y, z) = static_cast<std::uint16_t>(std::lround(noisy));
            }
}
