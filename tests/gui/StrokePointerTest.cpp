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
#include <QPushButton>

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
    // The press grabs the pointer for the view.
    pointer.moveTo(centre.x() + 90, centre.y());
    const auto settle = [](int quietMs) {
        for (int i = 0; i < quietMs / 10; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    settle(200);
    pointer.pressLeft();
    std::thread drawing([&] { pointer.path(circle, 15); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (zorvControl::m_size_points < steps && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
    }
    drawing.join();
    settle(300);
    EXPECT_EQ(zorvControl::m_size_points, steps);
    pointer.releaseLeft();
    settle(300);
    EXPECT_EQ(zorvControl::meshes.size(), 1u);
    EXPECT_FALSE(zorvControl::m_status_paint);
    // Outside a stroke Qt merges motion events again.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

} // namespace
