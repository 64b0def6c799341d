/*
 * Passes a registration's reports on to a progress dialog at a limited rate, and ends the run with
 * an exception once the dialog is cancelled.
 */
#include "RegistrationProgressDialogUpdater.h"

#include "RegistrationAbortException.h"

#include <QProgressDialog>

#include <utility>

RegistrationProgressDialogUpdater::RegistrationProgressDialogUpdater(QProgressDialog* dialog, Clock clock)
    : m_dialog(dialog), m_clock(std::move(clock))
{
}

void RegistrationProgressDialogUpdater::onProgressUpdate()
{
    const auto now = m_clock();
    if (progress >= 100 || !m_lastUpdate || now - *m_lastUpdate >= kUpdateInterval) {
        m_lastUpdate = now;
        m_dialog->setValue(progress);
    }
    // Checked on reports that skip setValue() too, and after it, since the events it processes may
    // bring the cancel.
    if (m_dialog->wasCanceled()) {
        throw RegistrationAbortException();
    }
}
