#include "QLogRoute.h"
#include "QMainWindowZORV.h"
#include "QSplashScreenCopyright.h"
#include "zorvVolumeMemory.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <iostream>

namespace {

const int kSplashMilliseconds = 6000;

void showSplash(QApplication& app, QMainWindowZORV& window)
{
    QSplashScreenCopyright* splash = new QSplashScreenCopyright(nullptr);
    splash->m_timeLimit = kSplashMilliseconds;
    splash->setWindowFlags(Qt::CustomizeWindowHint);
    splash->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, splash->size(),
                                            QGuiApplication::primaryScreen()->availableGeometry()));
    splash->show();
    // The splash is the only window shown, so closing it ends this loop.
    app.exec();
    window.saveStateSplash(1);
    delete splash;
}

} // namespace

int main(int argc, char** argv)
{
    // Every message of the program under Qt's logging rules, the libraries
    // without Qt among them.
    zorvLog::setRoute(QLogRoute::route());
    zorvVolumeMemory::keepFreedVolumes();
    QApplication app(argc, argv);
    int status = 0;
    {
        QMainWindowZORV window(nullptr);
        if (window.loadStateSplash() == 0) {
            showSplash(app, window);
        }
        if (!QGLFormat::hasOpenGL()) {
            std::cout << "This system has no OpenGL support" << std::endl;
            status = 1;
        } else {
            std::cout << "This system has OpenGL support" << std::endl;
            window.show();
            status = app.exec();
        }
    }
    return status;
}
