/*
 * Forwards each load step to the wrapped listener first, then gives the dialog a whole percentage,
 * at a pace measured with the injected clock.
 */
#include "LoadProgressDialogUpdater.h"

#include <QProgressDialog>

#include <algorithm>
#include <utility>

LoadProgressDialogUpdater::LoadProgressDialogUpdater(QProgressDialog* dialog, zorvLoadProgress& shown, Clock clock)
    : m_dialog(dialog), m_shown(shown), m_clock(std::move(clock))
{
}

void LoadProgressDialogUpdater::loadProgressed(const std::string& label, float fraction)
{
    m_shown.loadProgressed(label, fraction);
    // Truncation turns 0.999 into 99, which still waits for the interval; a fraction of 1 gives
    // 100 and skips it.
    const int percent = std::clamp(static_cast<int>(fraction * 100), 0, 100);
    const auto now = m_clock();
    if (percent >= 100 || !m_lastUpdate || now - *m_lastUpdate >= kUpdateInterval) {
        m_lastUpdate = now;
        m_dialog->setValue(percent);
    }
}

void LoadProgressDialogUpdater::loadEnded()
{
    m_shown.loadEnded();
}

bool LoadProgressDialogUpdater::loadCancelled()
{
    return m_dialog->wasCanceled();
}
