/*
 * Checks vmath quaternions against values worked out by hand and against rotations computed in
 * plain doubles. The tests go from storage and arithmetic through axis, Euler and matrix
 * conversions to interpolation and text; they share one constant and build their own inputs, so
 * their order is free. expectNear takes the parts as w, x, y, z with a stated tolerance, where 0
 * demands an exact result, while EXPECT_EQ on quaternions goes through the class's own ==, which
 * accepts small differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "VmathTestSupport.h"
#include "vmath.h"

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector3f;
using vmath_test::expectMatrixNear;
using vmath_test::expectNear;
using vmath_test::fromRows;

namespace {

using Q = vmath::Quaternion<float>;
using Qd = vmath::Quaternion<double>;

// Cosine and sine of 45 degrees. A 90 degree turn is stored by its half angle, so this number
// appears in both w and the axis part.
const double kHalfRoot2 = std::sqrt(0.5);

TEST(QuaternionBasics, DefaultIsZeroNotIdentity)
{
    const Q q;
    expectNear(q, {0, 0, 0, 0}, 0);
    EXPECT_EQ(q.length(), 0);
    // The matrix diagonal has the form 1 - 2(yy + zz), so zero parts leave 1s there and 0s
    // elsewhere, and a default matrix must equal that.
    EXPECT_EQ(q.transform(), Matrix4<float>());
    EXPECT_EQ(q.rotMatrix(), Matrix3<float>());
    static_assert(sizeof(Q) == 4 * sizeof(float));

    // w first, then x, y, z.
    const Qd d(1, 2, 3, 4);
    double flat[4];
    std::memcpy(flat, &d, sizeof(flat));
    EXPECT_EQ(flat[0], 1);
    EXPECT_EQ(flat[3], 4);
    EXPECT_EQ(Qd(1, vmath::Vector3<double>(2, 3, 4)), d);
}

TEST(QuaternionArithmetic, ComponentwiseConjugateAndNegation)
{
    const Q a(1, 2, 3, 4), b(0.5f, -1, 0, 2);
    expectNear(a + b, {1.5, 1, 3, 6});
    expectNear(a - b, {0.5, 3, 3, 2});
    expectNear(a * 2.0f, {2, 4, 6, 8});
    expectNear(~a, {1, -2, -3, -4});
    expectNear(-a, {-1, -2, -3, -4});
    Q c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    c = a;
    c -= b;
    EXPECT_EQ(c, a - b);
    c = a;
    c *= 2.0f;
    EXPECT_EQ(c, a * 2.0f);

    EXPECT_FLOAT_EQ(a.lengthSq(), 30);
    EXPECT_FLOAT_EQ(a.length(), std::sqrt(30.0f));
    Q n = a;
    n.normalize();
    // The squares add up to 1 + 4 + 9 + 16 = 30. Float steps below 1 are under 1e-7, which permits
    // the tight tolerance.
    const double r = 1 / std::sqrt(30.0);
    expectNear(n, {r, 2 * r, 3 * r, 4 * r}, 1e-7);
}

TEST(QuaternionArithmetic, HamiltonProduct)
{
    const Q one(1, 0, 0, 0), i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    struct Case {
        const char* what;
        Q product;
        std::array<double, 4> expected;
    };
    // Swapping the factors flips only the cross product of the vector parts. For (1, 2, 3, 4) and
    // (5, 6, 7, 8) the symmetric part is (16, 22, 28) and the cross product (-4, 8, -4): the sum
    // gives 12, 30, 24, the difference 20, 14, 32.
    const Case cases[] = {
        {"i j = k", i * j, {0, 0, 0, 1}},
        {"j k = i", j * k, {0, 1, 0, 0}},
        {"k i = j", k * i, {0, 0, 1, 0}},
        {"j i = -k", j * i, {0, 0, 0, -1}},
        {"i i = -1", i * i, {-1, 0, 0, 0}},
        {"1 q = q", one * Q(1, 2, 3, 4), {1, 2, 3, 4}},
        {"general", Q(1, 2, 3, 4) * Q(5, 6, 7, 8), {-60, 12, 30, 24}},
        {"reversed", Q(5, 6, 7, 8) * Q(1, 2, 3, 4), {-60, 20, 14, 32}},
        {"q ~q = |q|^2", Q(1, 2, 3, 4) * ~Q(1, 2, 3, 4), {30, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(c.product, c.expected, 0);
    }
    // The right operand is also the target, so the old w must serve the whole vector part: 2 * 1 *
    // (2, 3, 4) = (4, 6, 8). Storing w = -28 first and reading it back would spoil x, y and z.
    Q q(1, 2, 3, 4);
    q *= q;
    expectNear(q, {-28, 4, 6, 8}, 0);
}

TEST(QuaternionEquality, ToleranceAndNaN)
{
    const Q a(1, 2, 3, 4);
    EXPECT_TRUE(a == Q(1.00004f, 2, 3, 4));
    EXPECT_FALSE(a == Q(1, 2, 3, 4.0001f));
    EXPECT_TRUE(a != Q(1, 2.0001f, 3, 4));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so == fails even for two identical NaN quaternions, and !=
    // must then hold.
    EXPECT_FALSE(Q(nan, 0, 0, 0) == Q(nan, 0, 0, 0));
    EXPECT_TRUE(Q(0, 0, nan, 0) != Q(0, 0, 0, 0));
}

TEST(QuaternionRotation, AxisRotation)
{
    // w is the cosine of half the angle, the vector part the axis times its sine. Turning x onto y
    // fixes the sense as right-handed.
    const Q q = Q::fromAxisRot(Vector3f(0, 0, 1), 90);
    expectNear(q, {kHalfRoot2, 0, 0, kHalfRoot2});
    expectNear<3>(q.rotMatrix() * Vector3f(1, 0, 0), {0, 1, 0});
    // The axis is not normalised: its length scales the vector part.
    expectNear(Q::fromAxisRot(Vector3f(0, 2, 0), 180), {0, 0, 2, 0});
    expectNear(Qd::fromAxisRot(vmath::Vector3<double>(1, 0, 0), 60), {std::sqrt(0.75), 0.5, 0, 0}, 1e-15);
}

TEST(QuaternionRotation, RotationMatrixRotatesLikeRodrigues)
{
    struct Case {
        vmath_test::Vec3d axis;
        float degrees;
    };
    const double r3 = 1 / std::sqrt(3.0);
    // The axes need length 1, because the reference formula assumes it and fromAxisRot does not
    // normalise; (0.6, 0, -0.8) qualifies, as 0.36 + 0.64 = 1.
    const Case cases[] = {
        {{1, 0, 0}, 90}, {{0, 1, 0}, -30}, {{0, 0, 1}, 200}, {{r3, r3, r3}, 120}, {{0.6, 0, -0.8}, 47},
    };
    const Vector3f inputs[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(-0.5f, 2, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees);
        const Vector3f axis(static_cast<float>(c.axis[0]), static_cast<float>(c.axis[1]),
                            static_cast<float>(c.axis[2]));
        const Q q = Q::fromAxisRot(axis, c.degrees);
        for (const Vector3f& v : inputs) {
            const auto expected = vmath_test::rodrigues({v.x, v.y, v.z}, c.axis, c.degrees);
            expectNear<3>(q.rotMatrix() * v, expected);
            expectNear<3>(q.transform() * v, expected);
            // The sandwich q v ~q rotates the same way.
            const Q sandwich = q * Q(0, v) * ~q;
            expectNear<3>(sandwich.v, expected);
        }
    }
}

TEST(QuaternionRotation, MatrixElementsOfANonUnitQuaternion)
{
    // (w, x, y, z) = (1, 2, 3, 4): no normalisation before forming the matrix.
    const double rows[3][3] = {{-49, 4, 22}, {20, -39, 20}, {10, 28, -25}};
    // The first row is 1 - 2(9 + 16) = -49, 2(6 - 4) = 4 and 2(8 + 3) = 22. The entry mirrored to
    // the 4 is 2(6 + 4) = 20, so a transposed matrix fails.
    expectMatrixNear<3>(Q(1, 2, 3, 4).rotMatrix(), rows, 0);
    const Matrix4<float> t = Q(1, 2, 3, 4).transform();
    expectMatrixNear<4>(t, {{-49, 4, 22, 0}, {20, -39, 20, 0}, {10, 28, -25, 0}, {0, 0, 0, 1}}, 0);
}

TEST(QuaternionRotation, EulerAnglesComposeXThenYThenZ)
{
    expectNear(Q::fromEulerAngles(0, 0, 0), {1, 0, 0, 0}, 0);
    // With a single angle set, the result must match the plain axis rotation, which ties each
    // argument to its axis and sign.
    EXPECT_EQ(Q::fromEulerAngles(90, 0, 0), Q::fromAxisRot(Vector3f(1, 0, 0), 90));
    EXPECT_EQ(Q::fromEulerAngles(0, 90, 0), Q::fromAxisRot(Vector3f(0, 1, 0), 90));
    EXPECT_EQ(Q::fromEulerAngles(0, 0, -45), Q::fromAxisRot(Vector3f(0, 0, 1), -45));

    const float angles[][3] = {{30, 45, 60}, {-20, 110, 75}, {90, 0, 90}};
    const Vector3f input(0.3f, -2, 1.5f);
    for (const auto& a : angles) {
        SCOPED_TRACE(::testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        const Q q = Q::fromEulerAngles(a[0], a[1], a[2]);
        // Its matrix is Rx * Ry * Rz, the convention of Vector3::rotate.
        expectNear<3>(q.rotMatrix() * input, vmath_test::rotateXYZ({input.x, input.y, input.z}, a[0], a[1], a[2]));
        Vector3f rotated = input;
        rotated.rotate(a[0], a[1], a[2]);
        expectNear(q.rotMatrix() * input, rotated);
    }
}

TEST(QuaternionFromMatrix, EachBranchAndTies)
{
    struct Case {
        const char* what;
        double rows[3][3];
        std::array<double, 4> expected;
    };
    const double h = kHalfRoot2;
    // A positive trace selects the w case, otherwise the largest diagonal entry decides. The last
    // two rows are no rotations and only pin ties. For the diagonal (0.5, 0.5, -1) the trace is 0
    // and y = sqrt(1 + 0.5 - 0.5 + 1) / 2 = 0.707; the x case would put that same number in x.
    const Case cases[] = {
        {"identity, positive trace", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 0, 0, 0}},
        {"half turn about x", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 1, 0, 0}},
        {"half turn about y", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 0, 1, 0}},
        {"half turn about z", {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 0, 1}},
        {"m00 = m11 above m22 takes the y case", {{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, -1}}, {0, 0, h, 0}},
        {"all equal takes the z case", {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {0, 0, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix3<float> m3 =
            fromRows<Matrix3<float>>({{float(c.rows[0][0]), float(c.rows[0][1]), float(c.rows[0][2])},
                                      {float(c.rows[1][0]), float(c.rows[1][1]), float(c.rows[1][2])},
                                      {float(c.rows[2][0]), float(c.rows[2][1]), float(c.rows[2][2])}});
        expectNear(Q::fromMatrix(m3), c.expected, 1e-6);
        // The loops overwrite only the upper 3x3 block and leave the translation outside it, so an
        // unchanged result shows that fromMatrix ignores it.
        Matrix4<double> m4 = Matrix4<double>::createTranslation(5, 6, 7, 1);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                m4(r + 1, col + 1) = c.rows[r][col];
        }
        expectNear(Qd::fromMatrix(m4), c.expected, 1e-12);
    }
}

TEST(QuaternionFromMatrix, RoundTripsThroughTheRotationMatrix)
{
    const double r3 = 1 / std::sqrt(3.0);
    // The trace is 1 + 2 cos(angle). At 170 degrees it is about -0.97, which sends those three
    // through the x, y and z cases.
    const struct {
        Vector3f axis;
        float degrees;
    } cases[] = {
        {{1, 0, 0}, 30},
        {{0, 1, 0}, 100},
        {{0, 0, 1}, -60},
        {{1, 0, 0}, 170},
        {{0, 1, 0}, 170},
        {{0, 0, 1}, 170},
        {{float(r3), float(r3), float(r3)}, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.axis.toString() << " " << c.degrees);
        const Q q = Q::fromAxisRot(c.axis, c.degrees);
        Q back = Q::fromMatrix(q.rotMatrix());
        // q and -q are the same rotation.
        if (back.w * q.w + back.v.dotProduct(q.v) < 0)
            back = -back;
        expectNear(back, {q.w, q.v.x, q.v.y, q.v.z}, 1e-5);
        EXPECT_EQ(Q::fromMatrix(q.transform()), Q::fromMatrix(q.rotMatrix()));
    }
}

TEST(QuaternionInterpolation, LerpAndSlerp)
{
    const Q a(1, 2, 3, 4), b(3, -2, 5, 0);
    expectNear(a.lerp(0.25f, b), {1.5, 1, 3.5, 3});

    const Q identity(1, 0, 0, 0);
    const Q quarter = Q::fromAxisRot(Vector3f(0, 0, 1), 90);
    // Slerp turns at an even rate: a third of 90 degrees is 30. A normalised lerp would match at
    // one half but miss here.
    EXPECT_EQ(identity.slerp(0.5f, quarter), Q::fromAxisRot(Vector3f(0, 0, 1), 45));
    EXPECT_EQ(identity.slerp(1 / 3.0f, quarter), Q::fromAxisRot(Vector3f(0, 0, 1), 30));
    EXPECT_EQ(identity.slerp(0, quarter), identity);
    EXPECT_EQ(identity.slerp(1, quarter), quarter);
    // The ends turn about different axes. Their dot product is cos 40 * cos 30 = 0.663, so each
    // end should have a dot product of about 0.912 with the midpoint.
    const Qd tilt = Qd::fromAxisRot(vmath::Vector3<double>(1, 0, 0), 80);
    const Qd turn = Qd::fromAxisRot(vmath::Vector3<double>(0, 1, 0), -60);
    const Qd mid = tilt.slerp(0.5, turn);
    // Halfway in angle: equally far from both ends, and of unit length.
    const double toTilt = mid.w * tilt.w + mid.v.dotProduct(tilt.v);
    const double toTurn = mid.w * turn.w + mid.v.dotProduct(turn.v);
    EXPECT_NEAR(toTilt, toTurn, 1e-12);
    EXPECT_NEAR(mid.length(), 1, 1e-12);
}

// For opposite ends the given 0.3 has no effect: a lerp by 0.5 yields 1 + 0.5 * (-2) = 0, whereas
// 0.3 would leave w at 0.4.
TEST(QuaternionInterpolation, SlerpDegenerateCases)
{
    const Q identity(1, 0, 0, 0);
    // theta 0: this, unchanged.
    const Q same = identity.slerp(0.7f, identity);
    expectNear(same, {1, 0, 0, 0}, 0);
    // Opposite: c = -1, sinTheta 0, so lerp(0.5, q), the zero quaternion.
    expectNear(identity.slerp(0.3f, Q(-1, 0, 0, 0)), {0, 0, 0, 0}, 0);
    // c just above 1 has no arccosine: NaN components.
    const Q beyond = identity.slerp(0.5f, Q(1.001f, 0, 0, 0));
    EXPECT_TRUE(std::isnan(beyond.w));
    EXPECT_TRUE(std::isnan(beyond.v.x));
}

TEST(QuaternionText, ExactForm)
{
    // Numbers carry six significant digits, which is why 1234567 turns into 1.23457e+06.
    EXPECT_EQ(Q(1, 0, 0, 0).toString(), "Re: 1 Im: [0,0,0]");
    EXPECT_EQ(Q::fromAxisRot(Vector3f(0, 0, 1), 90).toString(), "Re: 0.707107 Im: [0,0,0.707107]");
    EXPECT_EQ(Qd(-0.5, 1234567, 2, -3).toString(), "Re: -0.5 Im: [1.23457e+06,2,-3]");
}

} // namespace
