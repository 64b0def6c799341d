#include "QMainWindowZORV.h"
#include "ControlStateGuard.h"
#include "GLTestHarness.h"
#include "QCheckedTabWidget.h"
#include "QStatusLabel.h"
#include "QtLogCapture.h"
#include "ScriptedDialogs.h"
#include "SyntheticDicom.h"
#include "Ui_QMainWindowZORV.h"
#include "zorvControl.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <memory>

namespace {

// A main window with scripted dialogs, in a working directory of its own
// (the splash state file lives there).
class MainWindowTest : public zorvtest::GLTest {
protected:
    void SetUp() override
    {
        zorvtest::GLTest::SetUp();
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        {
            const QtLogCapture log("zorv.renderer.gl");
            window = std::make_unique<QMainWindowZORV>(nullptr);
            constructionOutput = log.text();
        }
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window->setDialogService(std::move(scripted));
        window->setRestart([this] { ++restarts; });
    }

    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(previousDir);
    }

    QString status() const { return window->m_labelStatus->text(); }

    // A tab titled "Reg" stands for a registration for the window's counts;
    // with the co-registration flag, for one that succeeded.
    void addRegistrationTab(bool succeeded = true)
    {
        window->ui->m_tabWidget_reg->addTab(new QWidget(), "Reg");
        zorvControl::m_coregister_ok = succeeded;
    }

    QString lastInformation() const
    {
        return dialogs->informations.empty() ? QString() : dialogs->informations.back().text;
    }

    int restarts = 0;

