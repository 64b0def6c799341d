/*
 * Builds the main window's form on a bare window and compares the result with literal expected
 * values: texts, ranges, enabled states, icons, style sheets and signal wiring. The fixture runs
 * setupUi before each test, so every test starts from an untouched form and the tests may run in
 * any order. Widgets are reached in two ways, through the form's pointers or by object name below
 * the window, and the second way also pins the names and widget classes. Long lists of
 * expectations are tables walked by one loop, with the widget's name added to the failure message.
 */
#include "Ui_QMainWindowZORV.h"
#include "GLTestHarness.h"
#include "QCheckedTabWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <memory>

namespace {

// Rich text as the form stores it for tool tips and some labels. The comparisons are on the raw
// string, so a difference in the markup alone fails a test even if the visible words agree.
QString wrapped(const QString& text)
{
    return "<html><head/><body><p>" + text + "</p></body></html>";
}

// Puts the span inside the paragraph that wrapped() adds, so a label expected through this helper
// carries both layers.
QString spanned(const QString& text)
{
    return wrapped("<span style=\" font-size:10pt;\">" + text + "</span>");
}

// Counts close events, so a test can tell that the window was really asked to close and how often.
class ClosingWindow : public QMainWindow {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        // An accepted event lets Qt hide the window; an ignored one would leave it visible and
        // fail the check on isVisible().
        event->accept();
    }
};

class FormTest : public ::testing::Test {
protected:
    // The form's pointers may be used only after this call, which creates the widgets they refer
    // to.
    void SetUp() override { ui.setupUi(&window); }

    // Searches the whole tree below the window, not just direct children. T may be a base class:
    // asking for QWidget finds sliders and buttons alike, while asking for QLabel also proves the
    // class.
    template <typename T>
    T* find(const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        // A non-fatal check, so that it can stand in a function returning a value; the name must
        // exist, since callers use the pointer directly.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ClosingWindow window;
    Ui_QMainWindowZORV ui;
};

TEST_F(FormTest, WindowMenusAndToolTabs)
{
    EXPECT_EQ(window.objectName(), "QMainWindowZORV");
    EXPECT_EQ(window.windowTitle(), "ZORV - V3.0");
    EXPECT_EQ(window.size(), QSize(1900, 1500));
    EXPECT_EQ(ui.menuArquivo->title(), "File");
    const QList<QAction*> actions = ui.menuArquivo->actions();
    // The separator counts as an action, so four commands give five entries. The check is fatal
    // because the lines below index the list.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "Open File...");
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(actions[1]->text(), "Open Directory...");
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence("Ctrl+Shift+O"));
    EXPECT_EQ(actions[2]->text(), "Save Volume as NIfTI...");
    EXPECT_FALSE(actions[2]->isEnabled()) << "no study to save yet";
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4]->text(), "Exit");
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(ui.m_menuBar->toolTip(), wrapped("Load volume in DICOM format."));

    // Order matters: index 1 is "3D Tools", which the checks below expect to be the tab in front
    // and the one with the 3D tool tip.
    const char* const tabs[] = {"Layout", "3D Tools", "2D Tools", "Viewer Tools", "Register"};
    ASSERT_EQ(ui.m_tabWidgetTools->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ui.m_tabWidgetTools->tabText(i), tabs[i]);
    }
    EXPECT_EQ(ui.m_tabWidgetTools->currentIndex(), 1);
    EXPECT_EQ(ui.m_tabWidgetTools->tabToolTip(1), wrapped("Edit the 3D view (top left window)."));
    EXPECT_EQ(ui.m_tabWidget_reg->count(), 0);
    // A tab widget without pages reports -1 as its current index.
    EXPECT_EQ(ui.m_tabWidget_reg->currentIndex(), -1);
}

