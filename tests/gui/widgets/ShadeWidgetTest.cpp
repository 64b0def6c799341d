/*
 * Checks which colour a shade strip reports for a column: colorAt finds the row where the curve
 * set by setPoints crosses that column and returns the shade's pixel there, or 0 where the curve
 * does not reach. Many tests lay a flat curve along one row and read a column in the middle, which
 * turns colorAt into a probe of that row. The last ones cover clamping, change signals and the
 * pinning of end points.
 */
#include "ShadeWidget.h"
#include "HoverPoints.h"
#include "QtTestHelpers.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A 100 x 40 strip, the strip's usual height.
std::unique_ptr<ShadeWidget> strip(ShadeWidget::ShadeType type, int width = 100, int height = 40)
{
    auto shade = std::make_unique<ShadeWidget>(type, nullptr);
    shade->resize(width, height);
    return shade;
}

class ShadeTypeTest : public ::testing::TestWithParam<ShadeWidget::ShadeType> {};

TEST_P(ShadeTypeTest, CurveOfFewerThanTwoPointsCoversNothing)
{
    auto shade = strip(GetParam());
    for (const QPolygonF& points : {QPolygonF(), poly({{50, 0}})}) {
        shade->setPoints(points);
        for (int x : {0, 49, 50, 51, 99}) {
            EXPECT_EQ(shade->colorAt(x), 0u) << points.size() << " points, column " << x;
        }
    }
}

// Both ends of the curve belong to it: 20 and 80 give a colour, 19 and 81 do not. The curve lies
// on row 0, where each shade is strongest, so a 0 there cannot come from the faded end of the
// strip.
TEST_P(ShadeTypeTest, ColumnsOutsideTheCurveGiveZero)
{
    auto shade = strip(GetParam());
    shade->setPoints(poly({{20, 0}, {80, 0}}));

    EXPECT_EQ(shade->colorAt(19), 0u);
    EXPECT_EQ(shade->colorAt(81), 0u);
    EXPECT_NE(shade->colorAt(20), 0u);
    EXPECT_NE(shade->colorAt(80), 0u);
}

