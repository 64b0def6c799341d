/*
 * Passes the listener's progress to the dialog and ends the run with an exception if the dialog
 * was cancelled.
 */
#include "RegistrationProgressDialogUpdater.h"

#include "RegistrationAbortException.h"

#include <QProgressDialog>

RegistrationProgressDialogUpdater::RegistrationProgressDialogUpdater(QProgressDialog* dialog)
    : m_dialog(dialog)
{
}

void RegistrationProgressDialogUpdater::onProgressUpdate()
{
    // The value is set first, so a click handled during the update is already seen by the check
    // below.
    m_dialog->setValue(progress);
    if (m_dialog->wasCanceled()) {
        throw RegistrationAbortException();
    }
}