TEST_F(FormTest, TextsKeepTheirBlanksAndSpelling)
{
    struct Text {
        const char* name;
        QString text;
    };
    // Leading and trailing blanks are part of the expected text, so "Crop" and " Reset " must
    // match exactly.
    const Text buttons[] = {
        {"m_buttomPaint", "  Paint  "},
        {"m_buttomZip", "   Zip   "},
        {"m_buttomCrop", "Crop"},
        {"m_buttomReset", " Reset "},
        {"m_pushButtonResetSlices", "Reset Slices"},
        {"m_pushButtonRegister", "Register"},
        {"m_pushButtonLoadRegister", "Load"},
        {"m_pushButtonSaveRegister", "Save"},
        {"m_pushButtonResetMouseTools3D", "Reset"},
    };
    for (const Text& t : buttons) {
        EXPECT_EQ(find<QPushButton>(t.name)->text(), t.text) << t.name;
    }
    const Text labels[] = {
        {"m_labelRightXClipping", spanned("Right")},
        {"m_labelLeftXClipping", spanned("Left")},
        {"m_labelBottomYClipping", spanned("Front")},
        {"m_labelTopYClipping", spanned("Back")},
        {"m_labelBackzClipping", spanned("Bottom")},
        {"m_labelFrontZClipping", spanned("Top")},
        {"m_labelAxialSlice", spanned("Axial")},
        {"m_labelSagitalSlice", spanned("Sagital")},
        {"m_labelCoronalSlice", spanned("Coronal")},
        {"label_6", spanned("Cursor")},
        {"label", spanned("Resolution")},
        {"label_17", spanned("Resolution for each pixel")},
        {"m_labelDepthCR", spanned("Depth")},
        {"label_2", "mm"},
        {"m_labelBlender", wrapped("Blender (Percent.)")},
        {"m_labelBlender_2", wrapped("%")},
    };
    for (const Text& t : labels) {
        EXPECT_EQ(find<QLabel>(t.name)->text(), t.text) << t.name;
    }
    // Looked up as QWidget because the rows mix sliders, radio buttons and push buttons. The
    // spelling is compared literally, so correcting a tool tip in the form means changing its row
    // here too.
    const Text tips[] = {
        {"m_sliderClipZFront", wrapped("of move the slider.")},
        {"m_sliderClipZBack", wrapped("or move the slider.")},
        {"m_radioButtonMouseRotationPlane2D", wrapped("Rotate the clipping plane if movng mouse on any slice view. ")},
        {"m_radioButtonMouseMovePlane2D", wrapped("Dicplace the clipping plane if moving mouse on any slice view.")},
        {"m_horizontalSliderThreshold", wrapped("Edit the noise supression threshold.")},
        {"m_pushButtonSavePreferences", wrapped("Save the working session (not impelmented yet).")},
        {"m_pushButtonOpenFile", wrapped("<span style=\" color:#ffffff;\">Open a single volume file.</span>")},
        {"m_pushButton_FT", wrapped("Edit the transfer function.")},
        {"m_pushButtonBack", wrapped("Rollback one slice")},
    };
    for (const Text& t : tips) {
        EXPECT_EQ(find<QWidget>(t.name)->toolTip(), t.text) << t.name;
    }
    EXPECT_TRUE(find<QWidget>("m_spinBoxThreshold")->toolTip().isEmpty());
    EXPECT_TRUE(find<QWidget>("m_pushButtonCloseAll")->toolTip().isEmpty());
}

TEST_F(FormTest, RangesAndInitialStates)
{
    struct Range {
        const char* name;
        int minimum;
        int maximum;
        int value;
    };
    // The clip sliders start at opposite ends, for example left at -100 and right at 100, so each
    // pair spans its full range.
    const Range sliders[] = {
        {"m_sliderClipXLeft", -100, 100, -100},
        {"m_sliderClipXRight", -100, 100, 100},
        {"m_sliderClipYBottom", -100, 100, -100},
        {"m_sliderClipYTop", -100, 100, 100},
        {"m_sliderClipZBack", -100, 100, -100},
        {"m_sliderClipZFront", -100, 100, 100},
        {"m_sliderDepthCR", 0, 300, 0},
        {"m_sliderAxialSlice", 0, 100, 0},
        {"m_sliderSagitalSlice", 0, 100, 0},
        {"m_sliderCoronalSlice", 0, 100, 0},
        {"m_horizontalSliderThreshold", 0, 4096, 0},
        {"m_horizontalSliderBlender", 0, 100, 50},
    };
    for (const Range& r : sliders) {
        QSlider* slider = find<QSlider>(r.name);
        EXPECT_EQ(slider->minimum(), r.minimum) << r.name;
        EXPECT_EQ(slider->maximum(), r.maximum) << r.name;
        EXPECT_EQ(slider->value(), r.value) << r.name;
        EXPECT_EQ(slider->orientation(), Qt::Horizontal) << r.name;
        // Of the sliders in the table only the blender starts enabled. The name goes through
        // QString so that characters are compared, not pointers.
        EXPECT_EQ(slider->isEnabled(), QString(r.name) == "m_horizontalSliderBlender") << r.name;
    }
    EXPECT_EQ(ui.m_horizontalSliderThreshold->singleStep(), 20);
    EXPECT_EQ(ui.m_spinBoxXLeftClipping->minimum(), -100);
    EXPECT_EQ(ui.m_spinBoxXRightClipping->maximum(), 99);
    EXPECT_EQ(ui.m_spinBoxBlender->maximum(), 100);
    EXPECT_DOUBLE_EQ(ui.m_spinBoxDepthCR->maximum(), 55.0);
    EXPECT_DOUBLE_EQ(ui.m_spinBoxDepthCR->singleStep(), 0.5);
    // Read-only and enabled are separate properties: the box refuses typing yet isn't greyed out.
    EXPECT_TRUE(ui.m_spinBoxDepthCR->isReadOnly());
    EXPECT_TRUE(ui.m_spinBoxDepthCR->isEnabled());

    EXPECT_TRUE(ui.m_radioButtonRadiological->isChecked());
    EXPECT_FALSE(ui.m_radioButtonNeurological->isChecked());
    EXPECT_TRUE(ui.m_pushButtonRegister->isCheckable());
    EXPECT_TRUE(ui.m_pushButtonResetMouseTools3D->isCheckable());
    // The list's type is spelled out because the pointers have different classes and need QWidget
    // as their common base.
    for (QWidget* off : std::initializer_list<QWidget*>{
             ui.m_pushButtonSaveImage, ui.m_pushButtonPlay, ui.m_radioButtonMouseRotation3D, ui.m_checkBoxCursor,
             ui.m_checkBoxEnableThreshold, ui.m_buttomPaint, ui.m_pushButtonRegister, ui.m_radioButtonNeurological}) {
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    }
    for (QWidget* on :
         std::initializer_list<QWidget*>{ui.m_pushButtonOpenFile, ui.m_pushButtonOpenDirectory, ui.m_pushButtonCloseAll,
                                         ui.m_pushButton_FT, ui.m_comboBoxFBOSize, ui.m_comboBoxSteps}) {
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    }
    // With auto-repeat, holding the button down keeps sending clicks, so it goes on stepping.
    EXPECT_TRUE(ui.m_pushButtonBack->autoRepeat());
    EXPECT_FALSE(ui.m_pushButtonFirst->autoRepeat());
    EXPECT_EQ(ui.m_pushButtonPlay->iconSize(), QSize(20, 10));
    EXPECT_EQ(ui.m_pushButton_FT->width(), 300);
}

