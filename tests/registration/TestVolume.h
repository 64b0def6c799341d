#ifndef ZORV_TESTS_REGISTRATION_TESTVOLUME_H
#define ZORV_TESTS_REGISTRATION_TESTVOLUME_H

#include "ImgFormat.h"

#include <array>
#include <cstdint>
#include <vector>

using Matrix4 = std::array<std::array<double, 4>, 4>;

// A volume built in a test: voxels x fastest, its grid and its direction
// cosines (identity, LPS order, until changed). format() describes it the way
// the registration view hands a volume to the engine.
class TestVolume {
public:
    TestVolume(int width, int height, int depth, double sx, double sy, double sz, int bitsAllocated = 16);

    int width() const { return dims[0]; }
    int height() const { return dims[1]; }
    int depth() const { return dims[2]; }
    std::size_t index(int x, int y, int z) const { return x + std::size_t(dims[0]) * (y + std::size_t(dims[1]) * z); }
    std::uint16_t& at(int x, int y, int z) { return values[index(x, y, z)]; }
    std::uint16_t at(int x, int y, int z) const { return values[index(x, y, z)]; }

    // A record whose working buffer is a new array holding a copy of the
    // voxels; the voxel buffer it borrows lives in this volume.
    ImgFormat format();

    std::uint16_t dims[3];
    double spacing[3];
    double dirCos[3][3];
    int bits;
    std::vector<std::uint16_t> values;

private:
    std::vector<unsigned char> bytes;
};

// A small phantom that no signed permutation of the axes maps onto itself:
// overlapping ellipsoids, a ball and a rod with soft edges, voxel values up to
// 3200, zero near the borders. It is sampled by physical position: voxel g of
// the volume lies at sum over k of (g_k - middle_k) spacing_k dirCos[k] from
// the phantom's centre, so grids of other orientations, spacings and sizes
// see the same object.
void samplePhantom(TestVolume& volume);
// The phantom in LPS order on the tests' reference grid, with a different
// spacing along each axis.
TestVolume phantomReference();
// The phantom in LPS order on another grid: other spacings and sizes.
TestVolume phantomFloating();
// Floating voxel index to reference voxel index for two volumes sampled from
// the phantom.
Matrix4 phantomTruth(const TestVolume& floating, const TestVolume& reference);

// p' = M p for the point p, M a 4 x 4 matrix row by row.
std::array<double, 3> apply(const Matrix4& matrix, double x, double y, double z);
std::array<double, 3> apply(const double matrix[4][4], double x, double y, double z);
Matrix4 toMatrix4(const double matrix[4][4]);

// Distances in millimetres, along the reference grid, between where two
// forward matrices put the floating voxels with a non-zero value.
struct MatrixError {
    double mean;
    double max;
};
MatrixError matrixError(const double estimated[4][4], const Matrix4& truth, const TestVolume& floating,
                        const double referenceSpacing[3]);

#endif
