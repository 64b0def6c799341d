/*
 * Pins the behaviour of the two-, three- and four-component vmath vectors for float, double and
 * int. Layout, construction and indexing come first, then arithmetic, tolerant equality, length
 * and text, and last the geometry: normals, rotation and the division by w. Tables of cases hold
 * results worked out by hand, and composed rotations are compared with a reference that avoids the
 * vmath types. The int cases fix where truncation happens, so a reordered formula that leaves
 * float results intact can still fail here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "VmathTestSupport.h"
#include "vmath.h"

using vmath::Vector2;
using vmath::Vector3;
using vmath::Vector3f;
using vmath::Vector4;
using vmath_test::expectNear;

namespace {

// Unequal to every value, itself included, so the equality tests can use it on one side or both.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VectorLayout, ComponentsAreConsecutiveValuesOfT)
{
    const Vector3f points[2] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    float flat[6];
    // Keeps the copy below from reading past the array, and rules out padding within a vector or
    // between neighbours.
    static_assert(sizeof(points) == sizeof(flat));
    std::memcpy(flat, points, sizeof(flat));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(flat[k], k + 1);

    const Vector4<double> v(7, 8, 9, 10);
    const double* p = v;
    // The conversion to a pointer must lead to the vector's own storage, not to a copy, or the
    // address would differ.
    EXPECT_EQ(p, &v.x);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[3], 10);
    static_assert(sizeof(Vector2<int>) == 2 * sizeof(int));
}

TEST(VectorConstruction, DefaultsAndHomogeneousW)
{
    struct Case {
        const char* what;
        Vector4<float> v;
        float x, y, z, w;
    };
    // A missing w becomes 1 when x, y and z are given, but stays 0 in the default vector. An
    // explicit 0 must survive, since w decides later whether xyz() divides.
    const Case cases[] = {
        {"default", Vector4<float>(), 0, 0, 0, 0},
        {"four values", Vector4<float>(1, 2, 3, 4), 1, 2, 3, 4},
        {"three values", Vector4<float>(1, 2, 3), 1, 2, 3, 1},
        {"3-vector and w", Vector4<float>(Vector3f(1, 2, 3), 0), 1, 2, 3, 0},
        {"3-vector", Vector4<float>(Vector3f(1, 2, 3)), 1, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.v.x, c.x);
        EXPECT_EQ(c.v.y, c.y);
        EXPECT_EQ(c.v.z, c.z);
        EXPECT_EQ(c.v.w, c.w);
    }

    const Vector3<int> fromTwo(Vector2<int>(5, 6), 7);
    EXPECT_EQ(fromTwo.x, 5);
    EXPECT_EQ(fromTwo.y, 6);
    EXPECT_EQ(fromTwo.z, 7);
    const Vector3<double> zero;
    EXPECT_EQ(zero.x + zero.y + zero.z, 0);
    const Vector2<float> zero2;
    EXPECT_EQ(zero2.x, 0);
    EXPECT_EQ(zero2.y, 0);
}

TEST(VectorIndex, IndexNamesTheComponent)
{
    Vector4<int> v(10, 20, 30, 40);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(v[n], 10 * (n + 1));
    // Writing through the index has to reach the named member, so operator[] must return a
    // reference on a non-const vector.
    v[2] = -3;
    EXPECT_EQ(v.z, -3);
    Vector3f u(1, 2, 3);
    u[0] = 9;
    EXPECT_EQ(u.x, 9);
    const Vector2<double> w(5, 6);
    EXPECT_EQ(w[1], 6);
}

TEST(VectorIndexDeathTest, OutOfRangeEndsTheProgram)
{
    Vector2<float> v2;
    Vector3f v3;
    Vector4<float> v4;
    const Vector3f c3;
    // The statement runs in a child process that must die with matching error output. The pattern
    // is the text of the range condition, so rewording that condition in the vector class breaks
    // the match. The const vector c3 covers the read-only operator.
    EXPECT_DEATH((void)v2[2], "n >= 0 && n <= 1");
    EXPECT_DEATH((void)v2[-1], "n >= 0 && n <= 1");
    EXPECT_DEATH((void)v3[3], "n >= 0 && n <= 2");
    EXPECT_DEATH((void)c3[-1], "n >= 0 && n <= 2");
    EXPECT_DEATH((void)v4[4], "n >= 0 && n <= 3");
}

TEST(VectorArithmetic, ComponentwiseAndScalar)
{
    const Vector3f a(1, 2, 3), b(4, -5, 0.5f);
    struct Case {
        const char* what;
        Vector3f actual;
        std::array<double, 3> expected;
    };
    // lerp computes a + t * (b - a) without clamping t. For y, 0.25 gives 2 + 0.25 * (-7) = 0.25,
    // and 2 gives 2 - 14 = -12, beyond b.
    const Case cases[] = {
        {"a + b", a + b, {5, -3, 3.5}},
        {"a - b", a - b, {-3, 7, 2.5}},
        {"a * b", a * b, {4, -10, 1.5}},
        {"a / b", a / b, {0.25, -0.4, 6}},
        {"a + 2", a + 2.0f, {3, 4, 5}},
        {"a - 2", a - 2.0f, {-1, 0, 1}},
        {"a * 2", a * 2.0f, {2, 4, 6}},
        {"a / 2", a / 2.0f, {0.5, 1, 1.5}},
        {"-b", -b, {-4, 5, -0.5}},
        {"lerp 0.25", a.lerp(0.25f, b), {1.75, 0.25, 2.375}},
        {"lerp 2 extrapolates", a.lerp(2.0f, b), {7, -12, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear<3>(c.actual, c.expected, 1e-6);
    }
}

TEST(VectorArithmetic, CompoundAssignmentMatchesTheOperator)
{
    const Vector4<double> a(1, 2, 3, 4), b(-2, 0.5, 8, 2);
    Vector4<double> v = a;
    // The operator must return the vector itself, as the address shows, so that assignments can be
    // chained.
    EXPECT_EQ(&(v += b), &v);
    EXPECT_EQ(v, a + b);
    v = a;
    v -= b;
    EXPECT_EQ(v, a - b);
    v = a;
    v *= b;
    EXPECT_EQ(v, a * b);
    v = a;
    v /= b;
    EXPECT_EQ(v, a / b);
    v = a;
    v += 3.0;
    EXPECT_EQ(v, Vector4<double>(4, 5, 6, 7));
    // Three steps build on one another: (4, 5, 6, 7) becomes (3, 4, 5, 6), then (6, 8, 10, 12),
    // then (1.5, 2, 2.5, 3).
    v -= 1.0;
    v *= 2.0;
    v /= 4.0;
    EXPECT_EQ(v, Vector4<double>(1.5, 2, 2.5, 3));
    v = a;
    // Operand and target are the same object, so each component must be squared from its old
    // value.
    v *= v;
    EXPECT_EQ(v, Vector4<double>(1, 4, 9, 16));
}

TEST(VectorArithmetic, IntegerDivisionTruncatesTowardZero)
{
    EXPECT_EQ(Vector3<int>(7, -7, 9) / Vector3<int>(2, 2, 4), Vector3<int>(3, -3, 2));
    EXPECT_EQ(Vector2<int>(-7, 7) / 2, Vector2<int>(-3, 3));
    // The same formula in int: x is 1 + 2 * 1 = 3, y stays 2, z is 3 + 2 * (-2) = -1.
    EXPECT_EQ(Vector3<int>(1, 2, 3).lerp(2, Vector3<int>(2, 2, 1)), Vector3<int>(3, 2, -1));
}

TEST(VectorEquality, ToleranceIsEpsilon)
{
    EXPECT_EQ(vmath::EPSILON, 4.37114e-5);
    struct Case {
        const char* what;
        Vector3f a, b;
        bool equal;
    };
    // The float cases keep some distance from the limit, with 4e-5 inside and 5e-5 outside, and
    // place the difference in x, y and z in turn. With NaN, == must be false and != true.
    const Case cases[] = {
        {"identical", Vector3f(1, 2, 3), Vector3f(1, 2, 3), true},
        {"z differs by 4e-5", Vector3f(1, 2, 3), Vector3f(1, 2, 3.00004f), true},
        {"z differs by 1e-4", Vector3f(1, 2, 3), Vector3f(1, 2, 3.0001f), false},
        {"x differs by -4e-5", Vector3f(0, 0, 0), Vector3f(-4e-5f, 0, 0), true},
        {"x differs by 5e-5", Vector3f(0, 0, 0), Vector3f(5e-5f, 0, 0), false},
        {"y differs by 5e-5", Vector3f(0, 0, 0), Vector3f(0, -5e-5f, 0), false},
        {"NaN in x", Vector3f(kNaN, 0, 0), Vector3f(kNaN, 0, 0), false},
        {"NaN in z only on one side", Vector3f(0, 0, 0), Vector3f(0, 0, kNaN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // Doubles bracket the limit more closely: 4.3e-5 lies below 4.37114e-5 and 4.4e-5 above. For
    // int the smallest difference is 1, so equality is exact there.
    EXPECT_TRUE(Vector4<double>(1, 2, 3, 4) == Vector4<double>(1, 2, 3, 4 + 4.3e-5));
    EXPECT_FALSE(Vector4<double>(1, 2, 3, 4) == Vector4<double>(1, 2, 3, 4 + 4.4e-5));
    EXPECT_FALSE(Vector2<int>(1, 2) == Vector2<int>(1, 3));
    EXPECT_TRUE(Vector2<int>(1, 2) == Vector2<int>(1, 2));
}

TEST(VectorLength, LengthAndNormalisation)
{
    EXPECT_FLOAT_EQ(Vector2<float>(3, 4).length(), 5);
    EXPECT_FLOAT_EQ(Vector2<float>(3, 4).lengthSq(), 25);
    EXPECT_DOUBLE_EQ(Vector3<double>(1, 2, 2).length(), 3);
    EXPECT_DOUBLE_EQ(Vector4<double>(1, 1, 1, 1).length(), 2);

    Vector3f v(0, 3, -4);
    v.normalize();
    expectNear<3>(v, {0, 0.6, -0.8}, 1e-7);

    // Normalising a zero vector raises no error but turns its components into NaN. Callers that
    // may hold a zero vector have to test for it first.
    Vector3f zero;
    zero.normalize();
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(VectorLength, IntegerLengthIsTruncated)
{
    EXPECT_EQ(Vector2<int>(3, 4).length(), 5);
    EXPECT_EQ(Vector2<int>(1, 1).length(), 1);
    EXPECT_EQ(Vector3<int>(2, 3, 6).lengthSq(), 49);
    // The length is 5, and 3 / 5 and 4 / 5 both truncate to 0, so an int vector can vanish when
    // normalised.
    Vector2<int> v(3, 4);
    v.normalize();
    EXPECT_EQ(v, Vector2<int>(0, 0));
    // -7 / 7 gives -1 only if the component itself is divided by the length. Multiplying by the
    // reciprocal would give 0, as 1 / 7 truncates to 0.
    Vector3<int> axis(0, 0, -7);
    axis.normalize();
    EXPECT_EQ(axis, Vector3<int>(0, 0, -1));
}

TEST(VectorText, ExactForms)
{
    EXPECT_EQ(Vector3f(1, 0.5f, -2).toString(), "[1,0.5,-2]");
    EXPECT_EQ(Vector4<float>(0.1f, 2, 3e-07f, 1234567).toString(), "[0.1,2,3e-07,1.23457e+06]");
    EXPECT_EQ(Vector2<int>(3, -4).toString(), "[3,-4]");
    // Six significant digits still hold 100000 in full, while 1000000 needs an exponent. Integers
    // are written out whatever their size.
    EXPECT_EQ(Vector3<double>(0.25, -1, 100000).toString(), "[0.25,-1,100000]");
    EXPECT_EQ(Vector3<double>(0.25, -1, 1000000).toString(), "[0.25,-1,1e+06]");
    EXPECT_EQ(Vector2<double>(1.0 / 3, 2).toString(), "[0.333333,2]");
    EXPECT_EQ(Vector4<int>(1234567, 0, -1, 2).toString(), "[1234567,0,-1,2]");
}

TEST(Vector2Geometry, DirectionAndNormal)
{
    struct Case {
        Vector2<float> a, b;
        std::array<double, 2> direction, normal;
    };
    // The direction is (b - a) over its length, and the normal is that turned left by 90 degrees,
    // (-dy, dx). From (1, 1) to (4, 5) the step is (3, 4) with length 5, hence (0.6, 0.8) and
    // (-0.8, 0.6).
    const Case cases[] = {
        {{1, 1}, {4, 5}, {0.6, 0.8}, {-0.8, 0.6}},
        {{0, 0}, {0, -2}, {0, -1}, {1, 0}},
        {{2, 3}, {-1, 3}, {-1, 0}, {0, -1}},
    };
    // vectorDirection is called through this vector, whose own value must not enter the result.
    const Vector2<float> unrelated(100, -7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b.toString());
        expectNear<2>(unrelated.vectorDirection(c.a, c.b), c.direction, 1e-7);
        expectNear<2>(Vector2<float>::vectorNormal(c.a, c.b), c.normal, 1e-7);
    }
    const Vector2<float> n = Vector2<float>::vectorNormal(Vector2<float>(0, 0), Vector2<float>(2, 0));
    EXPECT_EQ(n.x, 0);
    // Negating dy = 0 gives -0, which compares equal to 0, so only the sign bit can tell them
    // apart.
    EXPECT_TRUE(std::signbit(n.x));
    EXPECT_EQ(n.y, 1);
}

TEST(Vector3Geometry, ProductsNormalsAndMeans)
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.crossProduct(y), z);
    EXPECT_EQ(y.crossProduct(z), x);
    EXPECT_EQ(z.crossProduct(x), y);
    EXPECT_EQ(y.crossProduct(x), -z);
    EXPECT_EQ(Vector3f::crossProduct(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), Vector3f(-3, 6, -3));
    EXPECT_FLOAT_EQ(Vector3f(1, 2, 3).dotProduct(Vector3f(4, -5, 6)), 12);

    const Vector3f unrelated(9, 9, 9);
    expectNear(unrelated.vectorNormal(Vector3f(2, 0, 0), Vector3f(0, 3, 0)), z);
    // Counter-clockwise seen from +z gives +z; the reverse order -z.
    expectNear(Vector3f::vectorNormal(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)), z);
    expectNear(Vector3f::vectorNormal(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)), -z);
    // The edges (-1, 1, 0) and (-1, 0, 1) have the cross product (1, 1, 1), whose normalised parts
    // are each 1 / sqrt(3).
    const float r = 1 / std::sqrt(3.0f);
    expectNear(Vector3f::vectorNormal(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)), Vector3f(r, r, r));
    // Points on one line span no area: the cross product is zero, and normalising it gives NaN.
    const Vector3f collinear = Vector3f::vectorNormal(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    EXPECT_TRUE(std::isnan(collinear.x));

    expectNear(Vector3f::mean(Vector3f(1, 2, 3), Vector3f(2, -2, 0)), Vector3f(1.5f, 0, 1.5f));
    expectNear(Vector3f::mean(Vector3f(1, 2, 3), Vector3f(2, -2, 0), Vector3f(3, 3, 3)), Vector3f(2, 1, 2));
    // The sum is taken before the division, which truncates toward zero: (-3 + 0) / 2 = -1. In the
    // three-vector mean below, x is (1 + 2 + 0) / 3 = 1, while dividing each term first would give
    // 0.
    EXPECT_EQ(Vector3<int>::mean(Vector3<int>(1, 2, -3), Vector3<int>(2, 2, 0)), Vector3<int>(1, 2, -1));
    EXPECT_EQ(Vector3<int>::mean(Vector3<int>(1, 2, -3), Vector3<int>(2, 2, 0), Vector3<int>(0, 1, 1)),
              Vector3<int>(1, 1, 0));
}

TEST(Vector3Rotate, RightHandedZFirst)
{
    struct Case {
        Vector3f v;
        float ax, ay, az;
        std::array<double, 3> expected;
    };
    // Cases with two angles reveal the order. For z turned by 90 about y and x, y acts first and
    // gives x, which the x rotation leaves alone; the reverse order would end at -y.
    const Case cases[] = {
        {{1, 0, 0}, 0, 0, 90, {0, 1, 0}},
        {{0, 1, 0}, 90, 0, 0, {0, 0, 1}},
        {{0, 0, 1}, 0, 90, 0, {1, 0, 0}},
        // z acts first: x -> y, then the x rotation takes y to z.
        {{1, 0, 0}, 90, 0, 90, {0, 0, 1}},
        {{1, 0, 0}, 0, 90, 90, {0, 1, 0}},
        {{0, 0, 1}, 90, 90, 0, {1, 0, 0}},
        {{1, 2, 3}, 180, 0, 0, {1, -2, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ax << " " << c.ay << " " << c.az);
        Vector3f v = c.v;
        v.rotate(c.ax, c.ay, c.az);
        expectNear<3>(v, c.expected);
    }
}

TEST(Vector3Rotate, MatchesComposedAxisRotations)
{
    const float angles[][3] = {{30, 45, 60}, {-20, 110, 75}, {270, -33, 12.5f}, {0, 0, -135}};
    const Vector3f inputs[] = {Vector3f(1, 0, 0), Vector3f(0.3f, -2, 1.5f)};
    for (const auto& a : angles) {
        for (const Vector3f& input : inputs) {
            SCOPED_TRACE(::testing::Message() << a[0] << " " << a[1] << " " << a[2] << " " << input.toString());
            Vector3f v = input;
            v.rotate(a[0], a[1], a[2]);
            expectNear<3>(v, vmath_test::rotateXYZ({input.x, input.y, input.z}, a[0], a[1], a[2]), 1e-5);

            // Widening the float input is exact, so the double vector and the reference start from
            // the same numbers and can agree to 1e-12.
            Vector3<double> d(input.x, input.y, input.z);
            d.rotate(a[0], a[1], a[2]);
            expectNear<3>(d, vmath_test::rotateXYZ({input.x, input.y, input.z}, a[0], a[1], a[2]), 1e-12);
        }
    }
}

TEST(Vector3Rotate, IntegerSinesAndCosinesAreTruncated)
{
    // sin 90 = 1 and cos 90 truncates to 0: an exact quarter turn.
    Vector3<int> quarter(1, 2, 3);
    quarter.rotate(90, 0, 0);
    EXPECT_EQ(quarter, Vector3<int>(1, -3, 2));
    // sin 45 and cos 45 both truncate to 0.
    Vector3<int> eighth(1, 2, 3);
    eighth.rotate(45, 0, 0);
    // x survives because a rotation about the x axis does not touch it; y and z are sums of
    // products with 0.
    EXPECT_EQ(eighth, Vector3<int>(1, 0, 0));
}

TEST(Vector4Homogeneous, DividesOnlyWhenWIsNeitherZeroNorOne)
{
    struct Case {
        Vector4<float> v;
        std::array<double, 3> expected;
    };
    const Case cases[] = {
        {{2, 4, 6, 2}, {1, 2, 3}},     {{2, 4, 6, 1}, {2, 4, 6}},     {{2, 4, 6, 0}, {2, 4, 6}},
        {{2, 4, 6, -2}, {-1, -2, -3}}, {{2, 4, 6, 0.5f}, {4, 8, 12}}, {{3, 6, 9, -1}, {-3, -6, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.toString());
        expectNear<3>(c.v.xyz(), c.expected, 1e-6);
    }
    // w is compared with 0 exactly, not within the equality tolerance: 1e-30 still divides, and
    // 1e30 fits in a float.
    const Vector3f tiny = Vector4<float>(1, 1, 1, 1e-30f).xyz();
    EXPECT_FLOAT_EQ(tiny.x, 1e30f);

    // The integer reciprocal is truncated: 0 unless w is -1.
    EXPECT_EQ(Vector4<int>(2, 4, 6, 2).xyz(), Vector3<int>(0, 0, 0));
    EXPECT_EQ(Vector4<int>(2, 4, 6, -1).xyz(), Vector3<int>(-2, -4, -6));
    EXPECT_EQ(Vector4<int>(2, 4, 6, 1).xyz(), Vector3<int>(2, 4, 6));
    // A w of 0 has to skip the reciprocal, since dividing an int by zero is undefined.
    EXPECT_EQ(Vector4<int>(2, 4, 6, 0).xyz(), Vector3<int>(2, 4, 6));
}

} // namespace