    void writeSplashState(const QByteArray& content)
    {
        QFile file(workDir.filePath("state_splash.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Made before the window and gone after it.
    zorvtest::ControlStateGuard sharedState;
    QTemporaryDir workDir;
    QString previousDir;
    std::string constructionOutput;
    std::unique_ptr<QMainWindowZORV> window;
    ScriptedDialogs* dialogs = nullptr;
};

TEST_F(MainWindowTest, StartsWithFourToolTabsAndNoStudy)
{
    Ui_QMainWindowZORV* ui = window->ui;
    ASSERT_EQ(ui->m_tabWidgetTools->count(), 4);
    EXPECT_EQ(ui->m_tabWidgetTools->tabText(0), "3D Tools");
    EXPECT_EQ(ui->m_tabWidgetTools->tabText(3), "Register");
    EXPECT_EQ(ui->m_tabWidgetTools->currentWidget(), ui->m_tabViewerTools);
    EXPECT_EQ(window->counterTabs(), 0);
    EXPECT_EQ(window->currentTabIndexMod(), -1);
    EXPECT_EQ(window->currentIdMod(), -2);
    EXPECT_EQ(window->m_focusedView, -1);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (QWidget* hidden :
         {static_cast<QWidget*>(ui->m_pushButtonSavePreferences), static_cast<QWidget*>(ui->m_pushButtonPrint),
          static_cast<QWidget*>(ui->m_frame), static_cast<QWidget*>(ui->m_frame_create_widgets_not_visibles),
          static_cast<QWidget*>(window->m_progressBar)}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    }
    EXPECT_TRUE(window->m_labelStatus->isVisible());
    EXPECT_FALSE(window->m_timerProgress->isActive());
    EXPECT_FALSE(window->m_timerStatus->isActive());
    EXPECT_FALSE(window->m_timerPlayer->isActive());

    EXPECT_EQ(window->m_groupMouseTools3D->id(ui->m_radioButtonMouseRotation3D), -2);
    EXPECT_EQ(window->m_groupMouseTools3D->id(ui->m_radioButtonMouseScale3D), -3);
    EXPECT_EQ(window->m_groupMouseTools3D->id(ui->m_radioButtonMouseMove3D), -4);
    EXPECT_EQ(window->m_groupMouseTools2D->id(ui->m_radioButtonMouseMovePlane2D), -6);
    EXPECT_EQ(window->m_groupOrientation->id(ui->m_radioButtonNeurological), -3);

    // The spin box and slider of the blending factor follow each other,
    // from the start on.
    EXPECT_EQ(ui->m_horizontalSliderBlender->value(), 50);
    EXPECT_EQ(ui->m_spinBoxBlender->value(), 50);
    ui->m_spinBoxBlender->setValue(37);
    EXPECT_EQ(ui->m_horizontalSliderBlender->value(), 37);

    EXPECT_NE(constructionOutput.find("***Checking Current System Profile***"), std::string::npos);
    EXPECT_NE(constructionOutput.find("***Setting GLFormat***"), std::string::npos);
    EXPECT_NE(constructionOutput.find("Format Profile: CoreProfile"), std::string::npos);
    EXPECT_NE(constructionOutput.find("OpenGL Version Profile: 3.3"), std::string::npos);
}

TEST_F(MainWindowTest, CancelledDialogsReportNothingLoadedAndTheStatusClearsOnTheSecondTick)
{
    window->on_actionOpen_File_triggered();
    ASSERT_EQ(dialogs->informations.size(), 1u);
    EXPECT_EQ(dialogs->informations[0].title, "Information");
    EXPECT_TRUE(dialogs->informations[0].text.startsWith("If registering of two volumes is required"));
    EXPECT_EQ(dialogs->captions.back(), "Open File");
    EXPECT_EQ(status(), "The file was not loaded ");
    EXPECT_EQ(window->m_progressBar->maximum(), 100);
    EXPECT_EQ(window->m_progressBar->value(), 0);
    EXPECT_FALSE(window->m_progressBar->isHidden());
    EXPECT_TRUE(window->m_timerStatus->isActive());

    window->cleanStatusBar();
    EXPECT_EQ(status(), "The file was not loaded ");
    window->cleanStatusBar();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_TRUE(window->m_progressBar->isHidden());
    EXPECT_FALSE(window->m_timerStatus->isActive());

    window->on_actionOpen_Files_triggered();
    EXPECT_EQ(dialogs->captions.back(), "Open Directory");
    EXPECT_EQ(status(), "The directory was not loaded ");
    EXPECT_EQ(window->m_progressBar->value(), 0);
    EXPECT_FALSE(window->m_timerProgress->isActive());
    // The loading-order notice is for the first file request only while no
    // tab exists; there is still none, so it shows again.
    window->on_actionOpen_File_triggered();
    EXPECT_EQ(dialogs->informations.size(), 2u);
}

// A load that fails says so, with an empty bar, and prints the loader's error.
TEST_F(MainWindowTest, FailedLoadsAreReportedAsNotLoaded)
{
    QFile notDicom(workDir.filePath("notes.txt"));
    ASSERT_TRUE(notDicom.open(QIODevice::WriteOnly));
    notDicom.write("not a DICOM file\n");
    notDicom.close();
    QDir(workDir.path()).mkdir("empty");

    dialogs->files.push_back(notDicom.fileName());
    std::string errors;
    {
        const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
        window->on_actionOpen_File_triggered();
        errors = log.text();
    }
    const std::size_t reason = errors.find("zorvDicomReader::importDicomImage -> ");
    ASSERT_NE(reason, std::string::npos) << errors;
    // The loader's reason follows the notice, in the status bar too.
    const QString fileReason = QString::fromStdString(errors.substr(reason)).trimmed();
    EXPECT_EQ(status(), "The file was not loaded (" + fileReason + ")");
    EXPECT_EQ(window->m_progressBar->value(), 0);
    EXPECT_EQ(window->m_progressBar->maximum(), 100);
    EXPECT_EQ(window->counterTabs(), 0);
    // It stays until the next load.
    EXPECT_FALSE(window->m_timerStatus->isActive());
    window->cleanStatusBar();
    window->cleanStatusBar();
    EXPECT_EQ(status(), "The file was not loaded (" + fileReason + ")");

    dialogs->directories.push_back(workDir.filePath("empty"));
    {
        const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
        window->on_actionOpen_Files_triggered();
        errors = log.text();
    }
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(status(), "The directory was not loaded (" + QString::fromStdString(errors).trimmed() + ")");
    EXPECT_EQ(window->m_progressBar->value(), 0);
    EXPECT_FALSE(window->m_timerProgress->isActive());
    EXPECT_EQ(window->counterTabs(), 0);

    // A cancelled dialog has no reason to give, and its notice goes as usual.
    window->on_actionOpen_File_triggered();
    EXPECT_EQ(status(), "The file was not loaded ");
    EXPECT_TRUE(window->m_timerStatus->isActive());
}

// Paths named to the program open as from the menu, one after another,
// without the advice that goes with the Open File dialog; the bar ends with
// every failure and warning they left, in their order.
TEST_F(MainWindowTest, PathsOpenInTurnAndTheBarKeepsWhatEachLeft)
{
    QFile notDicom(workDir.filePath("notes.txt"));
    ASSERT_TRUE(notDicom.open(QIODevice::WriteOnly));
    notDicom.write("not a DICOM file\n");
    notDicom.close();
    const QString series = workDir.filePath("uneven");
    const QString even = workDir.filePath("even");
    for (const QString& folder : {series, even}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int k = 0; k < 3; ++k) {
            SyntheticDicom::image("MR", 4, 3, folder == series && k == 2 ? 3.0 : k)
                .write(QDir(folder).filePath(QStringLiteral("s%1.dcm").arg(k)).toStdString());
        }
    }

    struct Case {
        const char* name;
        QStringList paths;
        int tabs;
        QStringList starts;
    };
    const QString fileFailure = QStringLiteral("The file was not loaded (zorvDicomReader::importDicomImage -> ");
    const QString warning = QStringLiteral("Warning: The slices of this series are not evenly spaced");
    const std::vector<Case> cases = {
        {"a folder that loads", {even}, 1, {}},
        {"a file that does not", {notDicom.fileName()}, 0, {fileFailure}},
        {"a failure before a load", {notDicom.fileName(), even}, 1, {fileFailure}},
        {"a failure after a load with warnings", {series, notDicom.fileName()}, 1, {warning, fileFailure}},
        {"a missing path, as a file", {workDir.filePath("gone")}, 0, {fileFailure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        window = std::make_unique<QMainWindowZORV>(nullptr);
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window->setDialogService(std::move(scripted));

        {
            const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
            window->openPaths(c.paths);
        }
        EXPECT_EQ(window->counterTabs(), c.tabs);
        EXPECT_TRUE(dialogs->informations.empty());
        EXPECT_TRUE(dialogs->captions.isEmpty()) << "no dialog asks for a path";
        if (c.starts.isEmpty()) {
            EXPECT_TRUE(window->m_timerStatus->isActive());
            continue;
        }
        EXPECT_FALSE(window->m_timerStatus->isActive());
        EXPECT_TRUE(status().startsWith(c.starts.front())) << status().toStdString();
        int from = 0;
        for (const QString& start : c.starts) {
            from = status().indexOf(start, from);
            EXPECT_GE(from, 0) << start.toStdString() << " in " << status().toStdString();
        }
    }
}

// Past the second study, a path named is refused as from the menu, and
// those after it are not tried.
TEST_F(MainWindowTest, PathsPastTheSecondStudyAreRefused)
{
    const QString even = workDir.filePath("even");
    ASSERT_TRUE(QDir().mkpath(even));
    for (int k = 0; k < 3; ++k) {
        SyntheticDicom::image("MR", 4, 3, k).write(QDir(even).filePath(QStringLiteral("s%1.dcm").arg(k)).toStdString());
    }
    window->openPaths({even, even, even, even});
    EXPECT_EQ(window->counterTabs(), 2);
    ASSERT_EQ(dialogs->informations.size(), 1u);
    EXPECT_TRUE(dialogs->informations[0].text.startsWith("This version only supports simultaneous studies"));
}

// A volume that loads with warnings gets its tab and the warnings, each
// after "Warning: ", in the status bar, where they stay until the next load
// whatever the timers do; they go to standard error too. However long, they
// do not widen the window.
TEST_F(MainWindowTest, WarningsOfALoadStayInTheStatusBarUntilTheNextLoad)
{
    const QString series = workDir.filePath("uneven");
    ASSERT_TRUE(QDir().mkpath(series));
    for (int k = 0; k < 3; ++k) {
        SyntheticDicom::image("MR", 4, 3, k == 2 ? 3.0 : k)
            .write(QDir(series).filePath(QStringLiteral("s%1.dcm").arg(k)).toStdString());
    }
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int width = window->width();

    dialogs->directories.push_back(series);
    const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
    window->on_actionOpen_Files_triggered();
    const std::string errors = log.text();
    ASSERT_EQ(window->counterTabs(), 1) << errors;
    const QString warning = "Warning: The slices of this series are not evenly spaced: the gaps between them run from "
                            "1 to 2 mm, the widest between " +
                            series + "/s1.dcm and " + series +
                            "/s2.dcm. They are shown 1.5 mm apart, so distances across the slices are not to scale.";
    EXPECT_EQ(status(), warning);
    EXPECT_NE(errors.find(warning.toStdString() + "\n"), std::string::npos) << errors;
    EXPECT_EQ(window->m_progressBar->value(), 100);
    EXPECT_FALSE(window->m_timerStatus->isActive());
    EXPECT_FALSE(window->m_timerProgress->isActive());
    window->cleanStatusBar();
    window->cleanStatusBar();
    QApplication::processEvents();
    EXPECT_EQ(status(), warning);
    EXPECT_EQ(window->width(), width);

    window->on_actionOpen_File_triggered();
    EXPECT_EQ(status(), "The file was not loaded ");
}

// The texts a warning quotes reach the status bar whole, whatever character
// set their files declare.
TEST_F(MainWindowTest, WarningsShowTheFilesTextsInTheirCharacterSets)
{
    const QString folder = workDir.filePath("study");
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto slice = [&](const char* uid, const char* characterSet, const std::string& description,
                           const char* name) {
        SyntheticDicom file = SyntheticDicom::image("MR", 4, 3);
        file.series(uid).text(0x0008, 0x103E, "LO", description);
        if (*characterSet)
            file.text(0x0008, 0x0005, "CS", characterSet);
        file.write(QDir(folder).filePath(name).toStdString());
    };
    slice("1.2.3.1", "", "T1", "a.dcm");
    slice("1.2.3.2", "ISO_IR 100",
          "Gr\xfc\xdf"
          "e",
          "b.dcm");
    slice("1.2.3.3", "ISO_IR 192", "\xe9\xa0\xad\xe9\x83\xa8", "c.dcm");

    dialogs->directories.push_back(folder);
    window->on_actionOpen_Files_triggered();
    ASSERT_EQ(window->counterTabs(), 1) << status().toStdString();
    EXPECT_EQ(window->ui->m_tabWidget_reg->tabText(0), "MR");
    EXPECT_TRUE(status().contains(QString::fromUtf8("\"Grüße\""))) << status().toStdString();
    EXPECT_TRUE(status().contains(QString::fromUtf8("\"頭部\""))) << status().toStdString();
}

// The form asks for 1900 x 1500; the framed window keeps as much of it as
// the screen shows with the frame.
bool fitsTheScreen(const QMainWindowZORV& window, const QRect& available)
{
    const QRect frame = window.frameGeometry();
    return available.contains(frame) &&
           window.width() == std::min(1900, available.width() - (frame.width() - window.width())) &&
           window.height() == std::min(1500, available.height() - (frame.height() - window.height()));
}

// Under a window manager (the screen tests run with one) the window is
// framed some time after it is shown, and a window that does not fit is
// only refitted once it is framed.
void waitForTheFrame(QMainWindowZORV& window)
{
    if (qEnvironmentVariableIsEmpty("ZORV_TEST_WINDOW_MANAGER")) {
        return;
    }
    const QRect available = QApplication::desktop()->availableGeometry(&window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 5000))
        << "the window manager framed no window";
    static_cast<void>(QTest::qWaitFor([&] { return fitsTheScreen(window, available); }, 2000));
}

// The form asks for 1900 x 1500; a screen gets no more of it than it can
// show with the window's frame, title bar included, and every control lies
// on the screen.
TEST_F(MainWindowTest, TheWindowKeepsTheFormsSizeWithinTheScreen)
{
    const QRect available = QApplication::desktop()->availableGeometry(window.get());
    EXPECT_EQ(window->width(), std::min(1900, available.width()));
    EXPECT_EQ(window->height(), std::min(1500, available.height()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitForTheFrame(*window);
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on " << available.width()
        << "x" << available.height();
    EXPECT_EQ(window->width(), std::min(1900, available.width() - (frame.width() - window->width())));
    EXPECT_EQ(window->height(), std::min(1500, available.height() - (frame.height() - window->height())));

    QTabWidget* tools = window->ui->m_tabWidgetTools;
    for (int page = 0; page < tools->count(); ++page) {
        tools->setCurrentIndex(page);
        QApplication::processEvents();
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->window() != window.get() || widget->size().isEmpty()) {
                continue;
            }
            const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            EXPECT_TRUE(available.contains(onScreen))
                << widget->objectName().toStdString() << " at " << onScreen.x() << "," << onScreen.y() << " "
                << onScreen.width() << "x" << onScreen.height();
        }
    }
}

TEST_F(MainWindowTest, SplashStateReadsAsTheStreamExtractionDoesAndMissingAsZero)
{
    EXPECT_EQ(window->loadStateSplash(), 0) << "missing file";
    const struct {
        QByteArray content;
        int value;
    } cases[] = {{"", 0},    {"   ", 0}, {"0", 0},   {"  0", 0}, {"0abc", 0},
                 {"abc", 0}, {"1", 1},   {"-3", -3}, {"42", 42}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        writeSplashState(c.content);
        EXPECT_EQ(window->loadStateSplash(), c.value) << c.content.constData();
    }
    window->saveStateSplash(-7);
    EXPECT_EQ(window->loadStateSplash(), -7);
}

TEST_F(MainWindowTest, ClosingTheWindowLeavesExactlyZeroInTheStateFile)
{
    writeSplashState("1");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->ui->actionExit->trigger();
    EXPECT_FALSE(window->isVisible());
    QFile file(workDir.filePath("state_splash.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("0"));
}

// With a registration tab the reset asks first; Cancel keeps the study.
TEST_F(MainWindowTest, ResetWithARegistrationTabAsksAndCancelKeepsEverything)
{
    addRegistrationTab();
    window->on_m_pushButtonCloseAll_clicked();
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].title, "Warning");
    EXPECT_EQ(dialogs->questions[0].text, "Do you want to save the co-registering matrix before resetting the study?");
    EXPECT_EQ(dialogs->questionButtons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(dialogs->questionDefault, QMessageBox::Cancel);
    EXPECT_EQ(window->counterTabs(), 1);
    EXPECT_EQ(window->currentTabIndexMod(), 0);
}

// The rectangle of a button's text (and icon) inside its padding and border.
QRect buttonContents(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QStyle::SubElement element = qobject_cast<const QPushButton*>(button)    ? QStyle::SE_PushButtonContents
                                       : qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                                                   : QStyle::SE_CheckBoxContents;
    return button->style()->subElementRect(element, &option, button);
}

QRect groupBoxPart(const QGroupBox* group, QStyle::SubControl part)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, part, group);
}

// The tool pages fit the form's 100-pixel tool row: every label, number and
// button text has the height its font needs and lies wholly inside its page
// and inside its group's frame below the group's title, which keeps some of
// the frame's top edge on both sides; the slice and clip sliders are wide
// enough to move by about a slice per pixel, and on a narrow screen keep
// two thirds of that.
TEST_F(MainWindowTest, TheToolPagesShowEveryTextAndNumberWhole)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitForTheFrame(*window);
    QTabWidget* tools = window->ui->m_tabWidgetTools;
    for (QWidget* page : {window->ui->m_tab3DTools, window->ui->m_tab2DTools, window->ui->m_tabViewerTools,
                          window->ui->m_tabRegister}) {
        tools->setCurrentWidget(page);
        QApplication::processEvents();
        int checked = 0;
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            const bool text = qobject_cast<QLabel*>(widget) || button;
            const bool number = qobject_cast<QAbstractSpinBox*>(widget);
            if (!widget->isVisibleTo(page) || (!text && !number)) {
                continue;
            }
            SCOPED_TRACE(widget->objectName().toStdString());
            const QRect inPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(page->rect().contains(inPage))
                << inPage.y() << "+" << inPage.height() << " in " << page->height();
            QWidget* parent = widget->parentWidget();
            EXPECT_TRUE(parent->rect().contains(widget->geometry()));
            if (const auto* group = qobject_cast<QGroupBox*>(parent)) {
                EXPECT_TRUE(group->contentsRect().contains(widget->geometry()))
                    << widget->geometry().bottom() << " below the frame's " << group->contentsRect().bottom();
                EXPECT_GT(widget->geometry().top(), groupBoxPart(group, QStyle::SC_GroupBoxLabel).bottom())
                    << "under the title";
            }
            // A number needs its frame around the digits; a text the height of
            // its glyphs, inside a button's padding.
            const QFontMetrics metrics = widget->fontMetrics();
            EXPECT_GE(widget->height(), number ? metrics.height() + 2 : metrics.ascent() + metrics.descent());
            if (button && !button->text().isEmpty()) {
                EXPECT_GE(buttonContents(button).height(), metrics.ascent() + metrics.descent()) << "cut";
            }
            if (qobject_cast<QLabel*>(widget)) {
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
            }
            ++checked;
        }
        EXPECT_GT(checked, 3);
        for (const QGroupBox* group : page->findChildren<QGroupBox*>()) {
            SCOPED_TRACE(group->objectName().toStdString());
            const QRect title = groupBoxPart(group, QStyle::SC_GroupBoxLabel);
            const QRect frame = groupBoxPart(group, QStyle::SC_GroupBoxFrame);
            EXPECT_TRUE(group->rect().contains(title));
            EXPECT_GE(title.left() - frame.left(), 8) << "the frame's edge left of the title";
            EXPECT_GE(frame.right() - title.right(), 8) << "the frame's edge right of the title";
        }
    }
    const bool roomy = QApplication::desktop()->availableGeometry(window.get()).width() >= 1600;
    for (QSlider* slider :
         {window->ui->m_sliderAxialSlice, window->ui->m_sliderSagitalSlice, window->ui->m_sliderCoronalSlice,
          window->ui->m_sliderClipXLeft, window->ui->m_sliderClipXRight, window->ui->m_sliderClipZBack}) {
        EXPECT_GE(slider->width(), roomy ? 150 : 100) << slider->objectName().toStdString();
    }
}

