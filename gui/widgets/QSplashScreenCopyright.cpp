#include "QSplashScreenCopyright.h"

#include "ui_QSplashScreenCopyright.h"

#include <QTimer>

namespace {

constexpr int kTickMilliseconds = 1000;
constexpr int kDefaultTimeLimit = 5000;

} // namespace

QSplashScreenCopyright::QSplashScreenCopyright(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_QSplashScreenCopyright>())
{
    ui->setupUi(this);
    m_timer = new QTimer(this);
    m_elapsedTime = 0;
    m_timeLimit = kDefaultTimeLimit;
    connect(m_timer, &QTimer::timeout, this, &QSplashScreenCopyright::counterTimeClose);
    m_timer->start(kTickMilliseconds);
}

QSplashScreenCopyright::~QSplashScreenCopyright() = default;

void QSplashScreenCopyright::counterTimeClose()
{
    if (!m_timer) {
        return;
    }
    m_elapsedTime += m_timer->interval();
    if (m_elapsedTime != m_timeLimit) {
        return;
    }
    dropTimer();
    close();
}

void QSplashScreenCopyright::on_m_start_app_clicked()
{
    close();
    dropTimer();
}

// The timer may be the sender of the running slot, so it goes through the
// event loop; the pointer is cleared at once, so it is never released twice.
void QSplashScreenCopyright::dropTimer()
{
    if (!m_timer) {
        return;
    }
    m_timer->stop();
    disconnect(m_timer, &QTimer::timeout, this, &QSplashScreenCopyright::counterTimeClose);
    m_timer->deleteLater();
    m_timer = nullptr;
}
