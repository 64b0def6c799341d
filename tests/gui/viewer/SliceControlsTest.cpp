#include "InteractionFixture.h"
#include "WidgetEvents.h"
#include "zorvRender2D.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

using zorvtest::InteractionTest;

class SliceControlsTest : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        openMarkedSeries(); // 40 columns, 32 rows, 24 slices
    }

    // The slice that the view of `number` drew last.
    int drawnSlice(int number)
    {
        view(0, number)->updateGL();
        return zorvControl::m_slice[number == 1 ? 0 : number == 2 ? 1 : 2];
    }

    void focus(int number)
    {
        zorvtest::click(view(0, number), view(0, number)->rect().center());
        ASSERT_EQ(window->m_focusedView, number);
    }
};

TEST_F(SliceControlsTest, EachSliderDrivesItsViewItsSpinBoxAndTheTabsRecord)
{
    Ui_QMainWindowZORV* ui = window->ui;
    struct Case {
        const char* name;
        QSlider* slider;
        QSpinBox* spin;
        int view;
        int maximum;
        int QMainWindowZORV::SliceData::*field;
    };
    using S = QMainWindowZORV::SliceData;
    const Case cases[] = {
        {"axial", ui->m_sliderAxialSlice, ui->m_spinBoxAxialSlice, 1, 24, &S::axial},
        {"sagittal", ui->m_sliderSagitalSlice, ui->m_spinBoxSagitalSlice, 2, 40, &S::sagittal},
        {"coronal", ui->m_sliderCoronalSlice, ui->m_spinBoxCoronalSlice, 3, 32, &S::coronal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.slider->maximum(), c.maximum);
        EXPECT_EQ(drawnSlice(c.view), c.maximum / 2);
        const QImage middle = frame(view(0, c.view));
        c.slider->setValue(3);
        EXPECT_EQ(drawnSlice(c.view), 3);
        EXPECT_EQ(c.spin->value(), 3);
        EXPECT_EQ(window->m_sliceData[0]->*c.field, 3);
        EXPECT_NE(frame(view(0, c.view)), middle);
        c.spin->setValue(c.maximum);
        EXPECT_EQ(c.slider->value(), c.maximum);
        EXPECT_EQ(drawnSlice(c.view), c.maximum);
    }

    // Reset Slices puts every slider back in the middle.
    ui->m_pushButtonResetSlices->click();
    EXPECT_EQ(ui->m_sliderAxialSlice->value(), 12);
    EXPECT_EQ(ui->m_sliderSagitalSlice->value(), 20);
    EXPECT_EQ(ui->m_sliderCoronalSlice->value(), 16);
    EXPECT_EQ(drawnSlice(1), 12);
}

// With the cursor on, a slice control moves the shared cursor along its
// view's axis: the slice drawn, its label, its slider and the other views
// agree, and stay so at the next repaint.
TEST_F(SliceControlsTest, InCursorModeTheSliceControlsMoveTheCursorAndEveryViewAgrees)
{
    Ui_QMainWindowZORV* ui = window->ui;
    const char* const suffix[] = {"", "AXI", "SAG", "COR"};
    const int counts[] = {0, 24, 40, 32};
    const auto expectShown = [&](int axial, int sagittal, int coronal) {
        const int slices[] = {0, axial, sagittal, coronal};
        QSlider* const sliders[] = {nullptr, ui->m_sliderAxialSlice, ui->m_sliderSagitalSlice,
                                    ui->m_sliderCoronalSlice};
        for (int repaint = 0; repaint < 2; ++repaint) {
            for (int number = 1; number <= 3; ++number) {
                SCOPED_TRACE(std::string(suffix[number]) + ", repaint " + std::to_string(repaint));
                EXPECT_EQ(drawnSlice(number), slices[number]);
                EXPECT_EQ(renderer2D(0, number)->getSliceLabel(), "Im: " + std::to_string(slices[number]) + "/" +
                                                                      std::to_string(counts[number]) + " " +
                                                                      suffix[number]);
                EXPECT_EQ(sliders[number]->value(), slices[number]);
            }
        }
    };

    ui->m_sliderAxialSlice->setValue(5);
    ui->m_sliderSagitalSlice->setValue(30);
    // Turning the cursor on moves no view: it starts on the slices shown.
    ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    expectShown(5, 30, 16);

    ui->m_sliderAxialSlice->setValue(9);
    expectShown(9, 30, 16);
    ui->m_spinBoxCoronalSlice->setValue(3);
    expectShown(9, 30, 3);

    // The player steps the focused view the same way.
    emit ui->m_sliderSagitalSlice->sliderPressed();
    ui->m_pushButtonNext->click();
    expectShown(9, 31, 3);
    ui->m_checkBoxCursor->click();
}

