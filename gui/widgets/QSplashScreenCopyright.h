#ifndef ZORV_QSPLASHSCREENCOPYRIGHT_H
#define ZORV_QSPLASHSCREENCOPYRIGHT_H

#include <QWidget>

#include <memory>

class QTimer;
class Ui_QSplashScreenCopyright;

// The start-up window with the logo, the maker's notice and a "Start" button.
// It closes itself once m_timeLimit milliseconds have been counted by its
// one-second timer, or at once on "Start".
class QSplashScreenCopyright : public QWidget {
    Q_OBJECT

public:
    explicit QSplashScreenCopyright(QWidget* parent = nullptr);
    ~QSplashScreenCopyright() override;

private slots:
    void counterTimeClose();
    void on_m_start_app_clicked();

private:
    void dropTimer();

    std::unique_ptr<Ui_QSplashScreenCopyright> ui;
    QTimer* m_timer;
    int m_elapsedTime;

public:
    // Milliseconds until the window closes; a multiple of the one-second tick.
    int m_timeLimit;
};

#endif
