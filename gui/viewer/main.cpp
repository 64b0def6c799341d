#include "QLogRoute.h"
#include "QMainWindowZORV.h"
#include "QSplashScreenCopyright.h"
#include "zorvVolumeMemory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QStyle>
#include <QTimer>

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

// The paths to open, after Qt has taken its own options; --help and an
// unknown option end the program here.
QStringList pathsToOpen(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ZORV, a viewer of neuro-imaging volumes.\n"
                       "Opens each PATH in turn as if chosen in the Open dialogs: a folder as\n"
                       "File > Open Directory... does, a file as File > Open File... does.\n"
                       "A path that cannot be opened gives its reason in the window's status bar."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("A DICOM file or a folder of DICOM files."),
                                 QStringLiteral("[PATH ...]"));
    parser.process(app);
    return parser.positionalArguments();
}

} // namespace

int main(int argc, char** argv)
{
    // Every message of the program under Qt's logging rules, the libraries
    // without Qt among them.
    zorvLog::setRoute(QLogRoute::route());
    zorvVolumeMemory::keepFreedVolumes();
    QApplication app(argc, argv);
    const QStringList paths = pathsToOpen(app);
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
            // Once the loop runs, as a choice in the menu would be.
            if (!paths.isEmpty()) {
                QTimer::singleShot(0, &window, [&window, &paths] { window.openPaths(paths); });
            }
            status = app.exec();
        }
    }
    return status;
}
