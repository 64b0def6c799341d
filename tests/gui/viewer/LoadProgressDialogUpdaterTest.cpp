#include "LoadProgressDialogUpdater.h"

#include <QProgressDialog>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr milliseconds kLoadInterval = LoadProgressDialogUpdater::kUpdateInterval;

// What the status bar's listener is told.
class ToldProgress : public zorvLoadProgress {
public:
    void loadProgressed(const std::string&, float fraction) override { fractions.push_back(fraction); }
    void loadEnded() override { ++ends; }

    std::vector<float> fractions;
    int ends = 0;
};

// A dialog that is never shown (the value is kept all the same), the
// listener the status bar shows, and an updater whose clock the test sets.
class LoadProgressDialogUpdaterTest : public ::testing::Test {
protected:
    LoadProgressDialogUpdaterTest()
        : dialog(QStringLiteral("Loading the directory..."), QStringLiteral("Cancel"), 0, 100)
        , updater(&dialog, shown, [this] { return now; })
    {
        dialog.setMinimumDuration(1000000);
        dialog.setAutoReset(false);
    }

    // The dialog's value after a step told at the given time.
    int stepAt(milliseconds at, float fraction)
    {
        now = TimePoint(at);
        updater.loadProgressed("step", fraction);
        return dialog.value();
    }

    TimePoint now;
    QProgressDialog dialog;
    ToldProgress shown;
    LoadProgressDialogUpdater updater;
};

} // namespace

// Every step reaches the status bar's listener; the dialog takes the first,
// then a value at most every interval, and always the end.
TEST_F(LoadProgressDialogUpdaterTest, ShowsAValueAtMostEveryIntervalAndAlwaysTheEnd)
{
    struct Step {
        milliseconds at;
        float fraction;
        int shown;
    };
    const Step steps[] = {
        {milliseconds(0), 0.0f, 0},
        {milliseconds(1), 0.1f, 0},
        {kLoadInterval - milliseconds(1), 0.2f, 0},
        {kLoadInterval, 0.3f, 30},
        {kLoadInterval + milliseconds(1), 1.0f, 100},
    };
    for (const Step& step : steps)
        EXPECT_EQ(stepAt(step.at, step.fraction), step.shown) << step.fraction << " at " << step.at.count() << " ms";
    EXPECT_EQ(shown.fractions, (std::vector<float>{0.0f, 0.1f, 0.2f, 0.3f, 1.0f}));
    updater.loadEnded();
    EXPECT_EQ(shown.ends, 1);
}

// The load asks after each step: a cancel is seen at the next one.
TEST_F(LoadProgressDialogUpdaterTest, ACancelStopsTheLoadAtItsNextStep)
{
    stepAt(milliseconds(0), 0.1f);
    EXPECT_FALSE(updater.loadCancelled());
    dialog.cancel();
    EXPECT_TRUE(updater.loadCancelled());
}
