/*
 * Checks the 3x3 and 4x4 matrices of vmath, from storage and arithmetic through inverses and
 * rotations to view and projection builders and text output. Expected matrices are mostly written
 * as rows, through fromRows and expectMatrixNear, while the storage tests read the column-major
 * data array directly. EXPECT_EQ on two matrices uses their own operator==, which tolerates small
 * differences and lets NaN pass, so tests that care about exact or non-finite elements look at the
 * elements themselves. Integer matrices appear where truncation shows how a result is computed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "VmathTestSupport.h"
#include "vmath.h"

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector3f;
using vmath::Vector4;
using vmath_test::expectMatrixNear;
using vmath_test::expectNear;
using vmath_test::fromRows;

namespace {

using M3 = Matrix3<float>;
using M4 = Matrix4<float>;
using M4d = Matrix4<double>;

// Fills the storage so that each element's value is its own index in data. A value read through an
// accessor then tells directly which element was reached, and an element that a setter should
// leave alone is easy to recognise.
M4 sequence()
{
    float values[16];
    for (int k = 0; k < 16; ++k)
        values[k] = static_cast<float>(k);
    return M4(values);
}

// Looks at the elements one by one because operator== does not count NaN as a difference, so
// comparing with an expected matrix could not reveal it.
bool allFinite(const M4& m)
{
    for (float e : m.data) {
        if (!std::isfinite(e))
            return false;
    }
    return true;
}

TEST(MatrixStorage, DefaultIsIdentity)
{
    const M4 m4;
    // The diagonal of an N by N matrix lies N + 1 apart in the flat array: 0, 5, 10, 15 here and
    // 0, 4, 8 for the 3x3 below.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m4.data[k], (k == 0 || k == 5 || k == 10 || k == 15) ? 1 : 0) << k;
    const Matrix3<int> m3;
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(m3.data[k], (k == 0 || k == 4 || k == 8) ? 1 : 0) << k;

    // No element of sequence() already has its identity value (element 0 is 0, element 1 is 1), so
    // identity() has to write all sixteen to pass.
    M4 changed = sequence();
    changed.identity();
    EXPECT_EQ(changed, M4());
    // The matrices hold their elements and nothing else, so their size is that of a plain array.
    static_assert(sizeof(M4) == 16 * sizeof(float));
    static_assert(sizeof(Matrix3<double>) == 9 * sizeof(double));
}

TEST(MatrixStorage, ColumnMajorWithTranslationInElementsTwelveToFourteen)
{
    const M4 t = M4::createTranslation(1, 2, 3, 1);
    EXPECT_EQ(t.data[12], 1);
    EXPECT_EQ(t.data[13], 2);
    EXPECT_EQ(t.data[14], 3);
    EXPECT_EQ(t.data[15], 1);
    EXPECT_EQ(t.at(3, 0), 1);
    EXPECT_EQ(t(1, 4), 1);
    EXPECT_EQ(t(3, 4), 3);

    // at(column, row) from 0 and (row, column) from 1 name the same element.
    struct Case {
        int column, row, index;
    };
    // The index is column * 4 + row. For column 2, row 1 that is 2 * 4 + 1 = 9, which the
    // one-based form reaches as m(2, 3), with the row first. The two accessors differ both in
    // their base and in the order of their arguments.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 4}, {3, 0, 12}, {0, 3, 3}, {2, 1, 9}, {3, 3, 15}, {1, 2, 6}};
    M4 m = sequence();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << ", row " << c.row);
        EXPECT_EQ(m.at(c.column, c.row), c.index);
        EXPECT_EQ(m(c.row + 1, c.column + 1), c.index);
    }
    // Both accessors return references, so a write through either one changes the same element 9.
    m.at(2, 1) = -1;
    EXPECT_EQ(m.data[9], -1);
    m(2, 3) = -2;
    EXPECT_EQ(m.data[9], -2);

    Matrix3<double> m3;
    // With three rows to a column the index is 2 * 3 + 0 = 6.
    m3.at(2, 0) = 7;
    EXPECT_EQ(m3.data[6], 7);
    EXPECT_EQ(m3(1, 3), 7);
    // The conversion to a pointer hands out the matrix's own array and no copy, so the pointer is
    // valid only as long as the matrix.
    const float* p = m;
    EXPECT_EQ(p, m.data);
}

TEST(MatrixStorage, Constructors)
{
    // The outer index is the column, although the initialiser reads like rows: 13 opens the fourth
    // group and so sits in row 1, column 4, while 4 ends the first group and sits in row 4, column
    // 1.
    const float columns[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const M4 fromArray(columns);
    EXPECT_EQ(fromArray(1, 4), 13);
    EXPECT_EQ(fromArray(4, 1), 4);

    const Vector4<float> vectors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const M4 fromVectors(vectors);
    EXPECT_EQ(fromVectors, fromArray);
    EXPECT_EQ(fromVectors.at(1, 2), 7);

    // A flat array is taken in storage order too: row 1, column 2 is element 3, which holds 4.
    const double values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Matrix3<double> m3(values);
    EXPECT_EQ(m3(1, 2), 4);
    Matrix3<double> assigned;
    EXPECT_EQ(&(assigned = values), &assigned);
    EXPECT_EQ(assigned, m3);
}

TEST(MatrixStorageDeathTest, IndicesAreAsserted)
{
    // The patterns are the text of the failed conditions, so these expectations need a build that
    // keeps assertions. at(-1, 9) breaks both limits and must report x, which fixes the order of
    // the checks.
    M4 m4;
    const M3 m3;
    EXPECT_DEATH((void)m4.at(4, 0), "x >= 0 && x < 4");
    EXPECT_DEATH((void)m4.at(0, -1), "y >= 0 && y < 4");
    EXPECT_DEATH((void)m4.at(-1, 9), "x >= 0 && x < 4");
    EXPECT_DEATH((void)m4(0, 1), "i >= 1 && i <= 4");
    EXPECT_DEATH((void)m4(1, 5), "j >= 1 && j <= 4");
    EXPECT_DEATH((void)m3.at(3, 0), "x >= 0 && x < 3");
    EXPECT_DEATH((void)m3.at(0, 3), "y >= 0 && y < 3");
    EXPECT_DEATH((void)m3(4, 1), "i >= 1 && i <= 3");
    EXPECT_DEATH((void)m3(1, 0), "j >= 1 && j <= 3");
}

TEST(MatrixArithmetic, ElementwiseAndScalar)
{
    const M3 a = fromRows<M3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const M3 b = fromRows<M3>({{9, 8, 7}, {6, 5, 4}, {3, 2, 1}});
    expectMatrixNear<3>(a + b, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}});
    expectMatrixNear<3>(a - b, {{-8, -6, -4}, {-2, 0, 2}, {4, 6, 8}});
    expectMatrixNear<3>(a + 1.0f, {{2, 3, 4}, {5, 6, 7}, {8, 9, 10}});
    expectMatrixNear<3>(a - 1.0f, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    expectMatrixNear<3>(a * 2.0f, {{2, 4, 6}, {8, 10, 12}, {14, 16, 18}});
    expectMatrixNear<3>(a / 2.0f, {{0.5, 1, 1.5}, {2, 2.5, 3}, {3.5, 4, 4.5}});
    expectMatrixNear<3>(a.lerp(0.5f, b), {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}});
    // The weight belongs to the argument: 1 + 0.25 * (9 - 1) = 3 in the first element. The halfway
    // case above could not tell the two ends apart, as it gives the same result with a and b
    // exchanged.
    expectMatrixNear<3>(a.lerp(0.25f, b), {{3, 3.5, 4}, {4.5, 5, 5.5}, {6, 6.5, 7}});
}

TEST(MatrixProduct, RowTimesColumnAndRightFactorActsFirst)
{
    const M3 a = fromRows<M3>({{1, 2, 0}, {0, 1, 3}, {4, 0, 1}});
    const M3 b = fromRows<M3>({{2, 0, 1}, {1, 1, 0}, {0, 3, 1}});
    // Row 1 of a times column 1 of b is 1 * 2 + 2 * 1 + 0 * 0 = 4; in the other order the same
    // element is 2 * 1 + 0 * 0 + 1 * 4 = 6.
    expectMatrixNear<3>(a * b, {{4, 2, 1}, {1, 10, 3}, {8, 3, 5}});
    expectMatrixNear<3>(b * a, {{6, 4, 1}, {1, 3, 3}, {4, 3, 10}});

    const Matrix4<int> p = fromRows<Matrix4<int>>({{1, 2, 3, 4}, {0, 1, 0, 0}, {2, 0, 1, 0}, {0, 0, 0, 1}});
    const Matrix4<int> q = fromRows<Matrix4<int>>({{0, 1, 0, 0}, {1, 0, 0, 2}, {0, 0, 1, 0}, {3, 0, 0, 1}});
    expectMatrixNear<4>(p * q, {{14, 1, 3, 8}, {1, 0, 0, 2}, {0, 2, 1, 0}, {3, 0, 0, 1}}, 0);

    // Translate after scaling: T * S applied to a point scales first.
    const M4 ts = M4::createTranslation(1, 2, 3, 1) * M4::createScale(2, 2, 2);
    expectNear<4>(ts * Vector4<float>(1, 1, 1, 1), {3, 4, 5, 1});
    // Here the translation acts first and is scaled along with the point: (1, 1, 1) moves to (2,
    // 3, 4) and doubles to (4, 6, 8).
    const M4 st = M4::createScale(2, 2, 2) * M4::createTranslation(1, 2, 3, 1);
    expectNear<4>(st * Vector4<float>(1, 1, 1, 1), {4, 6, 8, 1});

    // The target is also both factors, so the product has to be finished before any element of it
    // is stored.
    M3 square = a;
    square = square * square;
    expectMatrixNear<3>(square, {{1, 4, 6}, {12, 1, 6}, {8, 8, 1}});
}

TEST(MatrixProduct, MatrixTimesVector)
{
    const M4 m = fromRows<M4>({{1, 2, 3, 10}, {4, 5, 6, 20}, {7, 8, 9, 30}, {0, 0, 0, 1}});
    // w weighs the last column: the first component is 1 * 1 + 3 * -1 + 10 * 1 = 8 for a point
    // with w = 1, and -2 for a direction with w = 0.
    expectNear<4>(m * Vector4<float>(1, 0, -1, 1), {8, 18, 28, 1});
    expectNear<4>(m * Vector4<float>(1, 0, -1, 0), {-2, -2, -2, 0});
    // A 3-vector meets the upper-left 3x3 block only: no translation.
    expectNear<3>(m * Vector3f(1, 0, -1), {-2, -2, -2});
    expectNear<3>(M4::createTranslation(1, 2, 3, 1) * Vector3f(0, 0, 0), {0, 0, 0});
    expectNear<4>(M4::createTranslation(1, 2, 3, 1) * Vector4<float>(0, 0, 0, 1), {1, 2, 3, 1});
    // ... and no division by w.
    expectNear<3>(M4::createTranslation(0, 0, 0, 2) * Vector3f(2, 4, 6), {2, 4, 6});

    const M3 r = fromRows<M3>({{0, -1, 0}, {1, 0, 0}, {0, 0, 2}});
    expectNear<3>(r * Vector3f(1, 2, 3), {-2, 1, 6});
}

TEST(MatrixEquality, ToleranceIsEpsilonAndNaNDoesNotMakeUnequal)
{
    struct Case {
        const char* what;
        int index;
        float delta;
        bool equal;
    };
    // The deltas of 4e-5 and 5e-5 enclose the tolerance from both sides. Signs and positions vary
    // so that a comparison without the absolute value, or one that skips some elements, would
    // fail.
    const Case cases[] = {
        {"4e-5 in the first element", 0, 4e-5f, true},  {"-4e-5 in the translation", 13, -4e-5f, true},
        {"5e-5 in the first element", 0, 5e-5f, false}, {"5e-5 in the last element", 15, 5e-5f, false},
        {"-1e-3 in the middle", 6, -1e-3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M4 a, b;
        // Both elements are overwritten, since a diagonal one starts as 1. Against 0 the
        // difference is exactly delta, with no rounding near 1.
        a.data[c.index] = 0;
        b.data[c.index] = c.delta;
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
    M4 withNaN;
    withNaN.data[7] = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a NaN element does not register as a difference. Equality
    // therefore does not show that a matrix is finite.
    EXPECT_TRUE(withNaN == M4());
    EXPECT_FALSE(withNaN != M4());

    Matrix3<int> i3;
    EXPECT_TRUE(i3 == Matrix3<int>());
    i3(2, 2) = 2;
    EXPECT_TRUE(i3 != Matrix3<int>());
}

TEST(MatrixTranspose, SwapsRowsAndColumnsAndLeavesThisUnchanged)
{
    const M4 m = sequence();
    const M4 t = m.transpose();
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
    }
    EXPECT_EQ(m, sequence());
    // Transposing twice must lead back to the start, which holds for any matrix and so needs no
    // expected values.
    EXPECT_EQ(t.transpose(), m);
    const Matrix3<int> a = fromRows<Matrix3<int>>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    expectMatrixNear<3>(a.transpose(), {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, 0);
}

TEST(MatrixDeterminant, HandComputedValues)
{
    // Expanded along the first row: 2 * (3 * 4 - 2 * 1) + 1 * (1 * 4 - 2 * 0) = 20 + 4 = 24.
    EXPECT_FLOAT_EQ(fromRows<M3>({{2, -1, 0}, {1, 3, 2}, {0, 1, 4}}).det(), 24);
    EXPECT_FLOAT_EQ(fromRows<M3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).det(), 0);
    EXPECT_EQ(fromRows<Matrix3<int>>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}).det(), -1);

    struct Case {
        const char* what;
        double rows[4][4];
        double det;
    };
    // The triangular value is the product of the diagonal, 1 * 2 * -3 * 0.5 = -3. In the general
    // matrix, column 2 has a single non-zero element, the 1 in row 3; its minor is -30 and its
    // sign negative, which gives 30. The last matrix has a second row that is twice the first,
    // hence 0.
    const Case cases[] = {
        {"diagonal", {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}, 120},
        {"two rows swapped", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, -1},
        {"upper triangular", {{1, 7, -3, 2}, {0, 2, 5, 1}, {0, 0, -3, 8}, {0, 0, 0, 0.5}}, -3},
        {"general", {{1, 0, 2, -1}, {3, 0, 0, 5}, {2, 1, 4, -3}, {1, 0, 5, 0}}, 30},
        {"rank 3", {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(fromRows<M4d>(c.rows).det(), c.det, 1e-12);
        // A determinant does not change under transposition, so a mix-up of rows and columns
        // inside det() would not show in the values alone, but an uneven expansion would.
        EXPECT_NEAR(fromRows<M4d>(c.rows).transpose().det(), c.det, 1e-12);
    }
    // These are the general and the upper triangular case, picked by position: reordering the
    // table would change the expected product of 30 and -3.
    const M4d a = fromRows<M4d>(cases[3].rows);
    const M4d b = fromRows<M4d>(cases[2].rows);
    EXPECT_NEAR((a * b).det(), 30 * -3, 1e-9);
}

TEST(MatrixInverse, RoundTrips)
{
    const M4 cases[] = {
        M4::createTranslation(1, 2, 3, 1),
        M4::createScale(2, -0.5f, 4),
        M4::createRotationAroundAxis(30, -45, 110),
        M4::createTranslation(-4, 0.5f, 9, 1) * M4::createRotationAroundAxis(10, 20, 30) * M4::createScale(1, 2, 3),
        M4::createFrustum(-1, 3, -2, 2, 1, 10),
        fromRows<M4>({{1, 0, 2, -1}, {3, 0, 0, 5}, {2, 1, 4, -3}, {1, 0, 5, 0}}),
    };
    // Each matrix must be invertible. The inverse is tried from both sides, inverted back and
    // compared with the inverse of the transpose, and the determinants must multiply to 1, all
    // without a hand-written inverse.
    for (const M4& m : cases) {
        SCOPED_TRACE(m.toString());
        const M4 inv = m.inverse();
        EXPECT_EQ(m * inv, M4());
        EXPECT_EQ(inv * m, M4());
        EXPECT_EQ(inv.inverse(), m);
        EXPECT_EQ(m.transpose().inverse(), inv.transpose());
        EXPECT_NEAR(m.det() * inv.det(), 1, 1e-4);
    }

    const M4 t = M4::createTranslation(1, 2, 3, 1);
    const M4 tInv = t.inverse();
    EXPECT_EQ(t, M4::createTranslation(1, 2, 3, 1));
    // The elements are compared directly because matrix equality would accept a much larger error
    // here than EXPECT_FLOAT_EQ does.
    EXPECT_FLOAT_EQ(tInv.data[12], -1);
    EXPECT_FLOAT_EQ(tInv.data[13], -2);
    EXPECT_FLOAT_EQ(tInv.data[14], -3);

    // A rotation's inverse is its transpose.
    const M4 r = M4::createRotationAroundAxis(15, 70, -40);
    EXPECT_EQ(r.inverse(), r.transpose());
    const M3 r3 = M3::createRotationAroundAxis(15, 70, -40);
    EXPECT_EQ(r3.inverse(), r3.transpose());

    const M3 a = fromRows<M3>({{2, -1, 0}, {1, 3, 2}, {0, 1, 4}});
    // The expected elements are the transposed cofactors over the determinant 24. The first is (3
    // * 4 - 2 * 1) / 24 = 10 / 24.
    expectMatrixNear<3>(
        a.inverse(),
        {{10 / 24.0, 4 / 24.0, -2 / 24.0}, {-4 / 24.0, 8 / 24.0, -4 / 24.0}, {1 / 24.0, -2 / 24.0, 7 / 24.0}});
    EXPECT_EQ(a * a.inverse(), M3());
}

TEST(MatrixInverse, SingularGivesNonFiniteElements)
{
    // The second row is twice the first, so the determinant is 0. inverse() reports this neither
    // by an exception nor by a flag: a caller can notice it from the elements, or by testing det()
    // beforehand.
    const M4 singular = fromRows<M4>({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 2}});
    EXPECT_FALSE(allFinite(singular.inverse()));
    const M3 singular3 = fromRows<M3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // allFinite takes a 4x4 matrix, so the 3x3 result is searched here. One infinite or NaN
    // element is enough.
    bool anyNonFinite = false;
    for (float e : singular3.inverse().data)
        anyNonFinite = anyNonFinite || !std::isfinite(e);
    EXPECT_TRUE(anyNonFinite);
}

TEST(MatrixInverse, IntegerForms)
{
    // Determinant 1: exact.
    const Matrix3<int> u = fromRows<Matrix3<int>>({{1, 2, 0}, {0, 1, 0}, {0, 0, 1}});
    expectMatrixNear<3>(u.inverse(), {{1, -2, 0}, {0, 1, 0}, {0, 0, 1}}, 0);
    // Determinant 2: the reciprocal 0.5 truncates to 0.
    const Matrix3<int> d = fromRows<Matrix3<int>>({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    expectMatrixNear<3>(d.inverse(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0);
    // Matrix4 divides each cofactor by the determinant in integer division.
    const Matrix4<int> d4 = fromRows<Matrix4<int>>({{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    // The determinant is 2. The first cofactor is 1, and 1 / 2 truncates to 0; the other diagonal
    // cofactors are 2, and 2 / 2 leaves 1.
    expectMatrixNear<4>(d4.inverse(), {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0);
    const Matrix4<int> t4 = Matrix4<int>::createTranslation(5, -6, 7, 1);
    EXPECT_EQ(t4.inverse(), Matrix4<int>::createTranslation(-5, 6, -7, 1));
}

TEST(MatrixRotation, NegatedAnglesAboutEachAxis)
{
    struct Case {
        float x, y, z;
        Vector3f v;
        std::array<double, 3> expected;
    };
    // The combined cases tell the order of the factors apart. With 90 about x and z, the z factor
    // takes (1, 0, 0) to (0, -1, 0) and the x factor takes that to (0, 0, 1). Were x applied
    // first, it would leave the vector alone and the result would be (0, -1, 0).
    const Case cases[] = {
        {0, 0, 90, {1, 0, 0}, {0, -1, 0}},
        {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {0, 90, 0, {0, 0, 1}, {-1, 0, 0}},
        // Mx * My * Mz: the z factor acts first.
        {90, 0, 90, {1, 0, 0}, {0, 0, 1}},
        {0, 90, 90, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        expectNear<3>(M3::createRotationAroundAxis(c.x, c.y, c.z) * c.v, c.expected);
        expectNear<3>(M4::createRotationAroundAxis(c.x, c.y, c.z) * c.v, c.expected);
        expectNear<4>(M4::createRotationAroundAxis(c.x, c.y, c.z) * Vector4<float>(c.v, 1),
                      {c.expected[0], c.expected[1], c.expected[2], 1});
    }
    // The same quarter turn through Vector3::rotate goes the other way.
    Vector3f v(1, 0, 0);
    v.rotate(0, 0, 90);
    expectNear<3>(v, {0, 1, 0});
}

TEST(MatrixRotation, EqualsRotateWithOppositeSigns)
{
    const float angles[][3] = {{30, 45, 60}, {-20, 110, 75}, {270, -33, 12.5f}};
    const Vector3f input(0.3f, -2, 1.5f);
    for (const auto& a : angles) {
        SCOPED_TRACE(::testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        // rotate changes its vector in place, so it works on a copy and input stays the same for
        // each set of angles.
        const Vector3f expected = [&] {
            Vector3f v = input;
            v.rotate(-a[0], -a[1], -a[2]);
            return v;
        }();
        expectNear(M4::createRotationAroundAxis(a[0], a[1], a[2]) * input, expected);
        // The double version is held against the test support's own rotation, to a much tighter
        // tolerance. Its vector is widened from the float input so that both sides start from
        // identical values.
        expectNear<3>(M4d::createRotationAroundAxis(a[0], a[1], a[2]) * Vector3<double>(input.x, input.y, input.z),
                      vmath_test::rotateXYZ({input.x, input.y, input.z}, -a[0], -a[1], -a[2]), 1e-12);
    }
}

TEST(MatrixRotation, ElementPositionsAndFourthRowAndColumn)
{
    const double phi = 30;
    const double c = std::cos(phi * vmath_test::kPi / 180), s = std::sin(phi * vmath_test::kPi / 180);
    // A rotation by -phi about z, as the registration slice view builds it.
    expectMatrixNear<4>(M4::createRotationAroundAxis(0, 0, static_cast<float>(-phi)),
                        {{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    expectMatrixNear<4>(M4::createRotationAroundAxis(static_cast<float>(phi), 0, 0),
                        {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}});
    expectMatrixNear<4>(M4::createRotationAroundAxis(0, static_cast<float>(phi), 0),
                        {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
    expectMatrixNear<3>(M3::createRotationAroundAxis(0, 0, static_cast<float>(phi)),
                        {{c, s, 0}, {-s, c, 0}, {0, 0, 1}});
}

TEST(MatrixRotation, IntegerRadiansAreTruncated)
{
    // 45 degrees truncate to 0 radians: the identity.
    EXPECT_EQ(Matrix3<int>::createRotationAroundAxis(0, 0, 45), Matrix3<int>());
    // 90 degrees truncate to 1 radian, whose sine and cosine truncate to 0.
    expectMatrixNear<3>(Matrix3<int>::createRotationAroundAxis(0, 0, 90), {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, 0);
    // The sine and cosine elements drop to 0 as above, while the 1 on the turning axis and the one
    // in the fourth row remain.
    expectMatrixNear<4>(Matrix4<int>::createRotationAroundAxis(90, 0, 0),
                        {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}, 0);
}

TEST(MatrixTransformParts, TranslationRotationAndScaleAccessors)
{
    // A perspective matrix has 0 in element 15, so the 1 found there afterwards must come from
    // setTranslation. Element 11 keeps its -1: the rest of the fourth row is not reset.
    M4 m = M4::Perspective(60, 1, 1, 10);
    ASSERT_EQ(m.data[15], 0);
    m.setTranslation(4, 5, 6);
    EXPECT_EQ(m.data[12], 4);
    EXPECT_EQ(m.data[13], 5);
    EXPECT_EQ(m.data[14], 6);
    EXPECT_EQ(m.data[15], 1);
    EXPECT_EQ(m.data[11], -1);
    m.setTranslation(Vector3f(-1, -2, -3));
    EXPECT_EQ(m.getTranslation(), Vector3f(-1, -2, -3));

    M4 r = M4::createTranslation(7, 8, 9, 1);
    const M3 q = fromRows<M3>({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    // Replaces the upper-left 3x3 block alone; the translation (7, 8, 9) has to survive.
    r.setRotation(q);
    expectMatrixNear<4>(r, {{0, -1, 0, 7}, {1, 0, 0, 8}, {0, 0, 1, 9}, {0, 0, 0, 1}});

    // The scale is the diagonal itself: a quarter turn of a uniform scale has
    // no diagonal in x and y.
    const M4 turned = M4::createRotationAroundAxis(0, 0, 90) * M4::createScale(2, 2, 2);
    expectNear<3>(turned.getScale(), {0, 0, 2});
    // Starting from sequence() shows what the setters leave alone: elements 1 and 15 still hold
    // their own index after the diagonal has been written.
    M4 s = sequence();
    s.setScale(3);
    expectNear<3>(s.getScale(), {3, 3, 3});
    EXPECT_EQ(s.data[1], 1);
    s.setScale(1, 2, 3);
    expectNear<3>(s.getScale(), {1, 2, 3});
    s.setScale(Vector3f(4, 5, 6));
    expectNear<3>(s.getScale(), {4, 5, 6});
    EXPECT_EQ(s.data[15], 15);
    expectMatrixNear<4>(M4::createScale(2, 3, 4), {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}});
    // The fourth argument goes into element 15 as it is.
    EXPECT_EQ(M4::createTranslation(1, 2, 3, 0.5f).data[15], 0.5f);
}

TEST(MatrixLookAt, EyeToOriginCenterDownNegativeZ)
{
    struct Case {
        Vector3f eye, center, up;
    };
    // In the last case the up vector is not perpendicular to the line of sight, so createLookAt
    // has to straighten it before the rotation block can be orthonormal.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{3, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {-2, 0.5f, 4}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eye.toString());
        const M4 m = M4::createLookAt(c.eye, c.center, c.up);
        const float distance = (c.center - c.eye).length();
        expectNear<4>(m * Vector4<float>(c.eye, 1), {0, 0, 0, 1});
        // The view looks along negative z, so the centre lies straight ahead at minus its distance
        // from the eye.
        expectNear<4>(m * Vector4<float>(c.center, 1), {0, 0, -distance, 1});
        // The up direction lands in the upper half of the view plane.
        EXPECT_GT((m * c.up).y, 0);
        EXPECT_NEAR((m * c.up).x, 0, 1e-6);
        // The rotation block is orthonormal.
        M4 block = m;
        // Without the translation, the matrix times its transpose is the identity exactly when the
        // rotation block has perpendicular unit rows.
        block.setTranslation(0, 0, 0);
        EXPECT_EQ(block * block.transpose(), M4());
    }
    // Looking down -x from +x: world -z is the view's +x.
    const M4 side = M4::createLookAt(Vector3f(3, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    // The rows are the view's right, up and backward directions in world coordinates. The -3 is
    // minus the eye's component along the backward direction (1, 0, 0).
    expectMatrixNear<4>(side, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, -3}, {0, 0, 0, 1}});

    // With the eye at the centre the viewing direction has length 0 and cannot be normalised, and
    // the result is not finite. The caller has to keep the two points apart.
    const M4 degenerate = M4::createLookAt(Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    EXPECT_FALSE(allFinite(degenerate));
}

TEST(MatrixProjection, Orthographic)
{
    // Near and far are distances along negative z: z = -1 gives 2 / 9 - 11 / 9 = -1, and z = -10
    // gives 20 / 9 - 11 / 9 = 1. In y the range from -1 to 3 is scaled by 2 / 4 and shifted by
    // -0.5 to centre it.
    const M4 m = M4::createOrtho(-2, 2, -1, 3, 1, 10);
    expectMatrixNear<4>(m, {{0.5, 0, 0, 0}, {0, 0.5, 0, -0.5}, {0, 0, -2 / 9.0, -11 / 9.0}, {0, 0, 0, 1}});
    expectNear<4>(m * Vector4<float>(2, 3, -1, 1), {1, 1, -1, 1});
    expectNear<4>(m * Vector4<float>(-2, -1, -10, 1), {-1, -1, 1, 1});
    // The 3D views' square of [-1.3, 1.3].
    const M4 view = M4::createOrtho(-1.3f, 1.3f, -1.3f, 1.3f, -1, 1);
    expectNear<3>((view * Vector4<float>(1.3f, -1.3f, 0, 1)).xyz(), {1, -1, 0});
    // A near distance of -1 puts the near plane at z = +1, which is why that point ends at depth
    // -1.
    expectNear<3>((view * Vector4<float>(0.65f, 0, 1, 1)).xyz(), {0.5, 0, -1});
}

TEST(MatrixProjection, Frustum)
{
    const M4 m = M4::createFrustum(-1, 1, -1, 1, 1, 10);
    expectMatrixNear<4>(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -11 / 9.0, -20 / 9.0}, {0, 0, -1, 0}});

    // An off-centre frustum maps its near corners and far plane to the
    // normalised cube.
    const M4 off = M4::createFrustum(-1, 3, -2, 2, 2, 8);
    // xyz() divides by w. For this corner the product has x = 3 + 0.5 * -2 = 2 and w = 2, which
    // gives 1.
    expectNear<3>((off * Vector4<float>(3, 2, -2, 1)).xyz(), {1, 1, -1});
    expectNear<3>((off * Vector4<float>(-1, -2, -2, 1)).xyz(), {-1, -1, -1});
    // The far plane is 8 / 2 = 4 times as distant as the near one, so its right edge is at 3 * 4 =
    // 12 and its bottom edge at -2 * 4 = -8.
    expectNear<3>((off * Vector4<float>(12, -8, -8, 1)).xyz(), {1, -1, 1});
}

TEST(MatrixProjection, PerspectiveFromFieldOfView)
{
    const M4 unguarded = M4::Perspective_vmath(90, 1, 1, 10);
    expectMatrixNear<4>(unguarded, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -11 / 9.0, -20 / 9.0}, {0, 0, -1, 0}});

    struct Case {
        float fovy, aspect, zNear, zFar;
    };
    const Case cases[] = {{90, 1, 1, 10}, {60, 1.5f, 0.5f, 100}, {35, 0.75f, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fovy << " " << c.aspect);
        // The symmetric frustum through the near plane's edges.
        const float top = c.zNear * static_cast<float>(std::tan(c.fovy * vmath_test::kPi / 360));
        const float right = top * c.aspect;
        const M4 frustum = M4::createFrustum(-right, right, -top, top, c.zNear, c.zFar);
        EXPECT_EQ(M4::Perspective_vmath(c.fovy, c.aspect, c.zNear, c.zFar), frustum);
        EXPECT_EQ(M4::Perspective(c.fovy, c.aspect, c.zNear, c.zFar), frustum);
        // Checked on its own because this element must be exactly 0, which the tolerant comparison
        // above does not establish.
        EXPECT_EQ(M4::Perspective(c.fovy, c.aspect, c.zNear, c.zFar).data[15], 0);
    }
}

TEST(MatrixProjection, GuardedPerspectiveReturnsIdentityOnDegenerateInput)
{
    // An aspect of 0, equal planes and a field of view of 0 would each lead to a division by zero.
    // Perspective answers them with the identity, so a caller gets a usable matrix but no sign of
    // the bad input; Perspective_vmath passes the non-finite elements on.
    EXPECT_EQ(M4::Perspective(60, 0, 1, 10), M4());
    EXPECT_EQ(M4::Perspective(60, 1, 5, 5), M4());
    EXPECT_EQ(M4::Perspective(0, 1, 1, 10), M4());
    EXPECT_FALSE(allFinite(M4::Perspective_vmath(60, 1, 5, 5)));
    EXPECT_FALSE(allFinite(M4::Perspective_vmath(0, 1, 1, 10)));
    EXPECT_FALSE(allFinite(M4::Perspective_vmath(60, 0, 1, 10)));
}

TEST(MatrixText, ExactForms)
{
    // Float and int matrices print alike for whole numbers, and each row, the last one included,
    // ends with a line break.
    EXPECT_EQ(M3().toString(), "|\t1\t0\t0\t|\n|\t0\t1\t0\t|\n|\t0\t0\t1\t|\n");
    EXPECT_EQ(Matrix3<int>().toString(), "|\t1\t0\t0\t|\n|\t0\t1\t0\t|\n|\t0\t0\t1\t|\n");
    // Rows come out as rows: the translation ends each line.
    M4 m = M4::createTranslation(1.5f, -2, 1234567, 1);
    m(2, 1) = 0.1f;
    // Numbers have six significant digits, as in a default stream, so 1234567 becomes 1.23457e+06.
    // The 0.1 set at row 2, column 1 opens the second line.
    EXPECT_EQ(m.toString(), "|\t1\t0\t0\t1.5\t|\n"
                            "|\t0.1\t1\t0\t-2\t|\n"
                            "|\t0\t0\t1\t1.23457e+06\t|\n"
                            "|\t0\t0\t0\t1\t|\n");
}

} // namespace
