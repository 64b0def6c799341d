/*
 * Tests the splash window's countdown and its Start button. The fixture builds a window, keeps a
 * guarded pointer to its timer and sets the limit to 6000 so that ticks can be counted. Some tests
 * then call the tick slot by hand, others let the event loop run and check its exit code. The
 * timer goes away through a deferred delete, so a test must deliver those events before it expects
 * the pointer to be null.
 */
#include "QSplashScreenCopyright.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class QSplashScreenCopyrightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        splash = std::make_unique<QSplashScreenCopyright>(nullptr);
        for (QTimer* t : splash->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            timer = t;
        }
        ASSERT_FALSE(timer.isNull());
        splash->m_timeLimit = 6000;
    }

    void show()
    {
        splash->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.get()));
    }

    // Looks the slot up by name, so a renamed slot makes the call return false and fails the
    // assertion, not the build. The call runs at once, as window and test share a thread.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(splash.get(), "counterTimeClose")); }

    QPushButton* startButton() const { return splash->findChild<QPushButton*>("m_start_app"); }

    // The timer goes through the event loop once it is no longer needed.
    static void deliverDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<QSplashScreenCopyright> splash;
    QPointer<QTimer> timer;
};

TEST_F(QSplashScreenCopyrightTest, FormShowsTheLogoTheNoticeAndStart)
{
    show();
    EXPECT_EQ(splash->windowTitle(), "ZORV");
    EXPECT_EQ(splash->objectName(), "QSplashScreenCopyright");
    auto* label = splash->findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(400, 383));
    EXPECT_GE(label->height(), 383);
    EXPECT_TRUE(label->hasScaledContents());
    auto* notice = splash->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isReadOnly());
    EXPECT_TRUE(notice->toPlainText().contains("ZORV"));
    ASSERT_NE(startButton(), nullptr);
    EXPECT_EQ(startButton()->text(), "Start");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
}

TEST(QSplashScreenCopyright, LimitIsFiveSecondsAfterConstruction)
{
    QSplashScreenCopyright splash(nullptr);
    EXPECT_EQ(splash.m_timeLimit, 5000);
}

TEST_F(QSplashScreenCopyrightTest, ClosesOnTheSixthTick)
{
    timer->stop(); // the test counts the ticks itself
    show();
    for (int i = 0; i < 5; ++i) {
        tick();
        EXPECT_TRUE(splash->isVisible()) << "tick " << i + 1;
    }
    tick();
    EXPECT_FALSE(splash->isVisible());
    deliverDeferredDeletes();
    EXPECT_TRUE(timer.isNull());

    // Pressing "Start" afterwards releases nothing again.
    startButton()->click();
    tick();
    deliverDeferredDeletes();
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(QSplashScreenCopyrightTest, StartClosesAtOnceAndNoTickFollows)
{
    show();
    QTest::mouseClick(startButton(), Qt::LeftButton);

    EXPECT_FALSE(splash->isVisible());
    // Right after the click the timer may still exist, but then it must be stopped.
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
    deliverDeferredDeletes();
    EXPECT_TRUE(timer.isNull());
    // Shown again so that a tick which still closed the window would be seen; six ticks are what
    // the limit of 6000 takes.
    splash->show();
    for (int i = 0; i < 6; ++i) {
        tick();
    }
    EXPECT_TRUE(splash->isVisible());
}

// The window closes by its own timer and, as the only window, ends the event
// loop that start-up runs for it.
TEST_F(QSplashScreenCopyrightTest, OwnTimerEndsTheEventLoop)
{
    splash->m_timeLimit = 1000;
    // Counting starts once the window is up, so a slow start cannot close it
    // before the loop runs.
    timer->stop();
    show();
    timer->start();
    // Guards against a hang: if nothing ends the loop in ten seconds, exec returns 1 and the check
    // for 0 fails.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(QSplashScreenCopyrightTest, StartEndsTheEventLoop)
{
    show();
    // Runs once exec has started, since a click cannot end a loop that is not running yet.
    QTimer::singleShot(0, [this] { startButton()->click(); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(splash->isVisible());
}

} // namespace
