/*
 * Checks how the content frame arranges the views it is given, by walking its widget tree: a
 * vertical splitter holds two row splitters, whose slots each hold one view. The views write their
 * names to a shared log when they paint, which makes the order of repaints visible. No test relies
 * on the frame's own bookkeeping, only on its return values, child widgets and that log.
 */
#include "QFrameContentWindow.h"
#include "GLTestHarness.h"
#include "RecordingView.h"

#include <QGridLayout>
#include <QSplitter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

class QFrameContentWindowTest : public zorvtest::GLTest {
protected:
    RecordingView* makeView(const std::string& name)
    {
        // The content frame is the parent from the start, so Qt deletes the view along with it,
        // even a view that was never placed.
        return new RecordingView(zorvtest::coreProfileFormat(), frame.get(), contextWidget(), &paintLog, name);
    }

    // The views of a row, left to right, through their slot frames.
    std::vector<QWidget*> rowViews(int row)
    {
        // Limited to direct children, because the row splitters sit deeper and would match the
        // type as well.
        QSplitter* vertical = frame->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
        auto* splitter = qobject_cast<QSplitter*>(vertical->widget(row));
        std::vector<QWidget*> views;
        for (int i = 0; i < splitter->count(); ++i) {
            // The search goes down through the slot frame, and a slot without a view would add a
            // null entry, which fails the comparison with the expected row.
            views.push_back(splitter->widget(i)->findChild<RecordingView*>());
        }
        return views;
    }

    // Declared before the frame: members are destroyed in reverse order, so the log outlives the
    // views that hold its address.
    std::vector<std::string> paintLog;
    std::unique_ptr<QFrameContentWindow> frame = std::make_unique<QFrameContentWindow>(nullptr);
};

TEST_F(QFrameContentWindowTest, PlacesViewsInTwoRowsAndRefusesASeventh)
{
    std::vector<RecordingView*> views;
    for (const char* name : {"3d", "axial", "sagittal", "coronal"}) {
        views.push_back(makeView(name));
        EXPECT_TRUE(frame->addWidgetOpenGL(views.back()));
    }
    EXPECT_EQ(rowViews(0), (std::vector<QWidget*>{views[0], views[1]}));
    EXPECT_EQ(rowViews(1), (std::vector<QWidget*>{views[2], views[3]}));

    // The first four views fill the rows two by two; after that the fifth joins the end of the top
    // row and the sixth the end of the bottom one.
    views.push_back(makeView("fifth"));
    EXPECT_TRUE(frame->addWidgetOpenGL(views.back()));
    views.push_back(makeView("sixth"));
    EXPECT_TRUE(frame->addWidgetOpenGL(views.back()));
    EXPECT_EQ(rowViews(0), (std::vector<QWidget*>{views[0], views[1], views[4]}));
    EXPECT_EQ(rowViews(1), (std::vector<QWidget*>{views[2], views[3], views[5]}));

    RecordingView* seventh = makeView("seventh");
    EXPECT_FALSE(frame->addWidgetOpenGL(seventh));
    // A refused view keeps the parent it was made with and enters no slot, so both rows stay at
    // three.
    EXPECT_EQ(seventh->parentWidget(), frame.get());
    EXPECT_EQ(rowViews(0).size(), 3u);
    EXPECT_EQ(rowViews(1).size(), 3u);
}

TEST_F(QFrameContentWindowTest, EachViewSitsInItsOwnThinFrameUnderSplitterImages)
{
    RecordingView* view = makeView("3d");
    ASSERT_TRUE(frame->addWidgetOpenGL(view));
    QFrame* slot = qobject_cast<QFrame*>(view->parentWidget());
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->layout(), nullptr);
    EXPECT_EQ(slot->layout()->contentsMargins(), QMargins(1, 1, 1, 1));
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 1);
    EXPECT_EQ(grid->contentsMargins(), QMargins(1, 1, 1, 1));

    QSplitter* vertical = frame->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->orientation(), Qt::Vertical);
    EXPECT_TRUE(vertical->styleSheet().contains("image:url(:/splitter_h)"));
    auto* top = qobject_cast<QSplitter*>(vertical->widget(0));
    EXPECT_EQ(top->orientation(), Qt::Horizontal);
    EXPECT_TRUE(top->styleSheet().contains("image:url(:/splitter_v)"));
    // The style sheet checks compare only text and would pass with the images absent; loading them
    // shows that the resources are really there.
    EXPECT_FALSE(QPixmap(":/splitter_h").isNull());
    EXPECT_FALSE(QPixmap(":/splitter_v").isNull());
}

TEST_F(QFrameContentWindowTest, UpdateWindowRepaintsEveryViewInOrderAdded)
{
    // With no views added the call must simply do nothing.
    frame->updateWindow();
    EXPECT_TRUE(paintLog.empty());

    for (const char* name : {"3d", "axial", "sagittal", "coronal"}) {
        ASSERT_TRUE(frame->addWidgetOpenGL(makeView(name)));
    }
    frame->resize(400, 400);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QApplication::processEvents();
    // Showing and exposing the window paints the views too, so those entries are dropped and the
    // log then holds only what the update causes.
    paintLog.clear();
    frame->updateWindow();
    // No events are processed after the update, so the views must have painted within the call
    // itself, once each.
    EXPECT_EQ(paintLog, (std::vector<std::string>{"3d", "axial", "sagittal", "coronal"}));
}

} // namespace
