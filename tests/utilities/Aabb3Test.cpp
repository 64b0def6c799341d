#include <gtest/gtest.h>

#include <cmath>

#include "VmathTestSupport.h"
#include "vmath.h"

using vmath::Matrix4;
using vmath::Vector3;
using vmath_test::expectNear;

namespace {

using Box = vmath::Aabb3<float>;
using M4 = Matrix4<float>;
using V3 = Vector3<float>;

Box box(V3 min, V3 max)
{
    Box b;
    b.min = min;
    b.max = max;
    return b;
}

TEST(Aabb3Validity, DefaultIsInvalidAndAPointIsValid)
{
    const Box empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_EQ(empty.min, V3(1, 1, 1));
    EXPECT_EQ(empty.max, V3(-1, -1, -1));

    Box point = box(V3(2, 2, 2), V3(2, 2, 2));
    EXPECT_TRUE(point.valid());
    EXPECT_EQ(point.size(), V3(0, 0, 0));
    point.invalidate();
    EXPECT_EQ(point.min, V3(1, 1, 1));
    EXPECT_EQ(point.max, V3(-1, -1, -1));

    // One inverted axis is enough to make a box invalid.
    EXPECT_FALSE(box(V3(0, 0, 1), V3(1, 1, 0)).valid());
    EXPECT_FALSE(box(V3(0, 1, 0), V3(1, 0, 1)).valid());
    EXPECT_FALSE(box(V3(1, 0, 0), V3(0, 1, 1)).valid());
    static_assert(sizeof(vmath::Aabb3<double>) == 6 * sizeof(double));
}

TEST(Aabb3Geometry, CenterExtentSizeAndCorners)
{
    const Box b = box(V3(-1, 0, 2), V3(3, 1, 6));
    expectNear<3>(b.center(), {1, 0.5, 4});
    expectNear<3>(b.extent(), {2, 0.5, 2});
    expectNear<3>(b.size(), {4, 1, 4});

    // Bit 0 picks min.x, bit 1 min.y, bit 2 min.z.
    const std::array<double, 3> corners[8] = {
        {3, 1, 6}, {-1, 1, 6}, {3, 0, 6}, {-1, 0, 6}, {3, 1, 2}, {-1, 1, 2}, {3, 0, 2}, {-1, 0, 2},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectNear<3>(b.point(i), corners[i], 0);
    }
    EXPECT_EQ(b.point(0), b.max);
    EXPECT_EQ(b.point(7), b.min);
}

TEST(Aabb3GeometryDeathTest, CornerIndexIsAsserted)
{
    const Box b;
    EXPECT_DEATH((void)b.point(8), "i < 8");
}

TEST(Aabb3Transform, BoxAroundTheTransformedCorners)
{
    const Box unit = box(V3(0, 0, 0), V3(1, 1, 1));
    struct Case {
        const char* what;
        Box from;
        M4 m;
        std::array<double, 3> min, max;
    };
    const Case cases[] = {
        {"translation", unit, M4::createTranslation(1, 2, 3, 1), {1, 2, 3}, {2, 3, 4}},
        {"mirror in x", unit, M4::createScale(-1, 1, 1), {-1, 0, 0}, {0, 1, 1}},
        // A quarter turn by -90 degrees about z takes (x, y) to (y, -x).
        {"quarter turn", box(V3(0, 0, 0), V3(2, 1, 1)), M4::createRotationAroundAxis(0, 0, 90), {0, -2, 0}, {1, 0, 1}},
        {"eighth turn grows the box",
         unit,
         M4::createRotationAroundAxis(0, 0, 45),
         {0, -std::sqrt(0.5), 0},
         {std::sqrt(2.0), std::sqrt(0.5), 1}},
        // w = 2 for every corner: each is divided by it.
        {"homogeneous w of 2", box(V3(0, 0, 0), V3(2, 4, 6)), M4::createTranslation(0, 0, 0, 2), {0, 0, 0}, {1, 2, 3}},
        // The invalid default box is transformed like the cube from -1 to 1.
        {"default box", Box(), M4(), {-1, -1, -1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Box t = c.from.transformed(c.m);
        EXPECT_TRUE(t.valid());
        expectNear<3>(t.min, c.min);
        expectNear<3>(t.max, c.max);
        const Box product = c.from * c.m;
        EXPECT_EQ(product.min, t.min);
        EXPECT_EQ(product.max, t.max);
        Box inPlace = c.from;
        EXPECT_EQ(&(inPlace *= c.m), &inPlace);
        EXPECT_EQ(inPlace.min, t.min);
        EXPECT_EQ(inPlace.max, t.max);
    }
}

TEST(Aabb3Transform, WOfZeroOrOneIsNotDivided)
{
    // Row 3 of the matrix is (1, 0, 0, 0): corners with x = 0 get w = 0 and
    // corners with x = 1 get w = 1, so none is divided.
    M4 m;
    m(4, 4) = 0;
    m(4, 1) = 1;
    const Box t = box(V3(0, 0, 0), V3(1, 1, 1)).transformed(m);
    expectNear<3>(t.min, {0, 0, 0});
    expectNear<3>(t.max, {1, 1, 1});

    // With x from 2 to 4, w is the corner's x and the box shrinks to x = 1.
    const Box shrunk = box(V3(2, 0, 0), V3(4, 4, 4)).transformed(m);
    expectNear<3>(shrunk.min, {1, 0, 0});
    expectNear<3>(shrunk.max, {1, 2, 2});

    vmath::Aabb3<double> d;
    d.min = Vector3<double>(0, 0, 0);
    d.max = Vector3<double>(1, 2, 3);
    const vmath::Aabb3<double> moved = d.transformed(Matrix4<double>::createTranslation(-1, -1, -1, 1));
    EXPECT_EQ(moved.min, Vector3<double>(-1, -1, -1));
    EXPECT_EQ(moved.max, Vector3<double>(0, 1, 2));
}

} // namespace
