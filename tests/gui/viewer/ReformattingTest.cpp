#include "InteractionFixture.h"
#include "LogCapture.h"
#include "MeshValidator.h"
#include "QWidgetOpenGL3D.h"
#include "QtLogCapture.h"
#include "SurfaceFixtures.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "zorvControl.h"
#include "zorvHalfMesh.h"
#include "zorvRender3D.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceTopology.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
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

    // The leftmost and rightmost window columns of the surface's vertices
    // in the painting frame.
    static std::pair<float, float> windowColumns(const zorvHalfMesh& mesh)
    {
        std::pair<float, float> columns(1e9f, -1e9f);
        for (long id : zorvSurfaceTopology::verticesInFaces(&mesh)) {
            const zorvEntities::Point3D* p = zorvSurfaceTopology::point(&mesh, id);
            float at[3];
            zorvSurfaceBuilder::glProject(p->x, p->y, p->z, zorvControl::mvpMesh, zorvControl::viewportMesh, at);
            columns.first = std::min(columns.first, at[0]);
            columns.second = std::max(columns.second, at[0]);
        }
        return columns;
    }

    // Mean difference of the channels over the pixels of `image` within
    // `inner` of the centre (inside) or beyond `outer` (outside).
    static double meanDifference(const QImage& a, const QImage& b, const QPointF& centre, double inner, double outer)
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
    // The second stroke overlaps the first.
    paintCircle(centre + QPointF(radius * 0.6, 0.0), radius);
    ASSERT_EQ(zorvControl::meshes.size(), 2u);
    EXPECT_TRUE(ui()->m_buttomZip->isEnabled());
    {
        // The first surface lies 5 mm in front of the scalp. Its depth as
        // the renderer drew it into the zip's map, with the frame's own
        // matrices, is set against the scalp's depth the renderer read
        // back while painting, pixel by pixel where both are covered.
        view->updateGL();
        const zorvRender3D* renderer = renderer3D(0);
        const vmath::Matrix4<float> drawn = renderer->getProjectionMatrix() * renderer->getModelMatrix();
        const float* surface = renderer->getSurfaceDepthMap1();
        const float* scalp = renderer->getDepthMap();
        const float mm = 2.0f / zorvControl::max_dim_physical;
        std::vector<float> gaps;
        for (int row = 0; row < renderer->depthMapHeight(); ++row) {
            for (int column = 0; column < renderer->depthMapWidth(); ++column) {
                const int i = row * renderer->depthMapWidth() + column;
                if (surface[i] >= 1.0f || scalp[i] >= 0.46f) {
                    continue;
                }
                float front[3];
                float under[3];
                int* viewport = zorvControl::viewportMesh;
                zorvSurfaceBuilder::glhfUnproject(column, row, surface[i], drawn, viewport, front);
                zorvSurfaceBuilder::glhfUnproject(column, row, scalp[i], zorvControl::mvpMesh, viewport, under);
                gaps.push_back(std::hypot(front[0] - under[0], front[1] - under[1], front[2] - under[2]) / mm);
            }
        }
        ASSERT_GT(gaps.size(), 1000u);
        std::sort(gaps.begin(), gaps.end());
        EXPECT_NEAR(gaps[gaps.size() / 2], 5.0f, 1.5f);
        EXPECT_LT(gaps[gaps.size() * 9 / 10], 9.0f);
    }

    // The zip joins the two into one sound surface that spans both: its
    // window columns reach as far left as the first's and as far right as
    // the second's.
    const std::pair<float, float> left = windowColumns(*zorvControl::meshes[0]);
    const std::pair<float, float> right = windowColumns(*zorvControl::meshes[1]);
    const long faces[2] = {countFaces(*zorvControl::meshes[0]), countFaces(*zorvControl::meshes[1])};
    ui()->m_buttomZip->click();
    ASSERT_EQ(zorvControl::meshes.size(), 1u) << "the zip was refused";
    zorvHalfMesh* joined = zorvControl::meshes[0];
    EXPECT_TRUE(isValidMesh(*joined, MeshShape{1, 1, 1}));
    EXPECT_EQ(zorvControl::m_mesh, joined);
    EXPECT_FALSE(ui()->m_buttomZip->isEnabled());
    EXPECT_TRUE(ui()->m_statusBar->currentMessage().isEmpty());
    EXPECT_LT(countFaces(*joined), faces[0] + faces[1]);
    EXPECT_GT(countFaces(*joined), std::max(faces[0], faces[1]));
    const std::pair<float, float> both = windowColumns(*joined);
    EXPECT_LT(both.first, left.first + 3.0f);
    EXPECT_GT(both.second, right.second - 3.0f);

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