// A warning or a refusal, however long, can be read whole in the window:
// the status bar shows what it has room for, the pointer resting on it shows
// the whole text wrapped on the screen, and a click opens it in a box. The
// texts name files in folders named at length, as archives name them: wider
// than the screens of the framed runs, 1280 x 1024 and 1920 x 1200.
TEST_F(MainWindowTest, EveryWarningAndRefusalCanBeReadWholeInTheWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitForTheFrame(*window);
    const QRect available = QApplication::desktop()->availableGeometry(window.get());
    const int width = window->width();
    const QString folders = workDir.filePath(QStringLiteral("Archive_of_the_Department_of_Neuroradiology_2026/"
                                                            "Patient_0123456789_Study_of_the_Head_with_Contrast/"
                                                            "Series_0004_T1_weighted_axial_after_contrast"));
    const double sagittalRow[3] = {0, 1, 0};
    const double sagittalColumn[3] = {0, 0, -1};
    const double coronalRow[3] = {1, 0, 0};
    const double coronalColumn[3] = {0, 0, -1};
    struct Case {
        const char* name;
        const char* begins;
        std::function<SyntheticDicom(int)> slice;
    };
    const Case cases[] = {
        {"a slice missing", "Warning: The slices of this series are not evenly spaced",
         [](int k) { return SyntheticDicom::image("MR", 4, 3, k == 2 ? 3.0 : k); }},
        {"slices in three orientations", "The directory was not loaded (",
         [&](int k) {
             SyntheticDicom slice = SyntheticDicom::image("MR", 4, 3, k);
             if (k == 1)
                 slice.orientation(sagittalRow, sagittalColumn);
             if (k == 2)
                 slice.orientation(coronalRow, coronalColumn);
             return slice;
         }},
        {"a slice in another orientation", "Warning: The file ",
         [&](int k) {
             SyntheticDicom slice = SyntheticDicom::image("MR", 4, 3, k);
             return k == 2 ? slice.orientation(sagittalRow, sagittalColumn) : slice;
         }},
    };
    QStatusLabel* label = window->m_labelStatus;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString series = folders + QStringLiteral("_%1").arg(&c - cases);
        ASSERT_TRUE(QDir().mkpath(series));
        for (int k = 0; k < 3; ++k) {
            c.slice(k).write(QDir(series).filePath(QStringLiteral("IM%1.dcm").arg(k)).toStdString());
        }
        dialogs->directories.push_back(series);
        std::string errors;
        {
            const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
            window->on_actionOpen_Files_triggered();
            errors = log.text();
        }
        QApplication::processEvents();
        const QString text = status();
        ASSERT_TRUE(text.startsWith(QString::fromLatin1(c.begins))) << text.toStdString() << errors;
        // The point of the text comes at its end, past the bar's room.
        ASSERT_TRUE(text.endsWith(QLatin1Char('!')) || text.endsWith(QStringLiteral("not to scale.")) ||
                    text.endsWith(QStringLiteral("left out of the volume.")) || text.endsWith(QLatin1Char(')')))
            << text.toStdString();
        ASSERT_GT(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
        EXPECT_EQ(window->width(), width);
        EXPECT_TRUE(available.contains(QRect(label->mapToGlobal(QPoint(0, 0)), label->size())));

        QToolTip::hideText();
        const QPoint middle = label->rect().center();
        QHelpEvent hover(QEvent::ToolTip, middle, label->mapToGlobal(middle));
        QApplication::sendEvent(label, &hover);
        ASSERT_TRUE(QToolTip::isVisible()) << "hovering shows nothing";
        EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), text);
        for (QWidget* tip : QApplication::topLevelWidgets()) {
            if (tip->inherits("QTipLabel") && tip->isVisible()) {
                EXPECT_TRUE(available.contains(tip->frameGeometry()))
                    << tip->x() << "," << tip->y() << " " << tip->width() << "x" << tip->height();
            }
        }
        QToolTip::hideText();

        dialogs->informations.clear();
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, middle);
        ASSERT_EQ(dialogs->informations.size(), 1u) << "a click opens nothing";
        EXPECT_EQ(dialogs->informations[0].title, QStringLiteral("Information"));
        EXPECT_EQ(dialogs->informations[0].text, text);
        EXPECT_EQ(status(), text);
    }
    // An empty bar opens nothing.
    label->clear();
    dialogs->informations.clear();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(dialogs->informations.empty());
}

