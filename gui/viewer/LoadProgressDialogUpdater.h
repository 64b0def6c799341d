#ifndef ZORV_LOADPROGRESSDIALOGUPDATER_H
#define ZORV_LOADPROGRESSDIALOGUPDATER_H

#include "zorvLoadProgress.h"

#include <chrono>
#include <functional>
#include <optional>

class QProgressDialog;

// Shows a directory load's progress in the open request's dialog, and asks
// the load to stop once the dialog was cancelled. Every step still goes to
// the listener the status bar shows. The load tells a step for every slice
// it reads and asks after each whether to stop: the dialog takes the step's
// fraction at most every kUpdateInterval, and always the end; taking one,
// a shown modal dialog processes pending events, so that a click on
// "Cancel" is seen at the load's next step. The dialog shows itself once
// the load has taken its minimum duration.
class LoadProgressDialogUpdater : public zorvLoadProgress {
public:
    // The time a step is told at; the steady clock outside tests.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Neither the dialog nor the listener is owned; both must outlive the
    // load.
    LoadProgressDialogUpdater(QProgressDialog* dialog, zorvLoadProgress& shown,
                              Clock clock = &std::chrono::steady_clock::now);

    void loadProgressed(const std::string& label, float fraction) override;
    void loadEnded() override;
    bool loadCancelled() override;

    static constexpr std::chrono::milliseconds kUpdateInterval{250};

private:
    QProgressDialog* m_dialog;
    zorvLoadProgress& m_shown;
    Clock m_clock;
    // None until the dialog took its first value.
    std::optional<std::chrono::steady_clock::time_point> m_lastUpdate;
};

#endif