// Two surfaces that do not overlap cannot be joined: both stay, Zip stays
// offered, and the status bar says so.
TEST_F(ReformattingTest, ARefusedZipKeepsBothSurfacesAndZip)
{
    openHead();
    showHeadSurface();
    const QPointF centre(view3D()->width() / 2.0, view3D()->height() / 2.0);
    const double radius = std::min(view3D()->width(), view3D()->height()) * 0.12;
    paintCircle(centre - QPointF(radius * 1.8, 0.0), radius);
    paintCircle(centre + QPointF(radius * 1.8, 0.0), radius);
    ASSERT_EQ(zorvControl::meshes.size(), 2u);
    const std::vector<zorvHalfMesh*> before = zorvControl::meshes;
    const long faces[2] = {countFaces(*before[0]), countFaces(*before[1])};
    const bool crop = ui()->m_buttomCrop->isEnabled();
    ASSERT_TRUE(ui()->m_buttomZip->isEnabled());
    {
        // The zip's refusal is told on the mesh's log.
        const LogCapture quiet("zorv.mesh", zorvLog::Level::Warning);
        ui()->m_buttomZip->click();
    }
    ASSERT_EQ(zorvControl::meshes, before);
    EXPECT_EQ(countFaces(*before[0]), faces[0]);
    EXPECT_EQ(countFaces(*before[1]), faces[1]);
    EXPECT_TRUE(isValidMesh(*before[0]));
    EXPECT_TRUE(isValidMesh(*before[1]));
    EXPECT_EQ(zorvControl::m_mesh, before[0]);
    EXPECT_TRUE(ui()->m_buttomZip->isEnabled());
    EXPECT_EQ(ui()->m_buttomCrop->isEnabled(), crop);
    EXPECT_FALSE(zorvControl::m_status_zip);
    EXPECT_TRUE(ui()->m_statusBar->currentMessage().contains("could not be joined"));
}

// A stroke that builds no surface says why in the status bar.
class ReformattingMessageTest : public ReformattingTest {
protected:
    void expectNoSurfaceBecause(const char* reason)
    {
        EXPECT_TRUE(zorvControl::meshes.empty());
        const QString message = ui()->m_statusBar->currentMessage();
        EXPECT_TRUE(message.startsWith("No surface was built")) << message.toStdString();
        EXPECT_TRUE(message.contains(reason)) << message.toStdString();
    }
};

TEST_F(ReformattingMessageTest, AStrokeThatBuildsNothingSaysWhy)
{
    struct Case {
        const char* name;
        double x, y, radius; // fractions of the view's width, height and smaller side
        const char* reason;
    };
    const Case cases[] = {
        {"tiny", 0.5, 0.5, 0.006, "too small"},
        {"over the background", 0.06, 0.06, 0.03, "over the background or outside the view"},
        {"mostly outside the view", 0.5, 0.0, 0.08, "over the background or outside the view"},
    };
    openMarkedSeries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double side = std::min(view3D()->width(), view3D()->height());
        ui()->m_statusBar->clearMessage();
        paintCircle(QPointF(view3D()->width() * c.x, view3D()->height() * c.y), side * c.radius);
        expectNoSurfaceBecause(c.reason);
    }
}

