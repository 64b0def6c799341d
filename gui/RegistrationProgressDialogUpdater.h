#ifndef ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H
#define ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H

#include "RegistrationListener.h"

#include <chrono>

class QProgressDialog;

// Shows a registration's progress in the register request's dialog and
// cancels the registration once the dialog was cancelled. Updating a shown
// modal dialog processes pending events, so the views keep painting and a
// click on "Cancel" is seen during the run. The engine reports after every
// evaluation, some hundred times a second; the dialog takes a new value at
// most every kUpdateInterval (and always the end), since each update's round
// of events took the engine's time without showing anything the eye could
// follow.
class RegistrationProgressDialogUpdater : public RegistrationListener {
public:
    // The dialog is not owned and must outlive the registration.
    explicit RegistrationProgressDialogUpdater(QProgressDialog* dialog);

    // Throws RegistrationAbortException once the dialog was cancelled.
    void onProgressUpdate() override;

    static constexpr std::chrono::milliseconds kUpdateInterval{40};

private:
    QProgressDialog* m_dialog;
    std::chrono::steady_clock::time_point m_lastUpdate;
};

#endif
