#include "InteractionFixture.h"
#include "QCheckedTabWidget.h"
#include "QWidgetOpenGL3D.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "zorvAbstractRender.h"
#include "zorvControl.h"
#include "zorvRender3D.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <set>
#include <utility>

namespace {

using zorvtest::InteractionTest;
using Matrix = vmath::Matrix4<float>;
using Quaternion = vmath::Quaternion<float>;

const double kPi = 3.14159265358979323846;
using zorvtest::kBackground3D;

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Angle of the rotation in the upper-left 3x3 block, from its trace.
double rotationAngleDegrees(const Matrix& m)
{
    const double trace = m.at(0, 0) + m.at(1, 1) + m.at(2, 2);
    return degrees(std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0)));
}

// The block's columns are unit vectors at right angles: a rotation with no
// scale or shear in it.
void expectPureRotation(const Matrix& m)
{
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            double dot = 0.0;
            for (int r = 0; r < 3; ++r) {
                dot += m.at(a, r) * m.at(b, r);
            }
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5) << "columns " << a << ", " << b;
        }
    }
}

void wheel(QWidget* widget, int delta)
{
    const QPointF at = widget->rect().center();
    QWheelEvent event(at, widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A drag of one press and the given moves, all with the left button held.
void dragThrough(QWidget* widget, const QPointF& from, const std::vector<QPointF>& moves)
{
    zorvtest::press(widget, from);
    for (const QPointF& p : moves) {
        zorvtest::moveHeld(widget, p);
    }
}

class View3DMouseToolsTest : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        openMarkedSeries();
        useRampTransferFunction(0);
        view3D = window->m_widgets3D[0];
        // Focus frames the view, which shrinks it by the frame's border:
        // that happens once, before the test looks.
        zorvtest::click(view3D, view3D->rect().center());
        QApplication::processEvents();
        centre = view3D->rect().center();
    }

    // The model transform the renderer drew the last frame with.
    Matrix drawnModel()
    {
        view3D->updateGL();
        return renderer3D(0)->getModelMatrix();
    }

    QWidgetOpenGL3D* view3D = nullptr;
    QPointF centre;
};

TEST_F(View3DMouseToolsTest, ARotateDragTurnsThreeDegreesPerEventWhateverTheDistance)
{
    const QImage before = frame(view3D);
    struct Case {
        QPointF motion;
        int events;
        vmath::Vector3<float> axis;
    };
    const Case cases[] = {
        {{200, 0}, 1, {0, 1, 0}}, // horizontal: about the vertical axis
        {{3, 0}, 1, {0, 1, 0}},
        {{0, -40}, 1, {1, 0, 0}}, // vertical: about the horizontal axis
        {{60, 0}, 10, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.motion.x() << ", " << c.motion.y() << " in " << c.events);
        window->ui->m_pushButtonResetMouseTools3D->click();
        std::vector<QPointF> moves;
        for (int i = 1; i <= c.events; ++i) {
            moves.push_back(centre + c.motion * i / c.events);
        }
        dragThrough(view3D, centre, moves);
        zorvtest::release(view3D, moves.back());
        const Matrix m = drawnModel();
        EXPECT_NEAR(rotationAngleDegrees(m), 3.0 * c.events, 1e-2);
        expectPureRotation(m);
        const vmath::Vector3<float> turned = m * c.axis;
        EXPECT_NEAR(turned.x, c.axis.x, 1e-5);
        EXPECT_NEAR(turned.y, c.axis.y, 1e-5);
        EXPECT_NEAR(turned.z, c.axis.z, 1e-5);
    }
    // Thirty degrees about the vertical axis show the head from elsewhere.
    EXPECT_NE(frame(view3D), before);
}

