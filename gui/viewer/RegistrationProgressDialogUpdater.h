#ifndef ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H
#define ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H

#include "RegistrationListener.h"

#include <chrono>
#include <functional>
#include <optional>

class QProgressDialog;

// Shows a registration's progress in the register request's dialog and
// cancels the registration once the dialog was cancelled. Updating a shown
// modal dialog processes pending events, so the views keep painting and a
// click on "Cancel" is seen during the run. The engine reports after every
// evaluation, some hundred times a second, and waits while the report runs;
// each update's round of events (the dialog's paint, the window's) cost the
// engine more than the round itself took. The dialog takes a new value at
// most every kUpdateInterval, and always the end: the bar still moves
// several times a second and "Cancel" is seen within that time.
class RegistrationProgressDialogUpdater : public RegistrationListener {
public:
    // The time a report is made at; the steady clock outside tests.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The dialog is not owned and must outlive the registration.
    explicit RegistrationProgressDialogUpdater(QProgressDialog* dialog, Clock clock = &std::chrono::steady_clock::now);

    // Throws RegistrationAbortException once the dialog was cancelled.
    void onProgressUpdate() override;

    static constexpr std::chrono::milliseconds kUpdateInterval{250};

private:
    QProgressDialog* m_dialog;
    Clock m_clock;
    // None until the dialog took its first value.
    std::optional<std::chrono::steady_clock::time_point> m_lastUpdate;
};

#endif