TEST_P(ShadeTypeTest, ZeroSizeStripReadsNoPixel)
{
    for (const QSize size : {QSize(0, 0), QSize(0, 40), QSize(100, 0)}) {
        auto shade = strip(GetParam(), size.width(), size.height());
        shade->setPoints(poly({{0, 0}, {100, 40}}));
        for (int x : {0, 1, 50}) {
            EXPECT_EQ(shade->colorAt(x), 0u) << size.width() << " x " << size.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllChannels, ShadeTypeTest,
                         ::testing::Values(ShadeWidget::ShadeRed, ShadeWidget::ShadeGreen, ShadeWidget::ShadeBlue,
                                           ShadeWidget::ShadeAlpha));

TEST(ShadeWidget, ColourShadeFadesFromFullChannelAtTheTopToBlackNearTheBottom)
{
    struct Channel {
        ShadeWidget::ShadeType type;
        int (*value)(QRgb);
    };
    for (const Channel& c : {Channel{ShadeWidget::ShadeRed, qRed}, Channel{ShadeWidget::ShadeGreen, qGreen},
                             Channel{ShadeWidget::ShadeBlue, qBlue}}) {
        auto shade = strip(c.type);
        // One above the largest channel value, 255, so that row 0 passes the comparison.
        int previous = 256;
        for (int row = 0; row <= 40; ++row) {
            shade->setPoints(poly({{0, double(row)}, {100, double(row)}}));
            const QRgb pixel = shade->colorAt(50);
            // The sum equals the one channel only if the other two are zero, as none is negative.
            EXPECT_EQ(qRed(pixel) + qGreen(pixel) + qBlue(pixel), c.value(pixel)) << "one channel only";
            EXPECT_LE(c.value(pixel), previous) << "row " << row;
            previous = c.value(pixel);
        }
        shade->setPoints(poly({{0, 0}, {100, 0}}));
        EXPECT_GE(c.value(shade->colorAt(50)), 240);
        // The lowest 5 % of the strip is black; a point on the bottom edge
        // reads the last row.
        shade->setPoints(poly({{0, 40}, {100, 40}}));
        EXPECT_EQ(c.value(shade->colorAt(50)), 0);
        shade->setPoints(poly({{0, 38}, {100, 38}}));
        EXPECT_EQ(c.value(shade->colorAt(50)), 0);
    }
}

TEST(ShadeWidget, AlphaShadeFadesFromOpaqueAtTheTopToTransparentNearTheBottom)
{
    auto shade = strip(ShadeWidget::ShadeAlpha);
    // Both stops have the same colour, so alpha can vary only with the row, not with the column.
    shade->setGradientStops({{0, QColor(10, 200, 30)}, {1, QColor(10, 200, 30)}});

    shade->setPoints(poly({{0, 0}, {100, 0}}));
    EXPECT_GE(qAlpha(shade->colorAt(50)), 245);
    shade->setPoints(poly({{0, 20}, {100, 20}}));
    // Row 20 is half way down, so alpha should be near 127; the bounds leave room around that.
    EXPECT_GT(qAlpha(shade->colorAt(50)), 100);
    EXPECT_LT(qAlpha(shade->colorAt(50)), 155);
    shade->setPoints(poly({{0, 40}, {100, 40}}));
    EXPECT_EQ(qAlpha(shade->colorAt(50)), 0);
}

TEST(ShadeWidget, ColumnUnderALineReadsTheRowOfTheLineThere)
{
    auto shade = strip(ShadeWidget::ShadeRed);
    auto rowValue = [&](double row) {
        shade->setPoints(poly({{0, row}, {100, row}}));
        return shade->colorAt(30);
    };
    // (0, 0) to (100, 20): at column 30 the line is at row 6; halves go down
    // the strip, to the next row.
    shade->setPoints(poly({{0, 0}, {100, 20}}));
    // Read before rowValue is called, because that puts a flat curve in place of this one.
    const QRgb atLine = shade->colorAt(30);
    EXPECT_EQ(atLine, rowValue(6));
    shade->setPoints(poly({{0, 0}, {100, 25}}));
    EXPECT_EQ(shade->colorAt(30), rowValue(8)); // 7.5 rounds to 8
}

TEST(ShadeWidget, PointsAtOneColumnUseTheFirstOfThem)
{
    auto shade = strip(ShadeWidget::ShadeRed);
    shade->setPoints(poly({{0, 0}, {100, 0}}));
    const QRgb top = shade->colorAt(50);

    // The segment has no width, so no row can be interpolated on it; the first point's row 0 is
    // expected, not 39.
    shade->setPoints(poly({{50, 0}, {50, 39}}));
    EXPECT_EQ(shade->colorAt(50), top);
}

TEST(ShadeWidget, ColumnSharedByTwoSegmentsComesFromTheEarlierOne)
{
    auto shade = strip(ShadeWidget::ShadeRed);
    shade->setPoints(poly({{0, 0}, {100, 0}}));
    const QRgb top = shade->colorAt(50);

    // Column 50 is the end of the first segment, at row 0, and the start of the last, at row 39.
    // Column 51 lies on the last one alone, where row 39 is already black.
    shade->setPoints(poly({{0, 39}, {50, 0}, {50, 39}, {100, 39}}));
    EXPECT_EQ(shade->colorAt(50), top);
    EXPECT_EQ(qRed(shade->colorAt(51)), 0);
}

TEST(ShadeWidget, ConstructorPointsAreClampedIntoTheInitialSize)
{
    // The parent matters: Qt gives a new child widget 100 x 30, while a top-level one starts
    // larger.
    QWidget parent;
    ShadeWidget shade(ShadeWidget::ShadeBlue, &parent);

    EXPECT_EQ(shade.size(), QSize(100, 30));
    EXPECT_EQ(shade.points(), poly({{0, 30}, {100, 20}}));
}

TEST(ShadeWidget, CurveChangesAreReported)
{
    auto shade = strip(ShadeWidget::ShadeGreen);
    QSignalSpy changes(shade.get(), &ShadeWidget::colorsChanged);

    shade->setPoints(poly({{0, 10}, {100, 30}}));
    set_shade_points(poly({{0, 10}, {60, 5}, {100, 30}}), shade.get());

    EXPECT_EQ(changes.count(), 2);
}

TEST(ShadeWidget, ShadePointsArePinnedToTheEdges)
{
    auto shade = strip(ShadeWidget::ShadeGreen);
    set_shade_points(poly({{0, 10}, {60, 5}, {100, 30}}), shade.get());

    // Only the height of an end point may change: (30, 20) becomes (0, 20) and (70, 20) becomes
    // (100, 20).
    shade->hoverPoints()->movePoint(0, {30, 20});
    shade->hoverPoints()->movePoint(2, {70, 20});

    EXPECT_EQ(shade->points(), poly({{0, 20}, {60, 5}, {100, 20}}));
}

} // namespace
