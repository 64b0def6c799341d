#include "SyntheticDicom.h"
#include "XWindowClose.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeSplashState(const QTemporaryDir& workDir)
{
    QFile file(workDir.filePath("state_splash.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1");
}

// The program with `arguments` in `workDir`, its log below warning turned on
// for `rules`.
void start(QProcess& zorv, const QTemporaryDir& workDir, const QStringList& arguments, const QString& rules)
{
    zorv.setWorkingDirectory(workDir.path());
    zorv.setProgram(QStringLiteral(ZORV_PROGRAM));
    zorv.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    zorv.setProcessEnvironment(environment);
    zorv.start();
}

// Closes the window of `zorv` as a user does, once it is mapped.
void closeWindow(QProcess& zorv)
{
    bool asked = false;
    for (int attempt = 0; attempt < 100 && !asked; ++attempt) {
        asked = requestWindowClose("ZORV - V3.0", static_cast<long>(zorv.processId()));
        if (!asked) {
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(asked) << "no window titled \"ZORV - V3.0\"";
    ASSERT_TRUE(zorv.waitForFinished(30000));
}

// Reads standard error until it holds every one of `texts`, the program
// ends or a minute passes.
QByteArray readErrorsUntil(QProcess& zorv, const std::vector<QByteArray>& texts)
{
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    const auto holdsAll = [&] {
        return std::all_of(texts.begin(), texts.end(), [&](const QByteArray& text) { return log.contains(text); });
    };
    while (!holdsAll() && clock.elapsed() < 60000 && zorv.state() == QProcess::Running) {
        zorv.waitForReadyRead(200);
        log += zorv.readAllStandardError();
    }
    return log;
}

TEST(ZorvProgramTest, HelpNamesThePathsToOpen)
{
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    QProcess zorv;
    start(zorv, workDir, {QStringLiteral("--help")}, QString());
    ASSERT_TRUE(zorv.waitForFinished(30000)) << zorv.errorString().toStdString();
    const QByteArray out = zorv.readAllStandardOutput();
    EXPECT_EQ(zorv.exitCode(), 0);
    EXPECT_TRUE(out.contains("[PATH ...]")) << out.constData();
    EXPECT_TRUE(out.contains("as if chosen in the Open dialogs")) << out.constData();
    EXPECT_TRUE(out.contains("File > Open Directory...")) << out.constData();
    EXPECT_TRUE(out.contains("File > Open File...")) << out.constData();
    EXPECT_FALSE(QFile::exists(workDir.filePath("state_splash.txt"))) << "no window, no splash";
}

// Each path named opens in turn: a folder that loads with warnings says so,
// and a file that is no DICOM says why it is not loaded, as from the menu;
// the program then closes as usual.
TEST(ZorvProgramTest, OpensEachPathNamedAndSaysWhyOneIsNotLoaded)
{
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    writeSplashState(workDir);
    const QString series = workDir.filePath("uneven");
    ASSERT_TRUE(QDir().mkpath(series));
    for (int k = 0; k < 3; ++k) {
        SyntheticDicom::image("MR", 4, 3, k == 2 ? 3.0 : k)
            .write(QDir(series).filePath(QStringLiteral("s%1.dcm").arg(k)).toStdString());
    }
    const QString notes = workDir.filePath("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a DICOM file\n");
    }

    QProcess zorv;
    start(zorv, workDir, {series, notes}, QStringLiteral("zorv.gui.viewer.debug=true"));
    ASSERT_TRUE(zorv.waitForStarted(10000)) << zorv.errorString().toStdString();
    const QByteArray warning = "Warning: The slices of this series are not evenly spaced";
    const QByteArray reason = "zorvDicomReader::importDicomImage -> ";
    QByteArray log = readErrorsUntil(zorv, {warning, reason});
    EXPECT_TRUE(log.contains(warning)) << log.constData();
    EXPECT_TRUE(log.contains(reason)) << log.constData();
    EXPECT_LT(log.indexOf(warning), log.indexOf(reason)) << "the paths open in their order";
    closeWindow(zorv);
    log += zorv.readAllStandardError();
    EXPECT_EQ(zorv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zorv.exitCode(), 0) << log.constData();
    EXPECT_TRUE(log.contains("sair")) << log.constData();
}

// The program itself, started as a user starts it after a normal close
// (splash state 1: no splash), closed through its window like a user does.
// Its GL reports and its note on closing are messages of its log below
// warning, which Qt writes to standard error once a rule turns them on.
TEST(ZorvProgramTest, StartsWithoutSplashReportsOpenGLAndClosesCleanly)
{
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    writeSplashState(workDir);
    const QString state = workDir.filePath("state_splash.txt");

    QProcess zorv;
    start(zorv, workDir, {}, QStringLiteral("zorv.renderer.gl.info=true;zorv.gui.viewer.debug=true"));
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
    closeWindow(zorv);
    log += zorv.readAllStandardError();
    EXPECT_EQ(zorv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zorv.exitCode(), 0) << log.constData();
    EXPECT_EQ(readAll(state), QByteArray("0"));
    EXPECT_TRUE(log.contains("***Setting GLFormat***")) << log.constData();
    EXPECT_TRUE(log.contains("Format Profile: CoreProfile")) << log.constData();
    EXPECT_TRUE(log.contains("sair")) << log.constData();
}

} // namespace
