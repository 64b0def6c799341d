/*
 * Drives a HoverPoints with the mouse, touch and resize events of the widget it edits, then
 * compares the points it holds and counts its change signals. The clamping function bound_point is
 * checked on its own, over a table of cases. The fixture shows its widget before a test begins, so
 * that later resizes report a previous size; one test outside it covers the first layout. The
 * touch tests add a device to the same fixture and also check when the mouse may edit again.
 */
#include "HoverPoints.h"
#include "QtTestHelpers.h"
#include "WidgetEvents.h"

#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>
#include <gtest/gtest.h>

#include <memory>

namespace {

using zorvtest::click;
using zorvtest::drag;
using zorvtest::moveHeld;
using zorvtest::press;
using zorvtest::release;

// `lock` combines the Pin flags of HoverPoints; 0 leaves the point free inside the bounds.
struct BoundCase {
    QPointF point;
    int lock;
    QPointF expected;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    PrintTo(c.point, os);
    *os << " lock " << c.lock;
}

class BoundPointTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundPointTest, ClampsIntoTheBoundsAndHonoursLocks)
{
    const BoundCase& c = GetParam();
    const QRectF bounds(10, 20, 100, 50); // right edge 110, bottom edge 70
    EXPECT_EQ(bound_point(c.point, bounds, c.lock), c.expected);
}

// The edges belong to the bounds, so the corner (110, 70) stays as it is. Of two opposite pins,
// left wins over right and top over bottom. A point beyond the left edge goes to that edge even
// when pinned right: x 5 becomes 10, not 110.
INSTANTIATE_TEST_SUITE_P(Cases, BoundPointTest,
                         ::testing::Values(BoundCase{{50, 40}, 0, {50, 40}}, BoundCase{{5, 40}, 0, {10, 40}},
                                           BoundCase{{200, 40}, 0, {110, 40}}, BoundCase{{50, 0}, 0, {50, 20}},
                                           BoundCase{{50, 99}, 0, {50, 70}}, BoundCase{{110, 70}, 0, {110, 70}},
                                           BoundCase{{50, 40}, HoverPoints::PinLeft, {10, 40}},
                                           BoundCase{{50, 40}, HoverPoints::PinRight, {110, 40}},
                                           BoundCase{{50, 40}, HoverPoints::PinLeft | HoverPoints::PinRight, {10, 40}},
                                           BoundCase{{5, 40}, HoverPoints::PinRight, {10, 40}},
                                           BoundCase{{50, 40}, HoverPoints::PinTop, {50, 20}},
                                           BoundCase{{50, 40}, HoverPoints::PinBottom, {50, 70}},
                                           BoundCase{
                                               {50, 40}, HoverPoints::PinTop | HoverPoints::PinBottom, {50, 20}}));