TEST_F(ReformattingMessageTest, AStrokeOnASingleSliceStudySaysWhy)
{
    openSeries(writeSeries(40, 32, 1, [](int, int, int) -> std::uint16_t { return 900; }));
    const double side = std::min(view3D()->width(), view3D()->height());
    paintCircle(QPointF(view3D()->width() / 2.0, view3D()->height() / 2.0), side * 0.2);
    expectNoSurfaceBecause("single slice");
}

// One frame per step of the depth slider, and a burst of steps faster than
// frames shares one frame showing the last step. Each frame of the view
// with a stitching under way writes "draw front_1", which counts them.
TEST_F(ReformattingTest, EachDepthStepIsOneFrameAndABurstOfStepsIsOne)
{
    openMarkedSeries();
    paintCircle(QPointF(view3D()->width() / 2.0, view3D()->height() / 2.0),
                std::min(view3D()->width(), view3D()->height()) * 0.15);
    ASSERT_EQ(zorvControl::meshes.size(), 1u);
    ui()->m_buttomCrop->click();
    QApplication::processEvents();
    QSlider* depth = ui()->m_sliderDepthCR;
    ASSERT_GE(depth->maximum(), 12);
    const auto frames = [](const std::string& out) {
        std::size_t count = 0;
        for (std::size_t at = out.find("draw front_1"); at != std::string::npos; at = out.find("draw front_1", at + 1))
            ++count;
        return count;
    };
    zorvControl::zip_finished = false;
    std::size_t stepped = 0;
    {
        const QtLogCapture log("zorv.renderer.study");
        for (int value = 1; value <= 5; ++value) {
            depth->setValue(value);
            QApplication::processEvents();
        }
        stepped = frames(log.text());
    }
    std::size_t burst = 0;
    {
        const QtLogCapture log("zorv.renderer.study");
        for (int value = 6; value <= 12; ++value)
            depth->setValue(value);
        QApplication::processEvents();
        burst = frames(log.text());
    }
    zorvControl::zip_finished = true;
    EXPECT_EQ(stepped, 5u);
    EXPECT_EQ(burst, 1u);
    EXPECT_EQ(zorvControl::slider_crop, 12);
}

// The zip reads the surface maps of the view the surfaces were painted on,
// even after another study's 3D view, turned and of another size, has
// drawn with two surfaces listed.
TEST_F(ReformattingTest, TheZipReadsTheMapsOfThePaintedView)
{
    openHead();
    openMarkedSeries();
    ui()->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    showHeadSurface();
    QWidgetOpenGL3D* view = view3D();
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    const double radius = std::min(view->width(), view->height()) * 0.25;
    paintCircle(centre - QPointF(radius * 0.6, 0.0), radius);
    paintCircle(centre + QPointF(radius * 0.6, 0.0), radius);
    ASSERT_EQ(zorvControl::meshes.size(), 2u);
    view->updateGL();

    QWidgetOpenGL3D* other = window->m_widgets3D[1];
    ui()->m_tabWidget_reg->setCurrentIndex(1);
    QApplication::processEvents();
    other->resize(other->width() / 2, other->height() - 40);
    zorvtest::press(other, QPointF(10, 10));
    zorvtest::moveHeld(other, QPointF(60, 30));
    zorvtest::release(other, QPointF(60, 30));
    other->updateGL();
    EXPECT_EQ(zorvControl::depthMap_1, renderer3D(0)->getSurfaceDepthMap1());
    EXPECT_EQ(zorvControl::depthMap_2, renderer3D(0)->getSurfaceDepthMap2());

    window->on_m_buttomZip_clicked();
    ASSERT_EQ(zorvControl::meshes.size(), 1u) << "the zip was refused";
    EXPECT_TRUE(isValidMesh(*zorvControl::meshes[0], MeshShape{1, 1, 1}));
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
