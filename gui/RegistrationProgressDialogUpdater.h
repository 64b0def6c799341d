#ifndef ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H
#define ZORV_REGISTRATIONPROGRESSDIALOGUPDATER_H

#include "RegistrationListener.h"

class QProgressDialog;

// Shows a registration's progress in the register request's dialog and
// cancels the registration once the dialog was cancelled. Updating a shown
// modal dialog processes pending events, so the views keep painting and a
// click on "Cancel" is seen during the run.
class RegistrationProgressDialogUpdater : public RegistrationListener {
public:
    // The dialog is not owned and must outlive the registration.
    explicit RegistrationProgressDialogUpdater(QProgressDialog* dialog);

    // Throws RegistrationAbortException once the dialog was cancelled.
    void onProgressUpdate() override;

private:
    QProgressDialog* m_dialog;
};

#endif