// The reset restarts at once without a registration, and otherwise only
// once the user's answer allows it: "Yes" only after the matrix was saved.
TEST_F(MainWindowTest, ResetRestartsOnlyWhenNoRegistrationIsLost)
{
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_EQ(restarts, 1) << "no registration: no question";
    EXPECT_TRUE(dialogs->questions.empty());

    addRegistrationTab();
    dialogs->answers = {QMessageBox::No};
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_EQ(restarts, 2);

    dialogs->answers = {QMessageBox::Yes};
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_EQ(restarts, 2) << "the save dialog was cancelled";
    EXPECT_EQ(lastInformation(), "The file was not loaded.");

    dialogs->answers = {QMessageBox::Yes};
    dialogs->saveFiles = {workDir.filePath("no/such/folder/matrix.txt")};
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_EQ(restarts, 2) << "the matrix could not be written";
    EXPECT_EQ(lastInformation(), "The file could not be written.");

    dialogs->answers = {QMessageBox::Yes};
    dialogs->saveFiles = {workDir.filePath("matrix.txt")};
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_EQ(restarts, 3);
    EXPECT_TRUE(QFile::exists(workDir.filePath("matrix.txt")));
    EXPECT_EQ(dialogs->filters.back(), "(*.txt)");
}

// A registration tab whose co-registration failed holds nothing to save:
// zorvControl's identity would "register" the studies when loaded.
TEST_F(MainWindowTest, NeitherSaveNorTheResetsQuestionWriteAFailedRegistration)
{
    addRegistrationTab(false);
    dialogs->saveFiles = {workDir.filePath("matrix.txt")};
    window->on_m_pushButtonSaveRegister_clicked();
    EXPECT_EQ(lastInformation(), "You need to have a registry done.");
    EXPECT_TRUE(dialogs->captions.empty()) << "no save dialog";

    dialogs->answers = {QMessageBox::Yes};
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_TRUE(dialogs->questions.empty()) << "nothing to save: no question";
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(QFile::exists(workDir.filePath("matrix.txt")));
}

