#include "RegistrationProgressDialogUpdater.h"

#include "RegistrationAbortException.h"

#include <QProgressDialog>

RegistrationProgressDialogUpdater::RegistrationProgressDialogUpdater(QProgressDialog* dialog)
    : m_dialog(dialog)
{
}

void RegistrationProgressDialogUpdater::onProgressUpdate()
{
    const auto now = std::chrono::steady_clock::now();
    if (progress >= 100 || now - m_lastUpdate >= kUpdateInterval) {
        m_lastUpdate = now;
        m_dialog->setValue(progress);
    }
    if (m_dialog->wasCanceled()) {
        throw RegistrationAbortException();
    }
}
