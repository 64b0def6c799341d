#include "InteractionFixture.h"
#include "QtLogCapture.h"
#include "zorvRender3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <array>

namespace {

using zorvtest::InteractionTest;
using zorvtest::kBackground3D;

// What the 3D view's renderer gets for a slider at `value` of `maximum`:
// the fraction (value - 1) / (maximum - 1) in cube coordinates.
float cube(int value, int maximum)
{
    return 2.0f * static_cast<float>(value - 1) / static_cast<float>(maximum - 1) - 1.0f;
}

class ClippingControlsTest : public InteractionTest {
protected:
    struct Bound {
        const char* name;
        QSlider* slider;
        QSpinBox* spin;
        int QMainWindowZORV::ClippingData::*field;
        int rendererIndex; // in x lower, x upper, y lower, y upper, z front, z back
    };

    std::array<Bound, 6> bounds() const
    {
        Ui_QMainWindowZORV* ui = window->ui;
        using C = QMainWindowZORV::ClippingData;
        return {{
            {"x lower", ui->m_sliderClipXLeft, ui->m_spinBoxXLeftClipping, &C::XLeft, 0},
            {"x upper", ui->m_sliderClipXRight, ui->m_spinBoxXRightClipping, &C::XRight, 1},
            {"y lower", ui->m_sliderClipYBottom, ui->m_spinBoxYBottomClipping, &C::YBottom, 2},
            {"y upper", ui->m_sliderClipYTop, ui->m_spinBoxYTopClipping, &C::YTop, 3},
            {"z back", ui->m_sliderClipZBack, ui->m_spinBoxZBackClipping, &C::ZBack, 5},
            {"z front", ui->m_sliderClipZFront, ui->m_spinBoxZFrontClipping, &C::ZFront, 4},
        }};
    }