// A shown 200 x 100 widget edited by a HoverPoints.
class HoverPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget = std::make_unique<QWidget>();
        widget->resize(200, 100);
        hover = new HoverPoints(widget.get(), HoverPoints::ShapeCircle);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        // Made last, so that signals sent while the widget is first shown are not counted.
        changes = std::make_unique<QSignalSpy>(hover, &HoverPoints::pointsChanged);
    }

    // Members are destroyed in reverse order, so the spy goes before the widget whose editor it
    // watches.
    std::unique_ptr<QWidget> widget;
    HoverPoints* hover = nullptr;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(HoverPointsTest, LeftClickOnEmptySpaceAddsAPointSortedIntoPlace)
{
    hover->setSortOrder(HoverPoints::SortByX);
    hover->setPoints(poly({{0, 50}, {200, 50}}));
    // Counting starts here, whatever setPoints() itself sent. The same holds for the other tests
    // that clear the spy.
    changes->clear();

    click(widget.get(), {100, 30});

    EXPECT_EQ(hover->points(), poly({{0, 50}, {100, 30}, {200, 50}}));
    // The press that adds the point is the one change; letting go adds none.
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(HoverPointsTest, ClickRightOfEveryPointAddsAtTheEndAndDragsTheNewPoint)
{
    hover->setSortOrder(HoverPoints::SortByX);
    hover->setPoints(poly({{10, 50}, {100, 50}}));

    // One press both adds the point and takes hold of it, so the move that follows drags it with
    // no second press.
    press(widget.get(), {150, 50});
    moveHeld(widget.get(), {160, 20});
    release(widget.get(), {160, 20});

    EXPECT_EQ(hover->points(), poly({{10, 50}, {100, 50}, {160, 20}}));
}

TEST_F(HoverPointsTest, ClickOnOverlappingPointsTakesTheEarlierOne)
{
    hover->setPoints(poly({{50, 50}, {54, 50}}));

    // x 52 is 2 pixels from either point, so only their order decides. The point taken jumps to
    // the cursor and does not keep its offset: it ends at x 52, not 50.
    drag(widget.get(), {52, 50}, {52, 80}, 3);

    EXPECT_EQ(hover->points(), poly({{52, 80}, {54, 50}}));
}

TEST_F(HoverPointsTest, EveryDragStepFiresAChange)
{
    hover->setPoints(poly({{50, 50}}));
    changes->clear();

    drag(widget.get(), {50, 50}, {90, 70}, 4);

    // One per step: pressing exactly on the point and letting go change nothing.
    EXPECT_EQ(changes->count(), 4);
    EXPECT_EQ(hover->points(), poly({{90, 70}}));
}

TEST_F(HoverPointsTest, PointDraggedBeyondTheWidgetStaysOnItsEdges)
{
    hover->setPoints(poly({{50, 50}}));

    press(widget.get(), {50, 50});
    // Each coordinate is clamped on its own: -30 becomes 0, and 500 becomes the height of 100. The
    // drag goes on outside the widget, so the next move still counts.
    moveHeld(widget.get(), {-30, 500});
    EXPECT_EQ(hover->points().at(0), QPointF(0, 100));
    moveHeld(widget.get(), {900, -10});
    EXPECT_EQ(hover->points().at(0), QPointF(200, 0));
    release(widget.get(), {900, -10});
}

TEST_F(HoverPointsTest, RightClickRemovesAFreePointAndKeepsALockedOne)
{
    hover->setPoints(poly({{20, 50}, {100, 50}, {180, 50}}));
    hover->setLock(0, HoverPoints::PinLeft);
    changes->clear();

    click(widget.get(), {20, 50}, Qt::RightButton);
    EXPECT_EQ(hover->points().size(), 3);
    // A right click on a locked point removes nothing but still sends a change.
    // RightClickOnAPinnedPointSendsAnUnchangedTable sees the same through the gradient editor.
    EXPECT_EQ(changes->count(), 1);

    click(widget.get(), {100, 50}, Qt::RightButton);
    EXPECT_EQ(hover->points(), poly({{20, 50}, {180, 50}}));
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(HoverPointsTest, RemovingTheDraggedPointEndsTheDrag)
{
    hover->setSortOrder(HoverPoints::SortByX);
    hover->setPoints(poly({{20, 50}, {100, 50}}));

    press(widget.get(), {100, 50});
    // Right press while the left button still holds the point. The move after it must neither
    // shift the point that is left nor bring the removed one back.
    press(widget.get(), {100, 50}, Qt::RightButton, Qt::LeftButton);
    ASSERT_EQ(hover->points(), poly({{20, 50}}));
    moveHeld(widget.get(), {150, 10});

    EXPECT_EQ(hover->points(), poly({{20, 50}}));
}

TEST_F(HoverPointsTest, RemovingAnEarlierPointKeepsTheDragOnItsPoint)
{
    hover->setPoints(poly({{20, 50}, {100, 50}, {180, 50}}));

    press(widget.get(), {180, 50});
    // Removing point 0 shifts the dragged point from index 2 to 1. The drag must follow it there:
    // holding on to index 2 would reach past the end of the two points left.
    press(widget.get(), {20, 50}, Qt::RightButton, Qt::LeftButton);
    moveHeld(widget.get(), {170, 10});

    EXPECT_EQ(hover->points(), poly({{100, 50}, {170, 10}}));
}

TEST_F(HoverPointsTest, SetPointsUnlocksEveryPoint)
{
    hover->setPoints(poly({{20, 50}, {180, 50}}));
    hover->setLock(0, HoverPoints::PinLeft | HoverPoints::PinTop);
    // The same points again, but without their locks. A pin that survived would keep point 0 on an
    // edge and away from (60, 70).
    hover->setPoints(poly({{20, 50}, {180, 50}}));

    hover->movePoint(0, {60, 70});

    EXPECT_EQ(hover->points().at(0), QPointF(60, 70));
}

TEST_F(HoverPointsTest, ResizeScalesThePoints)
{
    widget->resize(100, 30);
    hover->setPoints(poly({{50, 15}}));
    changes->clear();

    widget->resize(400, 40);

    // Each axis scales by itself: x 50 * 400 / 100 = 200 and y 15 * 40 / 30 = 20. The resize sends
    // one change for all points together.
    EXPECT_EQ(hover->points(), poly({{200, 20}}));
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(HoverPointsTest, CollapsedWidgetKeepsThePointsForItsNextSize)
{
    hover->setPoints(poly({{50, 25}, {200, 100}}));

    widget->resize(0, 100);
    // Makes sure the window really took a width of 0, without which the test would show nothing.
    ASSERT_EQ(widget->width(), 0);
    widget->resize(100, 50);

    // Scaled from 200 x 100, the last size that was not empty, and so halved. Scaling through the
    // width of 0 would have put every x at 0 for good.
    EXPECT_EQ(hover->points(), poly({{25, 12.5}, {100, 50}}));
}

TEST_F(HoverPointsTest, DisabledEditorLetsEventsThroughAndDrawsNothing)
{
    hover->setPoints(poly({{100, 50}}));
    const QImage drawn = widget->grab().toImage();
    hover->setEnabled(false);
    const QImage plain = widget->grab().toImage();

    click(widget.get(), {40, 40});

    EXPECT_EQ(hover->points().size(), 1);
    // The point was drawn at (100, 50) before and is gone now; the pixel there then matches the
    // bare background at (10, 10).
    EXPECT_NE(drawn.pixel(100, 50), plain.pixel(100, 50));
    EXPECT_EQ(plain.pixel(100, 50), plain.pixel(10, 10));
}

// Before the first layout a widget has its initial size and its first resize
// event reports no previous size: the points still follow the real size.
TEST(HoverPointsFirstLayout, PointsSetBeforeTheFirstShowFollowTheShownSize)
{
    QWidget widget;
    widget.resize(100, 30);
    auto* hover = new HoverPoints(&widget, HoverPoints::ShapeCircle);
    hover->setPoints(poly({{50, 15}, {100, 30}}));
    // Qt holds back the resize event of a hidden widget until it is shown, so the points stay as
    // they were set for now.
    widget.resize(400, 40);
    ASSERT_EQ(hover->points(), poly({{50, 15}, {100, 30}}));

    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    // Scaled from the 100 x 30 at which the points were set: x by 4, y by 40 / 30, which takes
    // (100, 30) to the corner (400, 40).
    EXPECT_EQ(hover->points(), poly({{200, 20}, {400, 40}}));
}

class HoverPointsTouchTest : public HoverPointsTest {
protected:
    QTouchDevice* device = QTest::createTouchDevice();
};

TEST_F(HoverPointsTouchTest, SecondFingerTakesTheOtherOfTwoPointsWherever)
{
    hover->setPoints(poly({{20, 50}, {180, 50}}));

    // The sequence sends its event when the temporary is destroyed at the end of the statement, so
    // the next line already sees the result. The finger takes the point near it, which jumps under
    // the finger.
    QTest::touchEvent(widget.get(), device).press(0, QPoint(25, 55), widget.get());
    EXPECT_EQ(hover->points(), poly({{25, 55}, {180, 50}}));

    // The finger lands nearer to the first point, but finger 0 holds that one, so it takes the
    // other from 150 pixels away. stationary(0) reports finger 0 as still down.
    QTest::touchEvent(widget.get(), device).stationary(0).press(1, QPoint(30, 90), widget.get());
    EXPECT_EQ(hover->points(), poly({{25, 55}, {30, 90}}));

    QTest::touchEvent(widget.get(), device).stationary(0).move(1, QPoint(120, 10), widget.get());
    EXPECT_EQ(hover->points(), poly({{25, 55}, {120, 10}}));

    // While fingers hold points, the mouse adds nothing.
    click(widget.get(), {100, 80});
    EXPECT_EQ(hover->points().size(), 2);

    // Lifting both fingers lets both points go: the mouse edits again.
    QTest::touchEvent(widget.get(), device)
        .release(0, QPoint(25, 55), widget.get())
        .release(1, QPoint(120, 10), widget.get());
    click(widget.get(), {100, 80});
    EXPECT_EQ(hover->points().size(), 3);
}

// The finger takes none of the points; Qt turns the touch it leaves unhandled
// into mouse input, which adds a point under the finger and drags it.
TEST_F(HoverPointsTouchTest, FingerFarFromEveryPointTakesNone)
{
    hover->setSortOrder(HoverPoints::SortByX);
    hover->setPoints(poly({{10, 10}, {15, 10}, {20, 10}}));

    QTest::touchEvent(widget.get(), device).press(0, QPoint(190, 95), widget.get());
    QTest::touchEvent(widget.get(), device).move(0, QPoint(150, 60), widget.get());
    QTest::touchEvent(widget.get(), device).release(0, QPoint(150, 60), widget.get());

    // The new point was added at (190, 95) by the press and dragged to (150, 60) by the move.
    EXPECT_EQ(hover->points(), poly({{10, 10}, {15, 10}, {20, 10}, {150, 60}}));
}

TEST_F(HoverPointsTouchTest, CancelledTouchLetsThePointsGo)
{
    hover->setPoints(poly({{20, 50}, {180, 50}}));
    QTest::touchEvent(widget.get(), device).press(0, QPoint(25, 55), widget.get());
    QTouchEvent cancel(QEvent::TouchCancel, device);
    QApplication::sendEvent(widget.get(), &cancel);

    // The mouse adds nothing while a finger holds a point, so a third point shows that the
    // cancelled touch let go.
    click(widget.get(), {100, 80});

    EXPECT_EQ(hover->points().size(), 3);
}

} // namespace