TEST_F(View3DMouseToolsTest, AMotionlessRotateEventKeepsTheLastRotationAndTheVolumeUndistorted)
{
    dragThrough(view3D, centre, {centre + QPointF(10, 0)});
    const Quaternion turned = view3D->rotation();
    const Matrix once = drawnModel();

    // An event at the last position has no direction: q becomes the last
    // rotation with 0.001 added to w, and nothing is drawn differently.
    for (int i = 0; i < 3; ++i) {
        zorvtest::moveHeld(view3D, centre + QPointF(10, 0));
        EXPECT_FLOAT_EQ(view3D->rotation().w, turned.w + 0.001f);
        EXPECT_FLOAT_EQ(view3D->rotation().v.y, turned.v.y);
    }
    EXPECT_EQ(drawnModel(), once);

    // Each such event between real steps grows the quaternion for good; the
    // volume still only turns, 3 degrees a step, and is not scaled.
    for (int i = 2; i <= 30; ++i) {
        zorvtest::moveHeld(view3D, centre + QPointF(10 * i, 0));
        zorvtest::moveHeld(view3D, centre + QPointF(10 * i, 0));
    }
    zorvtest::release(view3D, centre + QPointF(300, 0));
    EXPECT_GT(view3D->rotation().length(), 1.005f);
    const Matrix turnedOn = drawnModel();
    expectPureRotation(turnedOn);
    EXPECT_GT(rotationAngleDegrees(turnedOn), 60.0);
}

TEST_F(View3DMouseToolsTest, ZoomDragAndWheelScaleTheViewDownToATenth)
{
    const double plain = zorvtest::InteractionTest::coverage(frame(view3D), kBackground3D);
    window->ui->m_radioButtonMouseScale3D->click();

    // 250 pixels down in one event: 1 + 250 / 500.
    dragThrough(view3D, centre, {centre + QPointF(0, 250)});
    EXPECT_FLOAT_EQ(view3D->zoomFactor(), 1.5f);
    EXPECT_FLOAT_EQ(drawnModel().at(1, 1), 1.5f);
    EXPECT_GT(coverage(frame(view3D), kBackground3D), plain * 1.3);
    zorvtest::release(view3D, centre + QPointF(0, 250));

    // One notch of the wheel adds a tenth.
    wheel(view3D, 120);
    EXPECT_FLOAT_EQ(view3D->zoomFactor(), 1.6f);
    EXPECT_FLOAT_EQ(drawnModel().at(0, 0), 1.6f);

    // Up to 0.15, then a notch down clamps the factor at 0.1 and leaves the
    // drawing as it was.
    dragThrough(view3D, centre, {centre + QPointF(0, -725)});
    EXPECT_NEAR(view3D->zoomFactor(), 0.15f, 1e-5);
    zorvtest::release(view3D, centre);
    wheel(view3D, -120);
    EXPECT_FLOAT_EQ(view3D->zoomFactor(), 0.1f);
    EXPECT_NEAR(drawnModel().at(2, 2), 0.15f, 1e-5);
    wheel(view3D, 120);
    EXPECT_NEAR(view3D->zoomFactor(), 0.2f, 1e-5);
    EXPECT_NEAR(drawnModel().at(2, 2), 0.2f, 1e-5);
}

