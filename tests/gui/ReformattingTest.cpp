#include "InteractionFixture.h"
#include "MeshValidator.h"
#include "QWidgetOpenGL3D.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "XTestPointer.h"
#include "zorvControl.h"
#include "zorvHalfMesh.h"
#include "zorvRender3D.h"
#include "zorvSurfaceBuilder.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using zorvtest::InteractionTest;

// Surfaces, layers and modes are program-wide: every test leaves none.
class ReformattingTest : public InteractionTest {
protected:
    void TearDown() override
    {
        if (window) {
            window->on_m_buttomReset_clicked();
        }
        InteractionTest::TearDown();
    }

    QWidgetOpenGL3D* view3D() { return window->m_widgets3D[0]; }

    // The 3D view shows the head itself: the noise below the threshold is
    // transparent, so the depth map follows the scalp.
    void showHeadSurface()
    {
        view3D()->setThreshold(volume(0)->getUmax() / 8);
        view3D()->setEnabledThreshold(1);
    }

    // Paint pressed, a frame drawn in paint mode, then a closed stroke
    // round a circle and the release.
    void paintCircle(const QPointF& centre, double radius)
    {
        ASSERT_TRUE(ui()->m_buttomPaint->isEnabled());
        ui()->m_buttomPaint->click();
        ASSERT_TRUE(zorvControl::m_status_paint);
        // The frames of the stroke, as the view paints them while the user
        // paints, at the size the window has settled to.
        QApplication::processEvents();
        view3D()->updateGL();
        const int steps = 90;
        const QPointF start = centre + QPointF(radius, 0.0);
        zorvtest::press(view3D(), start);
        // The press frames the focused view, which may resize it; the view
        // repaints (and reads its depth map again) before the stroke goes on.
        QApplication::processEvents();
        for (int i = 1; i <= steps; ++i) {
            const double a = 2.0 * M_PI * i / steps;
            zorvtest::moveHeld(view3D(), centre + QPointF(radius * std::cos(a), radius * std::sin(a)));
        }
        view3D()->updateGL();
        zorvtest::release(view3D(), start);
        QApplication::processEvents();
        view3D()->updateGL();
    }

    Ui_QMainWindowZORV* ui() { return window->ui; }

    // Mean difference of the channels over the pixels of `image` within
    // `inner` of the centre (inside) or beyond `outer` (outside).
    static double meanDifference(const QImage& a, const QImage& b, const QPointF& centre, double inner,
                                 double outer)
    {
        EXPECT_EQ(a.size(), b.size());
        double sum = 0.0;
        long count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const double r = std::hypot(x - centre.x(), y - centre.y());
                if ((inner > 0 && r > inner) || (outer > 0 && r < outer)) {
                    continue;
                }
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    }
};

