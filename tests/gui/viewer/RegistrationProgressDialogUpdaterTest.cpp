#include "RegistrationAbortException.h"
#include "RegistrationProgressDialogUpdater.h"

#include <QProgressDialog>

#include <gtest/gtest.h>

#include <thread>

namespace {

void report(RegistrationProgressDialogUpdater& updater, int progress)
{
    updater.progress = progress;
    updater.onProgressUpdate();
}

} // namespace

// Reports come after every evaluation of the metric; the dialog shows the
// first, then a value at most every interval, and always the end.
TEST(RegistrationProgressDialogUpdater, ShowsAValueAtMostEveryIntervalAndAlwaysTheEnd)
{
    QProgressDialog dialog(QStringLiteral("Calculating alignment..."), QStringLiteral("Cancel"), 0, 100);
    // Never shown: the value is kept all the same.
    dialog.setMinimumDuration(1000000);
    // Left at 100, instead of going back to no value, so the end can be read.
    dialog.setAutoReset(false);
    RegistrationProgressDialogUpdater updater(&dialog);

    report(updater, 5);
    EXPECT_EQ(dialog.value(), 5);
    report(updater, 6);
    report(updater, 7);
    EXPECT_EQ(dialog.value(), 5);

    std::this_thread::sleep_for(RegistrationProgressDialogUpdater::kUpdateInterval);
    report(updater, 60);
    EXPECT_EQ(dialog.value(), 60);
    report(updater, 100);
    EXPECT_EQ(dialog.value(), 100);


    // A cancel is seen at the next report, shown or not.
    RegistrationProgressDialogUpdater next(&dialog);
    report(next, 10);
    dialog.cancel();
    EXPECT_THROW(report(next, 11), RegistrationAbortException);
}
