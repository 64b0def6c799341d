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
#include <QTest>

#include <algorithm>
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
};

// A circle of 90 px radius drawn in 1.35 s through the X server, 90
// pointer positions, over the head, whose painting frames take longer than
// the moves: every position reaches the stroke, however the frames lag.
TEST_F(StrokePointerTest, EveryPointerPositionOfAQuickStrokeReachesTheStroke)
{
    openHead();
    QWidgetOpenGL3D* view = window->m_widgets3D[0];
    view->setThreshold(volume(0)->getUmax() / 8);
    view->setEnabledThreshold(1);
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    window->ui->m_buttomPaint->click();
    QApplication::processEvents();
    view->updateGL();
    window->raise();
    QApplication::processEvents();
    const QPoint centre = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    const int steps = 90;
    std::vector<std::pair<int, int>> circle;
    for (int i = 1; i <= steps; ++i) {
        const double a = 2.0 * M_PI * i / steps;
        circle.emplace_back(centre.x() + static_cast<int>(std::lround(90.0 * std::cos(a))),
                            centre.y() + static_cast<int>(std::lround(90.0 * std::sin(a))));
    }
    // The press goes to the view, which lies under the pointer once the
    // server has moved it there; the view has taken the press once it keeps
    // every motion event.
    const QPoint start(centre.x() + 90, centre.y());
    pointer.moveTo(start.x(), start.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 5000));
    pointer.pressLeft();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents); }, 5000));
    std::thread drawing([&] { pointer.path(circle, 15); });
    // The circle's last position, seen from its first, ends the stroke: once
    // it is in, every position before it that reached the view is too. The
    // events are delivered without pause, as the viewer's event loop does.
    const int dx = circle.back().first - circle.front().first;
    const int dy = circle.back().second - circle.front().second;
    const auto ended = [&] {
        const int n = zorvControl::m_size_points;
        const vmath::Vector3<float>& first = zorvControl::m_points_paint[0];
        const vmath::Vector3<float>& last = zorvControl::m_points_paint[std::max(0, n - 1)];
        // Rows count from the bottom.
        return n > 1 && last.x - first.x == dx && first.y - last.y == dy;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
    }
    drawing.join();
    EXPECT_TRUE(ended());
    EXPECT_EQ(zorvControl::m_size_points, steps);
    pointer.releaseLeft();
    // The release ends the stroke with its surface.
    EXPECT_TRUE(QTest::qWaitFor([] { return !zorvControl::m_status_paint; }, 10000));
    EXPECT_EQ(zorvControl::meshes.size(), 1u);
    // Outside a stroke Qt merges motion events again.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

} // namespace