TEST_F(ReformattingTest, PaintZipCropAndResetOnTheHead)
{
    openHead();
    showHeadSurface();
    QWidgetOpenGL3D* view = view3D();
    // The view framed as focused, at the size it keeps while painting.
    zorvtest::click(view, QPointF(2.0, 2.0));
    QApplication::processEvents();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const double radius = std::min(view->width(), view->height()) * 0.25;
    const QImage plain = frame(view);

    // The first stroke: a surface under the painted disc, on the scalp.
    paintCircle(centre - QPointF(radius * 0.6, 0.0), radius);
    ASSERT_EQ(zorvControl::meshes.size(), 1u);
    EXPECT_FALSE(zorvControl::m_status_paint);
    zorvHalfMesh* first = zorvControl::meshes[0];
    EXPECT_EQ(zorvControl::m_mesh, first);
    EXPECT_TRUE(isValidMesh(*first));
    EXPECT_TRUE(ui()->m_buttomCrop->isEnabled());
    EXPECT_TRUE(ui()->m_buttomReset->isEnabled());
    EXPECT_FALSE(ui()->m_buttomZip->isEnabled());
    {
        // Inner vertices lie on the visible surface, moved 5 mm towards the
        // viewer along their normals: taken back by that, each lies within
        // two voxels of the surface point the depth map has at its pixel.
        const float mm = 2.0f / zorvControl::max_dim_physical;
        int* viewport = zorvControl::viewportMesh;
        const zorvRender3D* renderer = renderer3D(0);
        std::vector<long> ids;
        first->getAllVertices(&ids);
        int checked = 0;
        for (long id : ids) {
            const zorvEntities::Vertex* v = first->getPointerVertex(id);
            if (v->boundary || !v->half) {
                continue;
            }
            const auto* p = static_cast<const zorvEntities::Point3D*>(v->geom);
            const float back[3] = {p->x - p->nx * 5.0f * mm, p->y - p->ny * 5.0f * mm, p->z - p->nz * 5.0f * mm};
            float window[3];
            zorvSurfaceBuilder::glProject(back[0], back[1], back[2], zorvControl::mvpMesh, viewport, window);
            const int column = static_cast<int>(std::lround(window[0]));
            const int row = static_cast<int>(std::lround(window[1]));
            ASSERT_TRUE(column >= 0 && row >= 0 && column < renderer->depthMapWidth() &&
                        row < renderer->depthMapHeight());
            const float depth = renderer->getDepthMap()[row * renderer->depthMapWidth() + column];
            ASSERT_LT(depth, 0.46f);
            float under[3];
            zorvSurfaceBuilder::glhfUnproject(window[0], window[1], depth, zorvControl::mvpMesh, viewport, under);
            const float d = std::sqrt((back[0] - under[0]) * (back[0] - under[0]) +
                                      (back[1] - under[1]) * (back[1] - under[1]) +
                                      (back[2] - under[2]) * (back[2] - under[2]));
            EXPECT_LT(d / mm, 2.0f) << "vertex " << checked;
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }

    // The second stroke overlaps the first; the zip leaves one sound surface.
    paintCircle(centre + QPointF(radius * 0.6, 0.0), radius);
    ASSERT_EQ(zorvControl::meshes.size(), 2u);
    EXPECT_TRUE(ui()->m_buttomZip->isEnabled());
    ui()->m_buttomZip->click();
    ASSERT_EQ(zorvControl::meshes.size(), 1u);
    EXPECT_TRUE(isValidMesh(*zorvControl::meshes[0], MeshShape{1, 1}));
    EXPECT_EQ(zorvControl::m_mesh, zorvControl::meshes[0]);
    EXPECT_FALSE(ui()->m_buttomZip->isEnabled());

    // Crop at 30 mm: inside the painted region deeper anatomy shows, outside
    // the view is as before.
    ASSERT_TRUE(ui()->m_buttomCrop->isEnabled());
    ui()->m_buttomCrop->click();
    EXPECT_TRUE(zorvControl::m_status_crop);
    ASSERT_GT(zorvControl::size_mesh_displaced, 1);
    EXPECT_LE(ui()->m_sliderDepthCR->maximum(), zorvControl::size_mesh_displaced - 1);
    ui()->m_sliderDepthCR->setValue(static_cast<int>(std::lround(35.0f / zorvControl::displace_offset)));
    EXPECT_NEAR(ui()->m_spinBoxDepthCR->value(), 30.0, 0.5);
    const QImage cropped = frame(view);
    EXPECT_GT(meanDifference(cropped, plain, centre, radius * 0.6, 0.0), 30.0);
    EXPECT_LT(meanDifference(cropped, plain, centre, 0.0, radius * 2.2), 3.0);

    // Reset empties the surfaces and the layers it used.
    const int layers = zorvControl::size_mesh_displaced;
    ui()->m_buttomReset->click();
    EXPECT_TRUE(zorvControl::meshes.empty());
    EXPECT_EQ(zorvControl::m_mesh, nullptr);
    for (int k = 0; k < layers; ++k) {
        EXPECT_TRUE(zorvControl::mesh_displaced[k].empty());
        EXPECT_TRUE(zorvControl::mesh_boundary[k].empty());
    }
    EXPECT_FALSE(zorvControl::m_status_crop);
    EXPECT_TRUE(ui()->m_buttomPaint->isEnabled());
    EXPECT_FALSE(ui()->m_buttomReset->isEnabled());
    EXPECT_LT(meanDifference(frame(view), plain, centre, 0.0, 0.0), 1.0);
}

// A circle of 90 px radius drawn in 1.35 s through the X server, 90
// pointer positions, over the head, whose painting frames take longer than
// the moves: every position reaches the stroke, however the frames lag.
TEST_F(ReformattingTest, EveryPointerPositionOfAQuickStrokeReachesTheStroke)
{
    openHead();
    showHeadSurface();
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    ui()->m_buttomPaint->click();
    QApplication::processEvents();
    view3D()->updateGL();
    window->raise();
    QApplication::processEvents();
    const QPoint centre = view3D()->mapToGlobal(QPoint(view3D()->width() / 2, view3D()->height() / 2));
    const int steps = 90;
    std::vector<std::pair<int, int>> circle;
    for (int i = 1; i <= steps; ++i) {
        const double a = 2.0 * M_PI * i / steps;
        circle.emplace_back(centre.x() + static_cast<int>(std::lround(90.0 * std::cos(a))),
                            centre.y() + static_cast<int>(std::lround(90.0 * std::sin(a))));
    }
    // The press grabs the pointer for the view, whatever lies over it later.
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

TEST_F(ReformattingTest, AReleaseBeforeAnyPaintingFrameBuildsNothing)
{
    openMarkedSeries();
    zorvControl::depthMap3D = nullptr;
    ui()->m_buttomPaint->click();
    // No frame between the click and the stroke: no depth map yet.
    const QPointF centre(view3D()->width() / 2.0, view3D()->height() / 2.0);
    zorvtest::press(view3D(), centre);
    for (int i = 1; i <= 40; ++i) {
        zorvtest::moveHeld(view3D(), centre + QPointF(i, i % 7));
    }
    zorvtest::release(view3D(), centre);
    EXPECT_TRUE(zorvControl::meshes.empty());
    EXPECT_FALSE(zorvControl::m_status_paint);
    EXPECT_FALSE(ui()->m_buttomCrop->isEnabled());
    EXPECT_FALSE(ui()->m_buttomReset->isEnabled());
}

TEST_F(ReformattingTest, ADiscardedSurfaceLeavesNoCurrentSurface)
{
    openMarkedSeries();
    ui()->m_buttomPaint->click();
    view3D()->updateGL();
    // A press and release without a stroke: nothing painted.
    zorvtest::click(view3D(), QPointF(view3D()->width() / 2.0, view3D()->height() / 2.0));
    EXPECT_TRUE(zorvControl::meshes.empty());
    EXPECT_EQ(zorvControl::m_mesh, nullptr);
    EXPECT_FALSE(zorvControl::m_status_paint);
}

TEST_F(ReformattingTest, TheDepthSliderReachesOnlyFilledLayers)
{
    // 24 slices of 1 mm: a crop depth of 8 mm, a whole 16 steps of 0.5 mm.
    openMarkedSeries();
    ASSERT_FLOAT_EQ(zorvControl::displace_offset, 0.5f);
    ASSERT_FLOAT_EQ(zorvControl::max_depth_CR, 8.0f);
    EXPECT_EQ(ui()->m_sliderDepthCR->maximum(), 16);
    paintCircle(QPointF(view3D()->width() / 2.0, view3D()->height() / 2.0),
                std::min(view3D()->width(), view3D()->height()) * 0.15);
    ASSERT_EQ(zorvControl::meshes.size(), 1u);
    ui()->m_buttomCrop->click();
    EXPECT_EQ(zorvControl::size_mesh_displaced, 16);
    EXPECT_EQ(ui()->m_sliderDepthCR->maximum(), 15);
    EXPECT_FALSE(ui()->m_buttomCrop->isEnabled());
    EXPECT_FALSE(ui()->m_buttomPaint->isEnabled());
    EXPECT_TRUE(ui()->m_sliderDepthCR->isEnabled());
    EXPECT_TRUE(ui()->m_spinBoxDepthCR->isEnabled());

    // The spin box shows the depth under the surface, kept within its range.
    const struct {
        int value;
        double shown;
    } cases[] = {{15, 2.5}, {12, 1.0}, {3, 0.0}};
    for (const auto& c : cases) {
        ui()->m_sliderDepthCR->setValue(c.value);
        EXPECT_EQ(zorvControl::slider_crop, c.value);
        EXPECT_DOUBLE_EQ(ui()->m_spinBoxDepthCR->value(), c.shown);
    }
}

TEST_F(ReformattingTest, ZipWithOneSurfaceOffersCropAndNoZip)
{
    openMarkedSeries();
    paintCircle(QPointF(view3D()->width() / 2.0, view3D()->height() / 2.0),
                std::min(view3D()->width(), view3D()->height()) * 0.15);
    ASSERT_EQ(zorvControl::meshes.size(), 1u);
    ui()->m_buttomCrop->setEnabled(false);
    window->on_m_buttomZip_clicked();
    EXPECT_TRUE(ui()->m_buttomCrop->isEnabled());
    EXPECT_FALSE(ui()->m_buttomZip->isEnabled());
    EXPECT_FALSE(zorvControl::m_status_zip);
    EXPECT_EQ(zorvControl::meshes.size(), 1u);
}

} // namespace
