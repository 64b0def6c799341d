#include "InteractionFixture.h"
#include "WidgetEvents.h"
#include "zorvRender2D.h"
#include "zorvRender3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

using zorvtest::InteractionTest;
using zorvtest::kBackground3D;

class ToolControlsTest : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        openMarkedSeries(); // 40 x 32 x 24, a bright block at low x and y
        ui = window->ui;
    }

    bool reformattingEnabled() const
    {
        return ui->m_buttomPaint->isEnabled() && ui->m_buttomCrop->isEnabled() && ui->m_buttomZip->isEnabled() &&
               ui->m_buttomReset->isEnabled() && ui->m_spinBoxDepthCR->isEnabled() && ui->m_sliderDepthCR->isEnabled();
    }
    bool anyReformattingEnabled() const
    {
        return ui->m_buttomPaint->isEnabled() || ui->m_buttomCrop->isEnabled() || ui->m_buttomZip->isEnabled() ||
               ui->m_buttomReset->isEnabled() || ui->m_spinBoxDepthCR->isEnabled() || ui->m_sliderDepthCR->isEnabled();
    }
    bool sliceToolsEnabled() const
    {
        return ui->m_radioButtonMouseRotation2D->isEnabled() && ui->m_radioButtonMouseScale2D->isEnabled() &&
               ui->m_radioButtonMouseMove2D->isEnabled() && ui->m_pushButtonResetMouseTools2D->isEnabled();
    }

    void expectPlane(bool on, bool rotating, bool moving)
    {
        EXPECT_EQ(zorvControl::m_stateClipPlane, on);
        EXPECT_EQ(zorvControl::m_stateMPRrotation, rotating);
        EXPECT_EQ(zorvControl::m_stateMPRtranslation, moving);
    }

    Ui_QMainWindowZORV* ui = nullptr;
};

TEST_F(ToolControlsTest, ThePlaneToolsToggleThePlaneModeAndTheControlsItExcludes)
{
    ui->m_checkBoxCursor->setChecked(true);
    ui->m_checkBoxSynchronizeWithClipping->setChecked(true);
    ui->m_sliderClipXLeft->setValue(5);

    // On: cursor and synchronisation off and locked, the slice tools free,
    // the reformatting locked, the box whole.
    ui->m_radioButtonMouseRotationPlane2D->click();
    expectPlane(true, true, false);
    EXPECT_FALSE(ui->m_checkBoxCursor->isChecked());
    EXPECT_FALSE(ui->m_checkBoxCursor->isEnabled());
    EXPECT_FALSE(ui->m_checkBoxSynchronizeWithClipping->isChecked());
    EXPECT_FALSE(ui->m_checkBoxSynchronizeWithClipping->isEnabled());
    EXPECT_FALSE(zorvControl::m_state_cursor);
    EXPECT_FALSE(zorvControl::m_synchronize2D3DClip);
    EXPECT_FALSE(renderer2D(0, 1)->getStateCursor2D());
    EXPECT_TRUE(sliceToolsEnabled());
    EXPECT_FALSE(anyReformattingEnabled());
    EXPECT_EQ(ui->m_sliderClipXLeft->value(), 1);

    // The same button again: off, nothing checked, everything free again.
    ui->m_radioButtonMouseRotationPlane2D->click();
    expectPlane(false, false, false);
    EXPECT_FALSE(ui->m_radioButtonMouseRotationPlane2D->isChecked());
    EXPECT_TRUE(ui->m_checkBoxCursor->isEnabled());
    EXPECT_TRUE(ui->m_checkBoxSynchronizeWithClipping->isEnabled());
    EXPECT_FALSE(ui->m_checkBoxCursor->isChecked());
    EXPECT_TRUE(reformattingEnabled());

    // Rotating, then moving: the slice views' own transforms go back to the
    // start, the mode stays on.
    ui->m_radioButtonMouseScale2D->click();
    QWidgetOpenGL* axial = view(0, 1);
    axial->updateGL();
    const vmath::Matrix4<float> plain = renderer2D(0, 1)->getMVPMatrix();
    const QPointF c = axial->rect().center();
    zorvtest::drag(axial, c, c + QPointF(0, -60), 3);
    axial->updateGL();
    ASSERT_NE(renderer2D(0, 1)->getMVPMatrix(), plain);
    ui->m_radioButtonMouseRotationPlane2D->click();
    ui->m_radioButtonMouseMovePlane2D->click();
    expectPlane(true, false, true);
    axial->updateGL();
    EXPECT_EQ(renderer2D(0, 1)->getMVPMatrix(), plain);

    // The slice tools' Reset unchecks the plane tool and leaves the mode on;
    // the next click on that tool ends it.
    ui->m_sliderClipYTop->setValue(9);
    ui->m_pushButtonResetMouseTools2D->click();
    EXPECT_EQ(ui->m_radioButtonMouseMovePlane2D->isChecked(), false);
    expectPlane(true, false, true);
    EXPECT_EQ(ui->m_sliderClipYTop->value(), 32);
    ui->m_radioButtonMouseMovePlane2D->click();
    expectPlane(false, false, false);
    EXPECT_FALSE(ui->m_radioButtonMouseMovePlane2D->isChecked());

    // Any ordinary slice tool ends the mode too.
    ui->m_radioButtonMouseMovePlane2D->click();
    expectPlane(true, false, true);
    ui->m_radioButtonMouseRotation2D->click();
    expectPlane(false, false, false);
    EXPECT_TRUE(ui->m_checkBoxCursor->isEnabled());
    EXPECT_TRUE(reformattingEnabled());
}