    std::array<float, 6> box() const { return renderer3D(0)->getClippingValues(); }
    const QMainWindowZORV::ClippingData& record(int tab) const { return *window->m_clippingData[tab]; }
};

TEST_F(ClippingControlsTest, EachBoundReachesItsSpinBoxItsRecordAndTheRenderer)
{
    openMarkedSeries();
    ASSERT_EQ(window->ui->m_sliderClipXRight->maximum(), 40);
    EXPECT_EQ(box(), (std::array<float, 6>{-1, 1, -1, 1, 1, -1})) << "the whole volume, z nearest first";

    for (const Bound& b : bounds()) {
        SCOPED_TRACE(b.name);
        const int value = b.slider->maximum() / 2 + 2;
        const bool lower = b.rendererIndex == 0 || b.rendererIndex == 2 || b.rendererIndex == 5;
        // Moving a lower bound past the middle pushes its upper partner
        // along; start the pair wide open again first.
        window->resetClipping();
        b.slider->setValue(lower ? value - 4 : value);
        const int set = b.slider->value();
        EXPECT_EQ(b.spin->value(), set);
        EXPECT_EQ(record(0).*b.field, set);
        EXPECT_FLOAT_EQ(box()[static_cast<size_t>(b.rendererIndex)], cube(set, b.slider->maximum()));

        // The spin box drives its slider, within the slider's range.
        b.spin->setValue(3);
        EXPECT_EQ(b.slider->value(), 3);
        b.spin->setValue(0);
        EXPECT_EQ(b.spin->value(), 1);
        EXPECT_EQ(b.slider->value(), 1);
        // At 1 the z front bound meets the z back bound, and the renderer
        // widens the empty slab by lowering the front one.
        EXPECT_FLOAT_EQ(box()[static_cast<size_t>(b.rendererIndex)], b.rendererIndex == 4 ? -1.01f : -1.0f);
    }
}

TEST_F(ClippingControlsTest, ABoundPushedPastItsPartnerCarriesThePartnerAlong)
{
    openMarkedSeries();
    Ui_QMainWindowZORV* ui = window->ui;

    ui->m_sliderClipXRight->setValue(20);
    ui->m_sliderClipXLeft->setValue(30);
    EXPECT_EQ(ui->m_sliderClipXRight->value(), 30);
    EXPECT_EQ(ui->m_spinBoxXRightClipping->value(), 30);
    EXPECT_EQ(record(0).XLeft, 30);
    EXPECT_EQ(record(0).XRight, 30);
    // One voxel thick: the renderer widens the empty slab by lowering the
    // first bound.
    EXPECT_FLOAT_EQ(box()[0], cube(30, 40) - 0.01f);
    EXPECT_FLOAT_EQ(box()[1], cube(30, 40));

    ui->m_sliderClipYBottom->setValue(10);
    ui->m_sliderClipYTop->setValue(4);
    EXPECT_EQ(ui->m_sliderClipYBottom->value(), 4);
    EXPECT_EQ(record(0).YBottom, 4);

    ui->m_sliderClipZFront->setValue(10);
    ui->m_sliderClipZBack->setValue(15);
    EXPECT_EQ(ui->m_sliderClipZFront->value(), 15);
    EXPECT_EQ(ui->m_spinBoxZFrontClipping->value(), 15);
    // The front bound comes fifth.
    EXPECT_FLOAT_EQ(box()[4], cube(15, 24) - 0.01f);
    EXPECT_FLOAT_EQ(box()[5], cube(15, 24));

    window->resetClipping();
    EXPECT_EQ(box(), (std::array<float, 6>{-1, 1, -1, 1, 1, -1}));
    EXPECT_EQ(record(0).XLeft, 1);
    EXPECT_EQ(record(0).ZFront, 24);
}

TEST_F(ClippingControlsTest, AClipBoundHidesPartOfTheHeadIn3D)
{
    openHead();
    useRampTransferFunction(0);
    QWidgetOpenGL* view3D = view(0, 0);
    const QImage whole = frame(view3D);
    const double covered = coverage(whole, kBackground3D);
    ASSERT_GT(covered, 0.1);

    // Half the columns away: half the head goes, the other half stays.
    window->ui->m_sliderClipXRight->setValue(91);
    const QImage half = frame(view3D);
    const QRect left(0, 0, half.width() / 2, half.height());
    const QRect right(half.width() / 2, 0, half.width() - half.width() / 2, half.height());
    const double leftShare = coverage(half, kBackground3D, left) / coverage(whole, kBackground3D, left);
    const double rightShare = coverage(half, kBackground3D, right) / coverage(whole, kBackground3D, right);
    EXPECT_GT(std::max(leftShare, rightShare), 0.9);
    EXPECT_LT(std::min(leftShare, rightShare), 0.1);

    // A slab of a single slice still shows.
    window->ui->m_sliderClipZBack->setValue(90);
    window->ui->m_sliderClipZFront->setValue(90);
    const double slab = coverage(frame(view3D), kBackground3D);
    EXPECT_GT(slab, 0.0);
    EXPECT_LT(slab, covered * 0.6);

    window->resetClipping();
    EXPECT_EQ(frame(view3D), whole);
}

// A single-image file, or an image one column wide, has an axis of one
// voxel: both bounds of it sit at 1 of 1, yet the volume keeps its whole
// extent there and shows in 3D.
TEST_F(ClippingControlsTest, AnAxisOneVoxelThickKeepsItsWholeExtentAndShowsIn3D)
{
    struct Case {
        const char* name;
        int columns, rows, slices;
        int axis; // the one-voxel axis: 0 x, 1 y, 2 z
    };
    const Case cases[] = {{"single image", 40, 32, 1, 2}, {"one column", 1, 32, 24, 0}};
    int study = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string series = writeSeries(c.columns, c.rows, c.slices, [](int x, int y, int) -> std::uint16_t {
            return static_cast<std::uint16_t>(500 + 40 * ((x + y) % 50));
        });
        dialogs->files.push_back(QDir(QString::fromStdString(series)).filePath(QStringLiteral("slice0.dcm")));
        window->on_actionOpen_File_triggered();
        ASSERT_EQ(window->counterTabs(), study + 1);
        window->ui->m_tabWidget_reg->setCurrentIndex(study);
        QApplication::processEvents();
        window->resetClipping();
        const std::array<float, 6> box = renderer3D(study)->getClippingValues();
        const int lower = c.axis == 2 ? 5 : 2 * c.axis;
        const int upper = c.axis == 2 ? 4 : 2 * c.axis + 1;
        EXPECT_FLOAT_EQ(box[static_cast<size_t>(lower)], -1.0f);
        EXPECT_FLOAT_EQ(box[static_cast<size_t>(upper)], 1.0f);
        useRampTransferFunction(study);
        EXPECT_GT(coverage(frame(view(study, 0)), kBackground3D), 0.003);
        ++study;
    }
}