TEST_F(View3DMouseToolsTest, MoveDragTranslatesAndResetRestoresTheStart)
{
    const QImage start = frame(view3D);
    window->ui->m_radioButtonMouseMove3D->click();
    dragThrough(view3D, centre, {centre + QPointF(50, 20)});
    zorvtest::release(view3D, centre + QPointF(50, 20));
    const vmath::Vector3<float> moved = drawnModel().getTranslation();
    EXPECT_NEAR(moved.x, 0.5f, 1e-6);
    EXPECT_NEAR(moved.y, -0.2f, 1e-6);
    EXPECT_NEAR(moved.z, 0.0f, 1e-6);
    EXPECT_NE(frame(view3D), start);

    window->ui->m_radioButtonMouseRotation3D->click();
    dragThrough(view3D, centre, {centre + QPointF(0, 30)});
    zorvtest::release(view3D, centre + QPointF(0, 30));
    window->ui->m_radioButtonMouseScale3D->click();
    wheel(view3D, 240);

    window->ui->m_pushButtonResetMouseTools3D->click();
    EXPECT_EQ(drawnModel(), Matrix());
    EXPECT_FLOAT_EQ(view3D->zoomFactor(), 1.0f);
    EXPECT_EQ(view3D->rotation(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(frame(view3D), start);
}

// The 3D views share their transforms only once the study is co-registered:
// each step first adopts what another view published last.
TEST_F(View3DMouseToolsTest, CoRegisteredViewsAdoptTheRotationPublishedLast)
{
    openMarkedSeries();
    QWidgetOpenGL3D* other = window->m_widgets3D[1];
    const QPointF otherCentre = other->rect().center();

    dragThrough(other, otherCentre, {otherCentre + QPointF(40, 0)});
    zorvtest::release(other, otherCentre + QPointF(40, 0));
    EXPECT_EQ(renderer3D(0)->getModelMatrix(), Matrix()) << "not co-registered: the first study keeps its view";

    // Co-registered, with the whole volume as the published clip box.
    zorvControl::m_coregister_ok = true;
    zorvControl::m_clipping_min = vmath::Vector3<float>(0, 0, 1);
    zorvControl::m_clipping_max = vmath::Vector3<float>(1, 1, 0);
    const short otherId = other->getRendered()->getId();
    dragThrough(other, otherCentre, {otherCentre + QPointF(0, 40)});
    // A few motionless events grow the quaternion before it is published.
    for (int i = 0; i < 50; ++i) {
        zorvtest::moveHeld(other, otherCentre + QPointF(0, 40));
    }
    zorvtest::release(other, otherCentre + QPointF(0, 40));
    const Quaternion published = other->rotation();
    EXPECT_EQ(zorvControl::m_coordinated_matrices_last_change_render_3d_id, otherId);
    EXPECT_EQ(zorvControl::m_coordinated_qrotation, published);
    expectPureRotation(zorvControl::m_coordinated_rotationMatrix);
    // The first shared step starts from the shared start, not from the
    // view's own earlier turn.
    EXPECT_NEAR(rotationAngleDegrees(zorvControl::m_coordinated_rotationMatrix), 3.0, 0.01);

    // The first study's view draws the shared rotation, and a move there
    // takes the quaternion over first, then publishes its own translation.
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    const Matrix shown = drawnModel();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(shown.at(c, r), zorvControl::m_coordinated_rotationMatrix.at(c, r), 1e-6);
        }
    }
    window->ui->m_radioButtonMouseMove3D->click();
    dragThrough(view3D, centre, {centre + QPointF(-30, 0)});
    zorvtest::release(view3D, centre + QPointF(-30, 0));
    EXPECT_EQ(view3D->rotation(), published);
    EXPECT_EQ(zorvControl::m_coordinated_matrices_last_change_render_3d_id, view3D->getRendered()->getId());
    EXPECT_NEAR(zorvControl::m_coordinated_translationMatrix.getTranslation().x, -0.3f, 1e-6);
}

class StrokeCaptureTest : public View3DMouseToolsTest {
protected:
    bool painted(int column, int row) const
    {
        const int w = view3D->paintMaskWidth();
        return view3D->paintMask()[static_cast<size_t>(row * w + column)] != 0;
    }

    std::set<std::pair<int, int>> paintedPixels() const
    {
        std::set<std::pair<int, int>> pixels;
        const int w = view3D->paintMaskWidth();
        for (size_t i = 0; i < view3D->paintMask().size(); ++i) {
            if (view3D->paintMask()[i]) {
                pixels.insert({static_cast<int>(i) % w, static_cast<int>(i) / w});
            }
        }
        return pixels;
    }
};

TEST_F(StrokeCaptureTest, PaintModeCapturesTheStrokeIntoTheMaskByWholePixels)
{
    const int h = view3D->height();
    ASSERT_EQ(view3D->paintMaskWidth(), view3D->width());
    ASSERT_EQ(view3D->paintMaskHeight(), h);
    QSignalSpy released(view3D, SIGNAL(releaseMouseOnWidget()));
    zorvControl::m_status_paint = true;

    // Half a pixel of height must not move the byte by half a row.
    dragThrough(view3D, {100.7, 50.5}, {{104.2, 50.5}, {107.9, 53.1}, {107.5, 57.0}, {108.0, 0.3}});
    std::set<std::pair<int, int>> expected;
    for (int x = 101; x <= 104; ++x) {
        expected.insert({x, h - 50}); // straight along the row
    }
    for (int k = 1; k <= 3; ++k) {
        expected.insert({104 + k, h - 50 - k}); // diagonally
    }
    for (int y = 54; y <= 57; ++y) {
        expected.insert({107, h - y}); // then straight down
    }
    // Towards the top row: diagonal first, then straight up. The top row
    // itself lies outside the mask.
    expected.insert({108, h - 56});
    for (int y = 55; y >= 1; --y) {
        expected.insert({108, h - y});
    }
    EXPECT_EQ(paintedPixels(), expected);
    EXPECT_FALSE(painted(104 + view3D->width() / 2, h - 51));

    // The stroke keeps the pointer positions, rows from the bottom.
    ASSERT_EQ(zorvControl::m_size_points, 4);
    EXPECT_FLOAT_EQ(zorvControl::m_points_paint[0].x, 104.2f);
    EXPECT_FLOAT_EQ(zorvControl::m_points_paint[0].y, static_cast<float>(h - 50.5));
    EXPECT_FLOAT_EQ(zorvControl::m_points_paint[3].y, static_cast<float>(h - 0.3));

    // Painting leaves the view as it was: no tool, no wheel.
    wheel(view3D, 120);
    EXPECT_FLOAT_EQ(view3D->zoomFactor(), 1.0f);
    EXPECT_EQ(drawnModel(), Matrix());

    // The release ends the stroke: one stroke per press of Paint.
    zorvtest::release(view3D, {108.0, 0.3});
    EXPECT_FALSE(zorvControl::m_status_paint);
    EXPECT_EQ(zorvControl::m_size_points, 0);
    EXPECT_TRUE(paintedPixels().empty());
    EXPECT_EQ(released.count(), 1);
}