TEST_F(ToolControlsTest, TheCursorFollowsTheMouseAndMovesTheOtherSlices)
{
    ui->m_radioButtonMouseScale2D->click();
    ui->m_checkBoxCursor->click();
    EXPECT_TRUE(zorvControl::m_state_cursor);
    for (int number : {1, 2, 3}) {
        EXPECT_TRUE(renderer2D(0, number)->getStateCursor2D()) << "view " << number;
    }
    // The slice tools are off while the cursor follows the mouse.
    EXPECT_FALSE(ui->m_radioButtonMouseScale2D->isChecked());
    EXPECT_FALSE(sliceToolsEnabled());

    // A drag in the axial view to a point off the middle: the sagittal and
    // coronal sliders go to the slices through the cursor.
    const int sagittal = ui->m_sliderSagitalSlice->value();
    const int coronal = ui->m_sliderCoronalSlice->value();
    QWidgetOpenGL* axial = view(0, 1);
    const QPointF c = axial->rect().center();
    const double side = std::min(axial->width(), axial->height());
    zorvtest::press(axial, c);
    zorvtest::moveHeld(axial, c + QPointF(-side / 4, -side / 4));
    zorvtest::release(axial, c + QPointF(-side / 4, -side / 4));
    EXPECT_NE(ui->m_sliderSagitalSlice->value(), sagittal);
    EXPECT_NE(ui->m_sliderCoronalSlice->value(), coronal);
    EXPECT_EQ(ui->m_sliderSagitalSlice->value(), zorvControl::m_slice[1]);
    EXPECT_EQ(ui->m_sliderCoronalSlice->value(), zorvControl::m_slice[2]);

    ui->m_checkBoxCursor->click();
    EXPECT_FALSE(zorvControl::m_state_cursor);
    EXPECT_FALSE(renderer2D(0, 1)->getStateCursor2D());
    EXPECT_TRUE(sliceToolsEnabled());
}

// A study opened while the cursor box is checked starts in cursor mode, and
// the cursor stays on in every view.
TEST_F(ToolControlsTest, AStudyOpenedWithTheCursorOnKeepsItOn)
{
    ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    openMarkedSeries();
    EXPECT_TRUE(ui->m_checkBoxCursor->isChecked());
    EXPECT_TRUE(zorvControl::m_state_cursor);
    for (int number : {1, 2, 3}) {
        EXPECT_TRUE(renderer2D(1, number)->getStateCursor2D()) << "view " << number;
    }
    EXPECT_FALSE(sliceToolsEnabled()) << "the slice tools stay off with the cursor";
}