TEST_F(MainWindowTest, SavingWritesTheMatrixAndBothThresholdsExactly)
{
    window->on_m_pushButtonSaveRegister_clicked();
    EXPECT_EQ(lastInformation(), "You need to have a registry done.");
    EXPECT_TRUE(dialogs->captions.empty()) << "no dialog without a registration";

    addRegistrationTab();
    zorvControl::m_registration_matrix = vmath::Matrix4<float>();
    zorvControl::threshold_noise_ref = 0;
    zorvControl::threshold_noise_float = 0;
    dialogs->saveFiles = {workDir.filePath("identity")};
    window->on_m_pushButtonSaveRegister_clicked();
    QFile file(workDir.filePath("identity"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no extension is added";
    EXPECT_EQ(file.readAll(), QByteArray("1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n\n0\n\n0\n"));
    EXPECT_EQ(dialogs->informations.size(), 1u) << "a written file is not reported";
}

// Every refusal comes before the file dialog or before anything is read into
// the co-registration.
TEST_F(MainWindowTest, LoadingIsRefusedWithoutTwoCheckedStudiesOrWithARegistration)
{
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_EQ(lastInformation(), "You have to check on 2 tabs to load the Registry.");
    EXPECT_EQ(dialogs->informations.back().title, "Alert");
    EXPECT_TRUE(dialogs->captions.empty());
    EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);
}

// Two checked tabs without volumes: no threshold can index a table, so even
// a well-formed file is refused before it reaches the co-registration.
TEST_F(MainWindowTest, AMatrixFileIsTakenOnlyWhenItsThresholdsFitTheVolumes)
{
    QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
    for (const char* title : {"MR", "CT"}) {
        QWidget* page = new QWidget();
        tabs->addTab(page, title);
        tabs->addCheckBoxIntoTab(page, true);
        tabs->tabChecked(page, true);
    }
    const vmath::Matrix4<float> before = zorvControl::m_registration_matrix;
    const struct {
        QByteArray content;
        QString refusal;
    } cases[] = {
        {"", "The file is empty."},
        {"1 0 0 0 0 1 0 0 0 0 1", "The file does not hold a co-registering matrix and two thresholds."},
        {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
         "The matrix of the file can not be adopted: its last row must be 0 0 0 1, and it must have an inverse."},
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0", "A threshold of the file lies outside the values of its volume."},
    };
    for (const auto& c : cases) {
        QFile file(workDir.filePath("matrix.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        dialogs->files = {file.fileName()};
        window->on_m_pushButtonLoadRegister_clicked();
        EXPECT_EQ(lastInformation(), c.refusal);
        EXPECT_EQ(dialogs->informations.back().title, "Alert");
    }
    dialogs->files = {workDir.filePath("missing.txt")};
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_EQ(lastInformation(), "The file is not open.");
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_EQ(lastInformation(), "The file was not loaded.") << "a cancelled dialog";

    EXPECT_EQ(zorvControl::m_registration_matrix, before);
    EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);
    EXPECT_EQ(window->counterRegister(), 0);
}

TEST_F(MainWindowTest, TheTransferFunctionButtonDoesNothingWithoutAStudy)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->on_m_pushButton_FT_clicked();
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget != window.get() && widget->isVisible()) << widget->metaObject()->className() << " shown";
    }
    // A table that reaches the window with no study to take it is released.
    window->updateTransferTexture(new unsigned char[16384]);
}

} // namespace