TEST_F(StrokeCaptureTest, OnlyLeftButtonMovesInsideTheViewAreCapturedAndTheStrokeStaysInItsRoom)
{
    zorvControl::m_status_paint = true;
    zorvtest::press(view3D, {10, 10}, Qt::RightButton);
    zorvtest::moveHeld(view3D, {20, 20}, Qt::RightButton);
    zorvtest::moveHeld(view3D, {30, 30}, Qt::LeftButton | Qt::RightButton);
    zorvtest::moveHeld(view3D, {-1, 30});
    zorvtest::moveHeld(view3D, {30, view3D->height() + 0.5});
    EXPECT_EQ(zorvControl::m_size_points, 0);
    EXPECT_TRUE(paintedPixels().empty());

    // Far more moves than the stroke has room for.
    zorvtest::press(view3D, {10, 10});
    for (int i = 0; i < zorvControl::kMaxPaintPoints + 500; ++i) {
        zorvtest::moveHeld(view3D, {10.0 + i % 200, 10.0 + (i / 200) % 100});
    }
    EXPECT_EQ(zorvControl::m_size_points, zorvControl::kMaxPaintPoints);
    EXPECT_TRUE(painted(10 + (zorvControl::kMaxPaintPoints + 499) % 200,
                        view3D->height() - 10 - ((zorvControl::kMaxPaintPoints + 499) / 200) % 100));
    zorvtest::release(view3D, {10, 10});
    EXPECT_EQ(zorvControl::m_size_points, 0);
}

// A view resized while a stroke is painted keeps its mask; the stroke then
// reaches pixels the mask does not have, which are skipped.
using PaintMaskTest = zorvtest::GLTest;

TEST_F(PaintMaskTest, AResizeWhilePaintingKeepsTheMaskAndNoWriteLeavesIt)
{
    QWidgetOpenGL3D view(nullptr, zorvtest::coreProfileFormat(), nullptr, nullptr, Qt::WindowFlags());
    view.resize(200, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.paintMaskWidth(), 200);

    zorvControl::m_status_paint = true;
    view.resize(300, 150);
    QApplication::processEvents();
    ASSERT_EQ(view.height(), 150);
    EXPECT_EQ(view.paintMaskWidth(), 200);
    EXPECT_EQ(view.paintMaskHeight(), 100);

    zorvtest::press(&view, {10, 10});
    zorvtest::moveHeld(&view, {250.5, 140.2});
    std::set<std::pair<int, int>> expected;
    for (int k = 51; k <= 140; ++k) {
        expected.insert({k, 150 - k}); // the diagonal, where the mask has its rows
    }
    for (int x = 141; x < 200; ++x) {
        expected.insert({x, 10}); // then along the row, up to the mask's width
    }
    std::set<std::pair<int, int>> pixels;
    for (size_t i = 0; i < view.paintMask().size(); ++i) {
        if (view.paintMask()[i]) {
            pixels.insert({static_cast<int>(i) % 200, static_cast<int>(i) / 200});
        }
    }
    EXPECT_EQ(pixels, expected);

    // After the stroke the mask follows the view again.
    zorvtest::release(&view, {250.5, 140.2});
    view.resize(320, 160);
    QApplication::processEvents();
    EXPECT_EQ(view.paintMaskWidth(), 320);
    EXPECT_EQ(view.paintMaskHeight(), 160);
}

} // namespace