TEST_F(ToolControlsTest, TheNoiseThresholdHidesLowVoxelsIn3D)
{
    useRampTransferFunction(0);
    QWidgetOpenGL* view3D = view(0, 0);
    const QImage shown = frame(view3D);
    const double whole = coverage(shown, kBackground3D);
    ASSERT_GT(whole, 0.1);
    EXPECT_FALSE(ui->m_horizontalSliderThreshold->isEnabled());
    EXPECT_EQ(ui->m_horizontalSliderThreshold->maximum(), 3000);

    ui->m_checkBoxEnableThreshold->click();
    EXPECT_TRUE(window->m_thresholdData[0]->enabled);
    EXPECT_TRUE(ui->m_horizontalSliderThreshold->isEnabled());
    EXPECT_TRUE(ui->m_spinBoxThreshold->isEnabled());

    // At the bright block's value only the block is left. (The threshold
    // compares equalised values: any value from the ramp's top up to just
    // below the block's still keeps the ramp's top slice.)
    ui->m_spinBoxThreshold->setValue(3000);
    EXPECT_EQ(ui->m_horizontalSliderThreshold->value(), 3000);
    EXPECT_EQ(window->m_thresholdData[0]->value, 3000);
    EXPECT_EQ(renderer3D(0)->getNoiseThreshold(), 3000);
    const double block = coverage(frame(view3D), kBackground3D);
    EXPECT_LT(block, whole * 0.25);
    EXPECT_GT(block, 0.0);

    // Switched off: the threshold falls back to 0, its controls lock.
    ui->m_checkBoxEnableThreshold->click();
    EXPECT_FALSE(window->m_thresholdData[0]->enabled);
    EXPECT_EQ(ui->m_horizontalSliderThreshold->value(), 0);
    EXPECT_EQ(ui->m_spinBoxThreshold->value(), 0);
    EXPECT_EQ(renderer3D(0)->getNoiseThreshold(), 0);
    EXPECT_FALSE(ui->m_horizontalSliderThreshold->isEnabled());
    EXPECT_FALSE(ui->m_spinBoxThreshold->isEnabled());
    EXPECT_EQ(frame(view3D), shown);

    // Co-registered, the reference study's threshold is the one the matrix
    // file keeps; switching the threshold off clears it too.
    EXPECT_EQ(zorvControl::threshold_noise_ref, 0) << "nothing kept before a co-registration";
    zorvControl::m_coregister_ok = true;
    zorvControl::m_ref_volume_id = volume(0)->id;
    ui->m_checkBoxEnableThreshold->click();
    ui->m_horizontalSliderThreshold->setValue(700);
    EXPECT_EQ(zorvControl::threshold_noise_ref, 700);
    EXPECT_EQ(zorvControl::threshold_noise_float, 0);
    ui->m_checkBoxEnableThreshold->click();
    EXPECT_EQ(zorvControl::threshold_noise_ref, 0);
}

TEST_F(ToolControlsTest, TheOrientationMirrorsTheSliceViews)
{
    // The bright block lies at the patient's right (low x): on the left of
    // the picture in radiological order, on the right in neurological.
    QWidgetOpenGL* axial = view(0, 1);
    QWidgetOpenGL* coronal = view(0, 3);
    const auto square = [](const QImage& image) {
        const int side = std::min(image.width(), image.height());
        return image.copy((image.width() - side) / 2 + 8, (image.height() - side) / 2 + 8, side - 16, side - 16);
    };
    const QImage radiological = square(frame(axial));
    const double left = brightCentroidX(radiological, 600);
    ASSERT_GE(left, 0.0);
    EXPECT_LT(left, radiological.width() / 2.0);
    const QImage radiologicalCoronal = square(frame(coronal));

    ui->m_sliderClipXLeft->setValue(7);
    ui->m_radioButtonNeurological->click();
    EXPECT_EQ(zorvControl::m_VoxelOrder, 1);
    EXPECT_EQ(ui->m_sliderClipXLeft->value(), 1) << "the box opens to the whole volume";
    const QImage neurological = square(frame(axial));
    EXPECT_NEAR(brightCentroidX(neurological, 600), radiological.width() - 1 - left, 2.0);
    EXPECT_NEAR(brightCentroidX(square(frame(coronal)), 600),
                radiologicalCoronal.width() - 1 - brightCentroidX(radiologicalCoronal, 600), 2.0);

    ui->m_radioButtonRadiological->click();
    EXPECT_EQ(zorvControl::m_VoxelOrder, 0);
    EXPECT_EQ(square(frame(axial)), radiological);
}

