#include "zorvCoregistrationCheck.h"

#include "vmath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// An inverse taken in single precision ends its last row a few units in the
// last place off 1 (its zeros stay exact); a translation carried into the
// last row (a transposed matrix) is far off. The views never divide by the
// fourth component, so a last element this close to 1 changes nothing.
constexpr double kZeroTolerance = 1e-6;
constexpr double kOneTolerance = 1e-5;
// Below this a determinant of voxel-index matrices (the ratio of the two
// volumes' voxel sizes) leaves no usable inverse in float.
constexpr double kSmallestDeterminant = 1e-6;
// A pivot this small against the largest element leaves an inverse that is
// rounding noise.
constexpr double kPivotTolerance = 1e-9;

bool allFinite(const float* stored)
{
    return std::all_of(stored, stored + 16, [](float v) { return std::isfinite(v); });
}

bool affine(const float* stored)
{
    return std::fabs(stored[12]) <= kZeroTolerance && std::fabs(stored[13]) <= kZeroTolerance &&
           std::fabs(stored[14]) <= kZeroTolerance && std::fabs(stored[15] - 1.0) <= kOneTolerance;
}

// Gaussian elimination with partial pivoting in double precision: the
// determinant, or 0 when a pivot vanishes against the largest element.
double determinant(const float* stored)
{
    double a[4][4];
    double largest = 0.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = stored[4 * r + c];
            largest = std::max(largest, std::fabs(a[r][c]));
        }
    }
    double product = 1.0;
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 4; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][k]) > kPivotTolerance * largest)) {
            return 0.0;
        }
        if (pivot != k) {
            std::swap(a[k], a[pivot]);
            product = -product;
        }
        product *= a[k][k];
        for (int r = k + 1; r < 4; ++r) {
            const double f = a[r][k] / a[k][k];
            for (int c = k; c < 4; ++c) {
                a[r][c] -= f * a[k][c];
            }
        }
    }
    return product;
}

// Finite elements, the last row 0 0 0 1 and a determinant clear of zero.
std::string basicRefusal(const float* stored)
{
    if (!allFinite(stored)) {
        return "the co-registration matrix holds a value that is not a finite number";
    }
    if (!affine(stored)) {
        return "the last row of the co-registration matrix is not 0 0 0 1";
    }
    if (!(std::fabs(determinant(stored)) >= kSmallestDeterminant)) {
        return "the co-registration matrix has no usable inverse";
    }
    return std::string();
}

} // namespace

std::string zorvCoregistrationCheck::refusal(const float* stored)
{
    const std::string reason = basicRefusal(stored);
    if (!reason.empty()) {
        return reason;
    }
    // The inverse as the views take it: finite elements can overflow its
    // single-precision cofactors, and a large determinant leaves it one
    // too small.
    vmath::Matrix4<float> m;
    std::copy(stored, stored + 16, &m.data[0]);
    const vmath::Matrix4<float> inverse = m.inverse();
    if (!basicRefusal(&inverse.data[0]).empty()) {
        return "the co-registration matrix has no usable inverse";
    }
    return std::string();
}
