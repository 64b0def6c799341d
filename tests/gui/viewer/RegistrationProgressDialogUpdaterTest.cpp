#include "RegistrationProgressDialogUpdater.h"
#include "RegistrationAbortException.h"

#include <QProgressDialog>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr milliseconds kInterval = RegistrationProgressDialogUpdater::kUpdateInterval;

// A dialog that is never shown (the value is kept all the same) and an
// updater whose clock the test sets.
class RegistrationProgressDialogUpdaterTest : public ::testing::Test {
protected:
    RegistrationProgressDialogUpdaterTest()
        : dialog(QStringLiteral("Calculating alignment..."), QStringLiteral("Cancel"), 0, 100)
        , updater(&dialog, [this] { return now; })
    {
        dialog.setMinimumDuration(1000000);
        // Left at 100, instead of going back to no value, so the end can be read.
        dialog.setAutoReset(false);
    }

    // The dialog's value after a report of progress at the given time.
    int reportAt(milliseconds at, int progress)
    {
        now = TimePoint(at);
        updater.progress = progress;
        updater.onProgressUpdate();
        return dialog.value();
    }

    TimePoint now;
    QProgressDialog dialog;
    RegistrationProgressDialogUpdater updater;
};

} // namespace

// Reports come after every evaluation of the metric; the dialog shows the
// first, then a value at most every interval counted from the last value it
// took, and always the end.
TEST_F(RegistrationProgressDialogUpdaterTest, ShowsAValueAtMostEveryIntervalAndAlwaysTheEnd)
{
    struct Report {
        milliseconds at;
        int progress;
        int shown;
    };
    const Report reports[] = {
        {milliseconds(0), 5, 5}, // the first, at the clock's very start
        {milliseconds(1), 6, 5},
        {kInterval - milliseconds(1), 7, 5}, // not yet
        {kInterval, 20, 20},                 // a whole interval after the last value
        {kInterval + milliseconds(200), 30, 20},
        {2 * kInterval - milliseconds(1), 40, 20},
        {2 * kInterval, 50, 50},
        {2 * kInterval + milliseconds(1), 100, 100}, // the end, within the interval
    };
    for (const Report& report : reports) {
        EXPECT_EQ(reportAt(report.at, report.progress), report.shown)
            << "progress " << report.progress << " at " << report.at.count() << " ms";
    }
}

// A cancel is seen at the next report, whether the dialog took a value then
// or not.
TEST_F(RegistrationProgressDialogUpdaterTest, ACancelIsSeenAtTheNextReport)
{
    reportAt(milliseconds(0), 10);
    dialog.cancel();
    EXPECT_THROW(reportAt(milliseconds(1), 11), RegistrationAbortException);
    EXPECT_THROW(reportAt(kInterval, 12), RegistrationAbortException);
}
