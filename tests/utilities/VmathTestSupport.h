// Helpers of the vector math tests: tolerant comparisons and a reference
// rotation computed without the vmath types.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "vmath.h"

namespace vmath_test {

constexpr double kPi = 3.14159265358979323846;

// Tolerance for results that go through float sines and cosines.
constexpr double kFloatTol = 1e-5;

template <int N, typename V>
void expectNear(const V& actual, const std::array<double, N>& expected, double tol = kFloatTol)
{
    for (int n = 0; n < N; ++n) {
        EXPECT_NEAR(actual[n], expected[n], tol) << "component " << n;
    }
}

inline void expectNear(const vmath::Vector3f& actual, const vmath::Vector3f& expected, double tol = kFloatTol)
{
    expectNear<3>(actual, {expected.x, expected.y, expected.z}, tol);
}

template <typename T>
void expectNear(const vmath::Quaternion<T>& actual, const std::array<double, 4>& expected, double tol = kFloatTol)
{
    EXPECT_NEAR(actual.w, expected[0], tol) << "w";
    EXPECT_NEAR(actual.v.x, expected[1], tol) << "x";
    EXPECT_NEAR(actual.v.y, expected[2], tol) << "y";
    EXPECT_NEAR(actual.v.z, expected[3], tol) << "z";
}

// A matrix written row by row, as on paper.
template <typename M, int N, typename T>
M fromRows(const T (&rows)[N][N])
{
    M m;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c)
            m(r + 1, c + 1) = rows[r][c];
    }
    return m;
}

template <int N, typename M>
void expectMatrixNear(const M& actual, const double (&rows)[N][N], double tol = kFloatTol)
{
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            EXPECT_NEAR(actual(r + 1, c + 1), rows[r][c], tol) << "row " << r << ", column " << c;
        }
    }
}

using Vec3d = std::array<double, 3>;

// Right-handed rotation of v by `degrees` about the unit axis k (Rodrigues).
inline Vec3d rodrigues(const Vec3d& v, const Vec3d& k, double degrees)
{
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const Vec3d kxv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    Vec3d r;
    for (int n = 0; n < 3; ++n)
        r[n] = v[n] * c + kxv[n] * s + k[n] * kv * (1 - c);
    return r;
}

constexpr Vec3d kAxisX = {1, 0, 0};
constexpr Vec3d kAxisY = {0, 1, 0};
constexpr Vec3d kAxisZ = {0, 0, 1};

// Rx(ax) * Ry(ay) * Rz(az) * v with right-handed rotations: z acts first.
inline Vec3d rotateXYZ(const Vec3d& v, double ax, double ay, double az)
{
    return rodrigues(rodrigues(rodrigues(v, kAxisZ, az), kAxisY, ay), kAxisX, ax);
}

} // namespace vmath_test