TEST_F(FormTest, ComboBoxItems)
{
    // Fatal, because itemText() gives an empty string for an index out of range; 6 is the last
    // valid one here.
    ASSERT_EQ(ui.m_comboBoxFBOSize->count(), 7);
    EXPECT_EQ(ui.m_comboBoxFBOSize->itemText(0), "1/8 of Rendertarget");
    EXPECT_EQ(ui.m_comboBoxFBOSize->itemText(6), "8x Rendertarget");
    EXPECT_EQ(ui.m_comboBoxFBOSize->currentText(), "Rendertarget");
    ASSERT_EQ(ui.m_comboBoxSteps->count(), 11);
    EXPECT_EQ(ui.m_comboBoxSteps->itemText(10), "1000");
    EXPECT_EQ(ui.m_comboBoxSteps->currentText(), "Auto");
}

// Every icon the form names is a picture in the resources.
TEST_F(FormTest, IconsAndStyleSheets)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // A button needs a text or an icon; these three names are exempt from the rule.
        if (button->objectName() == "m_saveTFButton" || button->objectName() == "m_loadTFButton" ||
            button->objectName() == "pushButton" || !button->text().isEmpty()) {
            continue;
        }
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    const QString sheet = window.styleSheet();
    // Only fragments are matched, so the rest of the sheet can change freely.
    for (const char* point : {"#616161", "#ffa02f", "#ca0619", "#d7801a", "#404040", "#323232", "#414141",
                              "border-radius: 8", "url(:/down_arrow)", "url(:/handle)", "url(:/checkbox)",
                              "width: 2.15px", "alignment: center", "#b1b1b1", "#ffaa00", "#242424"}) {
        EXPECT_TRUE(sheet.contains(point)) << point;
    }
    EXPECT_TRUE(ui.m_tabWidgetTools->styleSheet().contains("Ubuntu"));
    EXPECT_EQ(ui.m_tabWidget_reg->styleSheet(), "background-color: rgb(76, 76, 76);");
    // Finding a url in the sheet doesn't prove that its picture exists, so the resources are
    // loaded here.
    for (const char* picture : {":/down_arrow", ":/handle", ":/checkbox", ":/volume"}) {
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture;
    }
}

// The file buttons are the menu actions: one click, one request.
TEST_F(FormTest, FileButtonsTriggerTheirActionsAndExitCloses)
{
    // A spy records only what is emitted after its construction, so both come before the clicks. A
    // button connected twice would count 2.
    QSignalSpy openFile(ui.actionOpen_File, &QAction::triggered);
    QSignalSpy openDirectory(ui.actionOpen_Files, &QAction::triggered);
    ui.m_pushButtonOpenFile->click();
    ui.m_pushButtonOpenDirectory->click();
    EXPECT_EQ(openFile.count(), 1);
    EXPECT_EQ(openDirectory.count(), 1);

    // Without showing the window first, the final visibility check would pass even if Exit did
    // nothing.
    window.show();
    ui.actionExit->trigger();
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