TEST_F(ToolControlsTest, RenderSizeAndSamplingChoicesReachThe3DView)
{
    QWidgetOpenGL* view3D = view(0, 0);
    const QImage full = frame(view3D);
    ui->m_comboBoxFBOSize->setCurrentIndex(0);
    emit ui->m_comboBoxFBOSize->activated(0);
    EXPECT_FLOAT_EQ(renderer3D(0)->getFBOScale(), 0.125f);
    const QImage coarse = frame(view3D);
    EXPECT_EQ(coarse.size(), full.size());
    EXPECT_NE(coarse, full);
    ui->m_comboBoxFBOSize->setCurrentIndex(3);
    emit ui->m_comboBoxFBOSize->activated(3);
    EXPECT_FLOAT_EQ(renderer3D(0)->getFBOScale(), 1.0f);

    ui->m_comboBoxSteps->setCurrentIndex(4);
    EXPECT_EQ(renderer3D(0)->stepsMode(), 400);
    ui->m_comboBoxSteps->setCurrentIndex(0);
    EXPECT_EQ(renderer3D(0)->stepsMode(), 0) << "Auto: two samples per voxel of ray";
}

// The popup sits centred above the button, 500 x 220, as long as the screen
// has room; near the screen's edge it moves inside rather than hiding the
// curves' first control points.
TEST_F(ToolControlsTest, TheTransferFunctionPopupStaysInsideTheScreen)
{
    const QRect screen = QApplication::desktop()->availableGeometry(window.get());
    QPushButton* button = ui->m_pushButton_FT;
    QMenu* popup = window->m_menusTransferFunction[0];

    window->move(screen.center() - QPoint(window->width() / 2, window->height() / 2));
    QApplication::processEvents();
    window->on_m_pushButton_FT_clicked();
    const QPoint global = button->mapToGlobal(button->pos());
    EXPECT_EQ(popup->geometry(), QRect(global.x() + button->width() / 2 - 250, global.y() - 220, 500, 220));
    popup->hide();

    window->move(screen.topLeft());
    QApplication::processEvents();
    window->on_m_pushButton_FT_clicked();
    EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().x() << ", " << popup->geometry().y();
    EXPECT_EQ(popup->geometry().size(), QSize(500, 220));
    popup->hide();
}

// A click in a view gives it the keyboard: an arrow key then reaches no tool
// control (Down on a focused "Radiological" would pick "Neurological" and
// mirror every slice view), and the views themselves make no use of it.
TEST_F(ToolControlsTest, AClickedViewTakesTheKeysAwayFromTheToolControls)
{
    for (int page = 0; page < ui->m_tabWidgetTools->count(); ++page) {
        if (ui->m_tabWidgetTools->widget(page)->isAncestorOf(ui->m_radioButtonRadiological)) {
            ui->m_tabWidgetTools->setCurrentIndex(page);
        }
    }
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui->m_radioButtonRadiological->setFocus();
    ASSERT_TRUE(ui->m_radioButtonRadiological->hasFocus());
    for (int number : {1, 0}) {
        SCOPED_TRACE(number);
        QWidgetOpenGL* clicked = view(0, number);
        QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
        EXPECT_TRUE(clicked->hasFocus());
        const QImage before = frame(clicked);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_Space}) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        EXPECT_TRUE(ui->m_radioButtonRadiological->isChecked());
        EXPECT_EQ(zorvControl::m_VoxelOrder, 0);
        EXPECT_EQ(frame(clicked), before);
    }
}

} // namespace
