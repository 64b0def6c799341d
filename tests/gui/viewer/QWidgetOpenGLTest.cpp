#include "GLTestHarness.h"
#include "QWidgetOpenGLRayCast.h"
#include "QtLogCapture.h"
#include "RecordingView.h"

#include <QApplication>
#include <QTest>
#include <QX11Info>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace {

class QWidgetOpenGLTest : public zorvtest::GLTest {};

const char* const kGlewReport = "*****************Initializing Glew*****************";

// GLEW's report appears once per run, from the first view to initialise; the
// next view and a repeated call print nothing, and every view runs its own
// initialisation hook and gets its size.
TEST_F(QWidgetOpenGLTest, GlewIsInitialisedOnceAndEveryHookRuns)
{
    const QGLFormat format = zorvtest::coreProfileFormat();
    const QtLogCapture log("zorv.renderer.gl");
    auto first = std::make_unique<RecordingView>(format, nullptr, contextWidget(), nullptr, "first");
    first->resize(123, 45);
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    first->initializeGlew();
    auto second = std::make_unique<RecordingView>(format, nullptr, contextWidget(), nullptr, "second");
    second->resize(64, 32);
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    QApplication::processEvents();
    const std::string out = log.text();

    size_t reports = 0;
    for (size_t at = out.find(kGlewReport); at != std::string::npos; at = out.find(kGlewReport, at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u) << out;
    EXPECT_NE(out.find("Initialize Glew is ok"), std::string::npos) << out;
    EXPECT_EQ(first->initialized, 1);
    EXPECT_EQ(second->initialized, 1);
    ASSERT_FALSE(first->resizes.empty());
    EXPECT_EQ(first->resizes.back(), std::make_pair(123, 45));
    ASSERT_FALSE(second->resizes.empty());
    EXPECT_EQ(second->resizes.back(), std::make_pair(64, 32));
    EXPECT_GE(first->painted, 1);
}

// The X server asks for the view's pixels (an Expose, as when a window over
// it goes away): the view shows the frame it kept, without drawing, unless
// its state changed since (a repaint asked for, a new size) or its last
// frame was a drag's coarser one, which is not kept; what it shows then is
// its new frame, as the read-back sees it.
TEST_F(QWidgetOpenGLTest, AnExposeShowsTheKeptFrameUnlessTheViewChanged)
{
    const QGLFormat format = zorvtest::coreProfileFormat();
    auto view = std::make_unique<RecordingView>(format, nullptr, contextWidget(), nullptr, "view");
    view->resize(96, 64);
    view->colour = {1.0f, 0.0f, 0.0f};
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->updateGL();
    QApplication::processEvents();
    ASSERT_TRUE(QX11Info::isPlatformX11());
    xcb_connection_t* connection = QX11Info::connection();

    struct Case {
        const char* change;
        std::function<void(RecordingView&)> apply;
        bool draws;
        QRgb shown;
    };
    const Case cases[] = {
        {"nothing", [](RecordingView&) {}, false, qRgb(255, 0, 0)},
        {"a repaint asked for", [](RecordingView& v) { v.updateLater(); }, true, qRgb(0, 255, 0)},
        {"a repaint asked for while hidden, which draws nothing",
         [](RecordingView& v) {
             v.hide();
             v.updateGL();
             v.show();
         },
         true, qRgb(0, 255, 0)},
        {"a new size", [](RecordingView& v) { v.resize(80, 64); }, true, qRgb(0, 255, 0)},
        {"a coarser frame drawn, blue",
         [](RecordingView& v) {
             const std::array<float, 3> still = v.colour;
             v.stillFrames = false;
             v.colour = {0.0f, 0.0f, 1.0f};
             v.updateGL();
             v.stillFrames = true;
             v.colour = still;
         },
         true, qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // What the view would draw now: a frame it drew earlier cannot show
        // this.
        view->colour = {0.0f, 1.0f, 0.0f};
        const int painted = view->painted;
        c.apply(*view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        const int paintEvents = view->paintEvents;
        // The whole window, exposed by the server; a window without a
        // background keeps its pixels.
        xcb_clear_area(connection, 1, static_cast<xcb_window_t>(view->winId()), 0, 0, 0, 0);
        xcb_flush(connection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintEvents > paintEvents; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(view->painted > painted, c.draws);
        const QImage shown = view->grabFrameBuffer(false);
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xffffffu, c.shown & 0xffffffu);
        view->colour = {1.0f, 0.0f, 0.0f};
        view->updateGL();
        QApplication::processEvents();
    }
}

// A drag's frame is fitted to the time between two moves from the still
// frame's time alone until a coarser frame shows the part of a frame that
// does not shrink with it; a coarser frame no quicker than the still one
// shows nothing. The scale on each side is the root of the fraction, within
// the coarsest that still shows what is dragged.
TEST(DragFrameFit, TheFractionAndTheScaleThatFitTheTimeBetweenTwoMoves)
{
    const struct {
        const char* name;
        double budget, still, coarse, coarseFraction, fraction;
    } cases[] = {
        {"no coarser frame yet", 30, 120, 0, 0, 0.25},
        {"a still frame that fits", 30, 20, 0, 0, 1.5},
        {"half the still frame does not shrink", 40, 100, 55, 0.1, -0.2},
        {"a fifth does not", 40, 100, 28, 0.1, 0.25},
        {"a coarser frame no quicker", 30, 120, 130, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(QWidgetOpenGL::fractionFitting(c.budget, c.still, c.coarse, c.coarseFraction), c.fraction, 1e-9);
    }
    EXPECT_FLOAT_EQ(QWidgetOpenGLRayCast::dragScale(0.25), 0.5f);
    EXPECT_FLOAT_EQ(QWidgetOpenGLRayCast::dragScale(1.5), 1.0f);
    EXPECT_FLOAT_EQ(QWidgetOpenGLRayCast::dragScale(-0.2), 0.125f);
    EXPECT_FLOAT_EQ(QWidgetOpenGLRayCast::dragScale(0.0001), 0.125f);
}

} // namespace