TEST_F(SliceControlsTest, ThePlayerStepsTheFocusedSliceViewAndWrapsAtEitherEnd)
{
    Ui_QMainWindowZORV* ui = window->ui;
    QSlider* axial = ui->m_sliderAxialSlice;

    // No view pressed yet, then the 3D view: the player does nothing.
    ui->m_pushButtonNext->click();
    ui->m_pushButtonLast->click();
    EXPECT_EQ(axial->value(), 12);
    focus(0);
    ui->m_pushButtonBack->click();
    EXPECT_EQ(axial->value(), 12);

    focus(1);
    ui->m_pushButtonLast->click();
    EXPECT_EQ(drawnSlice(1), 24);
    const QImage last = frame(view(0, 1));
    ui->m_pushButtonNext->click();
    EXPECT_EQ(axial->value(), 1);
    EXPECT_EQ(drawnSlice(1), 1);
    EXPECT_NE(frame(view(0, 1)), last);
    ui->m_pushButtonBack->click();
    EXPECT_EQ(axial->value(), 24);
    ui->m_pushButtonBack->click();
    EXPECT_EQ(axial->value(), 23);
    ui->m_pushButtonFirst->click();
    EXPECT_EQ(axial->value(), 1);
    ui->m_pushButtonBack->click();
    EXPECT_EQ(axial->value(), 24);

    // Pressing a slice slider focuses its view, even before it moves.
    emit ui->m_sliderCoronalSlice->sliderPressed();
    EXPECT_EQ(window->m_focusedView, 3);
    ui->m_pushButtonNext->click();
    EXPECT_EQ(ui->m_sliderCoronalSlice->value(), 17);
    EXPECT_EQ(axial->value(), 24);
    emit ui->m_sliderSagitalSlice->sliderPressed();
    EXPECT_EQ(window->m_focusedView, 2);
    ui->m_pushButtonLast->click();
    ui->m_pushButtonNext->click();
    EXPECT_EQ(ui->m_sliderSagitalSlice->value(), 1);
}

TEST_F(SliceControlsTest, PlayRunsTheFocusedSlicesRoundUntilPause)
{
    Ui_QMainWindowZORV* ui = window->ui;
    QSlider* axial = ui->m_sliderAxialSlice;
    focus(1);
    axial->setValue(22);

    ui->m_pushButtonPlay->click();
    ASSERT_TRUE(window->m_timerPlayer->isActive());
    EXPECT_EQ(window->m_timerPlayer->interval(), 100);
    // Past the last slice the movie starts again at the first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return axial->value() == 2; }, 5000));
    EXPECT_EQ(drawnSlice(1), 2);

    ui->m_pushButtonPause->click();
    EXPECT_FALSE(window->m_timerPlayer->isActive());
    const int paused = axial->value();
    // Two of the player's intervals pass without a step.
    QTimer intervals;
    intervals.setSingleShot(true);
    intervals.start(2 * window->m_timerPlayer->interval());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !intervals.isActive(); }, 5000));
    EXPECT_EQ(axial->value(), paused);

    // The timer steps whatever slice view is focused at its tick.
    ui->m_pushButtonPlay->click();
    focus(3);
    const int coronal = ui->m_sliderCoronalSlice->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui->m_sliderCoronalSlice->value() != coronal; }, 5000));
    ui->m_pushButtonPause->click();
    EXPECT_EQ(axial->value(), paused);
}

} // namespace
