#include "GLTestHarness.h"
#include "RecordingView.h"

#include <QApplication>
#include <QTest>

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
    testing::internal::CaptureStdout();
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
    const std::string out = testing::internal::GetCapturedStdout();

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

} // namespace