// "Sync with Clip 3D" couples each slice slider to the bound on its side of
// the display orientation; the coupling runs both ways and stops after one
// round.
TEST_F(ClippingControlsTest, SynchronisedSlicesMoveTheBoundOfTheirSideByOrientation)
{
    openHead();
    Ui_QMainWindowZORV* ui = window->ui;
    ui->m_sliderAxialSlice->setValue(30);
    ui->m_sliderClipXLeft->setValue(5);

    {
        const QtLogCapture log("zorv.gui.viewer");
        ui->m_checkBoxSynchronizeWithClipping->click();
        EXPECT_EQ(log.text(), "status sync: 1\n");
    }
    EXPECT_TRUE(zorvControl::m_synchronize2D3DClip);
    EXPECT_TRUE(window->m_sliceData[0]->synchronize);
    // The slices go to the middle and the box to the whole volume.
    EXPECT_EQ(ui->m_sliderAxialSlice->value(), 181 / 2);
    EXPECT_EQ(ui->m_sliderCoronalSlice->value(), 217 / 2);
    EXPECT_EQ(ui->m_sliderClipXLeft->value(), 1);

    struct Case {
        const char* name;
        QRadioButton* orientation;
        QSlider* slice;
        int value;
        QSlider* bound;
        int expected;
    };
    const Case cases[] = {
        {"axial, radiological", ui->m_radioButtonRadiological, ui->m_sliderAxialSlice, 40, ui->m_sliderClipZBack, 40},
        {"coronal, radiological", ui->m_radioButtonRadiological, ui->m_sliderCoronalSlice, 40, ui->m_sliderClipYBottom,
         217 - 40},
        {"sagittal, radiological", ui->m_radioButtonRadiological, ui->m_sliderSagitalSlice, 60, ui->m_sliderClipXRight,
         60},
        {"axial, neurological", ui->m_radioButtonNeurological, ui->m_sliderAxialSlice, 50, ui->m_sliderClipZFront, 50},
        {"coronal, neurological", ui->m_radioButtonNeurological, ui->m_sliderCoronalSlice, 50, ui->m_sliderClipYTop,
         217 - 50},
        {"sagittal, neurological", ui->m_radioButtonNeurological, ui->m_sliderSagitalSlice, 70, ui->m_sliderClipXLeft,
         181 - 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int slices[] = {ui->m_sliderAxialSlice->value(), ui->m_sliderCoronalSlice->value(),
                              ui->m_sliderSagitalSlice->value()};
        // The choice opens the box to the whole volume; the slices stay.
        c.orientation->click();
        EXPECT_EQ(ui->m_sliderClipXRight->value(), 181);
        EXPECT_EQ(ui->m_sliderClipZBack->value(), 1);
        EXPECT_EQ(ui->m_sliderAxialSlice->value(), slices[0]);
        EXPECT_EQ(ui->m_sliderCoronalSlice->value(), slices[1]);
        EXPECT_EQ(ui->m_sliderSagitalSlice->value(), slices[2]);
        ASSERT_EQ(zorvControl::m_VoxelOrder, c.orientation == ui->m_radioButtonNeurological ? 1 : 0);
        c.slice->setValue(c.value);
        EXPECT_EQ(c.bound->value(), c.expected);
        EXPECT_EQ(c.slice->value(), c.value) << "the exchange ends where it began";
    }

    // The 3D view's box follows the slices: the z front bound at slice 100.
    ui->m_sliderAxialSlice->setValue(100);
    EXPECT_FLOAT_EQ(renderer3D(0)->getClippingValues()[4], cube(100, 181));

    // And the other way round: a bound moves its slice.
    ui->m_sliderClipYTop->setValue(150);
    EXPECT_EQ(ui->m_sliderCoronalSlice->value(), 217 - 150);

    {
        const QtLogCapture log("zorv.gui.viewer");
        ui->m_checkBoxSynchronizeWithClipping->click();
        EXPECT_EQ(log.text(), "status sync: 0\n");
    }
    EXPECT_FALSE(zorvControl::m_synchronize2D3DClip);
    ui->m_sliderAxialSlice->setValue(20);
    EXPECT_EQ(ui->m_sliderClipZFront->value(), 181);
}

TEST_F(ClippingControlsTest, SynchronisedSlicesCutThe3DView)
{
    openHead();
    useRampTransferFunction(0);
    Ui_QMainWindowZORV* ui = window->ui;
    ui->m_checkBoxSynchronizeWithClipping->click();
    QWidgetOpenGL* view3D = view(0, 0);
    const double whole = coverage(frame(view3D), kBackground3D);

    // Radiological: the sagittal slice is the x upper bound.
    ui->m_sliderSagitalSlice->setValue(91);
    const double half = coverage(frame(view3D), kBackground3D);
    EXPECT_LT(half, whole * 0.75);
    EXPECT_GT(half, whole * 0.25);
    ui->m_sliderSagitalSlice->setValue(181);
    EXPECT_NEAR(coverage(frame(view3D), kBackground3D), whole, whole * 0.01);
}

} // namespace
