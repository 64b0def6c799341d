#include "XWindowClose.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The program itself, started as a user starts it after a normal close
// (splash state 1: no splash), closed through its window like a user does.
// Its GL reports and its note on closing are messages of its log below
// warning, which Qt writes to standard error once a rule turns them on.
TEST(ZorvProgramTest, StartsWithoutSplashReportsOpenGLAndClosesCleanly)
{
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    const QString state = workDir.filePath("state_splash.txt");
    {
        QFile file(state);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1");
    }

    QProcess zorv;
    zorv.setWorkingDirectory(workDir.path());
    zorv.setProgram(QStringLiteral(ZORV_PROGRAM));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("zorv.renderer.gl.info=true;zorv.gui.viewer.debug=true"));
    zorv.setProcessEnvironment(environment);
    zorv.start();
    ASSERT_TRUE(zorv.waitForStarted(10000)) << zorv.errorString().toStdString();

    QByteArray out;
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("This system has OpenGL support") && clock.elapsed() < 60000 &&
           zorv.state() == QProcess::Running) {
        zorv.waitForReadyRead(200);
        out += zorv.readAllStandardOutput();
        log += zorv.readAllStandardError();
    }
    ASSERT_TRUE(out.contains("This system has OpenGL support\n")) << out.constData() << log.constData();
    EXPECT_FALSE(out.contains("This system has no OpenGL support"));
    EXPECT_FALSE(out.contains("***Setting GLFormat***")) << "the log is not the program's output";

    // The window is mapped shortly after the line is printed.
    bool asked = false;
    for (int attempt = 0; attempt < 100 && !asked; ++attempt) {
        asked = requestWindowClose("ZORV - V3.0", static_cast<long>(zorv.processId()));
        if (!asked) {
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(asked) << "no window titled \"ZORV - V3.0\"";
    ASSERT_TRUE(zorv.waitForFinished(30000));
    log += zorv.readAllStandardError();
    EXPECT_EQ(zorv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zorv.exitCode(), 0) << log.constData();
    EXPECT_EQ(readAll(state), QByteArray("0"));
    EXPECT_TRUE(log.contains("***Setting GLFormat***")) << log.constData();
    EXPECT_TRUE(log.contains("Format Profile: CoreProfile")) << log.constData();
    EXPECT_TRUE(log.contains("sair")) << log.constData();
}

} // namespace
