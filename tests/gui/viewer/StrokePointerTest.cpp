// The pointer driven through the X server, as a user's mouse drives it.
// The events go to whichever window lies under the pointer, so this test
// runs alone on its display (see CMakeLists.txt).

#include "InteractionFixture.h"
#include "QWidgetOpenGL3D.h"
#include "Ui_QMainWindowZORV.h"
#include "XTestPointer.h"
#include "zorvAcquisition.h"
#include "zorvControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace {

class StrokePointerTest : public zorvtest::InteractionTest {
protected:
    void TearDown() override
    {
        if (window) {
            window->on_m_buttomReset_clicked();
        }
        InteractionTest::TearDown();
    }

    // The head open with its threshold on, Paint pressed and the window on
    // top; the view's centre on the screen.
    QPoint armStroke()
    {
        openHead();
        QWidgetOpenGL3D* view = window->m_widgets3D[0];
        view->setThreshold(volume(0)->getUmax() / 8);
        view->setEnabledThreshold(1);
        window->ui->m_buttomPaint->click();
        QApplication::processEvents();
        view->updateGL();
        window->raise();
        window->activateWindow();
        // The window takes its place on the screen once it is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QApplication::processEvents();
        return view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    }

    // Moves the pointer to `start` and waits until the server has it there.
    static void moveTo(XTestPointer& pointer, const QPoint& start)
    {
        pointer.moveTo(start.x(), start.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 5000));
    }

    // Takes events without pause, as the viewer's event loop does, until
    // the stroke holds `count` positions or 10 s have passed.
    static void takeEventsUntilTheStrokeHolds(int count)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (zorvControl::m_size_points < count && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
        }
    }

    // Releases the button and checks that the stroke built its surface.
    static void endStroke(XTestPointer& pointer)
    {
        pointer.releaseLeft();
        EXPECT_TRUE(QTest::qWaitFor([] { return !zorvControl::m_status_paint; }, 10000));
        EXPECT_EQ(zorvControl::meshes.size(), 1u);
        // Outside a stroke Qt merges motion events again.
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    }
};

// A circle of 90 px radius drawn in 1.35 s through the X server, 90
// pointer positions, over the head, whose painting frames take longer than
// the moves: every position reaches the stroke, however the frames lag.
TEST_F(StrokePointerTest, EveryPointerPositionOfAQuickStrokeReachesTheStroke)
{
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    const QPoint centre = armStroke();
    const int steps = 90;
    std::vector<std::pair<int, int>> circle;
    for (int i = 1; i <= steps; ++i) {
        const double a = 2.0 * M_PI * i / steps;
        circle.emplace_back(centre.x() + static_cast<int>(std::lround(90.0 * std::cos(a))),
                            centre.y() + static_cast<int>(std::lround(90.0 * std::sin(a))));
    }
    moveTo(pointer, QPoint(centre.x() + 90, centre.y()));
    QSignalSpy pressed(window->m_widgets3D[0], &QWidgetOpenGL3D::lastFocus);
    pointer.pressLeft();
    ASSERT_TRUE(pressed.wait(5000));
    std::thread drawing([&] { pointer.path(circle, 15); });
    takeEventsUntilTheStrokeHolds(steps);
    drawing.join();
    ASSERT_EQ(zorvControl::m_size_points, steps);
    // Rows count from the bottom.
    const vmath::Vector3<float>& first = zorvControl::m_points_paint[0];
    const vmath::Vector3<float>& last = zorvControl::m_points_paint[steps - 1];
    EXPECT_EQ(last.x - first.x, circle.back().first - circle.front().first);
    EXPECT_EQ(first.y - last.y, circle.back().second - circle.front().second);
    endStroke(pointer);
}

// Paint pressed, the user presses and moves on while the viewer is still
// busy with a frame: the press and the first moves wait in the X queue
// together, and none of those moves is merged either.
TEST_F(StrokePointerTest, MovesQueuedBehindTheFrameThatTakesThePressReachTheStroke)
{
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    const QPoint centre = armStroke();
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    const int steps = 40;
    std::vector<std::pair<int, int>> square;
    for (int i = 1; i <= steps; ++i) {
        const int side = (i - 1) / 10;
        const int along = 10 * ((i - 1) % 10 + 1);
        const int offsets[4][2] = {{along, 0}, {100, along}, {100 - along, 100}, {0, 100 - along}};
        square.emplace_back(centre.x() - 50 + offsets[side][0], centre.y() - 50 + offsets[side][1]);
    }
    moveTo(pointer, QPoint(centre.x() - 50, centre.y() - 50));
    // This thread takes no event while the press and every move are sent.
    pointer.pressLeft();
    pointer.path(square, 0);
    pointer.sync();
    takeEventsUntilTheStrokeHolds(steps);
    EXPECT_EQ(zorvControl::m_size_points, steps);
    endStroke(pointer);
}

} // namespace
