/*
 * Checks that one set of sliders and boxes, shared by all study tabs, takes on each study's own
 * values when the tab changes. Each test opens two studies, changes the controls of at least the
 * first, then switches back and forth and compares controls, renderers or drawn frames with what
 * was noted before. The controls write through to static zorvControl state that the tabs also
 * share, so a value left over from the other tab would show up as a mismatch. In the last test the
 * studies are linked, and the second tab follows the first.
 */
#include "InteractionFixture.h"
#include "zorvRender3D.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using zorvtest::InteractionTest;

class TabValuesTest : public InteractionTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the next line already reads the window.
        InteractionTest::SetUp();
        ui = window->ui;
    }

    // Lower and upper bounds alternate, so even indices are lower and odd ones upper; setClip and
    // every six-value array here rely on this order.
    std::array<QSlider*, 6> clipSliders() const
    {
        return {ui->m_sliderClipXLeft, ui->m_sliderClipXRight, ui->m_sliderClipYBottom,
                ui->m_sliderClipYTop,  ui->m_sliderClipZBack,  ui->m_sliderClipZFront};
    }
    std::array<int, 6> clipValues() const
    {
        std::array<int, 6> values{};
        for (size_t i = 0; i < 6; ++i) {
            values[i] = clipSliders()[i]->value();
        }
        return values;
    }
    // With {5, 30, 3, 25, 2, 20} the sliders receive 30, 25, 20 and then 5, 3, 2.
    void setClip(const std::array<int, 6>& values)
    {
        // Upper bounds first, so that no lower bound pushes its partner.
        for (size_t i : {1u, 3u, 5u, 0u, 2u, 4u}) {
            clipSliders()[i]->setValue(values[i]);
        }
    }
    // Axial, coronal, sagittal; zorvControl::m_slice has another order, with sagittal at 1 and
    // coronal at 2.
    std::array<int, 3> sliceValues() const
    {
        return {ui->m_sliderAxialSlice->value(), ui->m_sliderCoronalSlice->value(), ui->m_sliderSagitalSlice->value()};
    }
    // Handles the events the switch has queued, such as repaints, before the caller checks
    // anything.
    void showTab(int index)
    {
        ui->m_tabWidget_reg->setCurrentIndex(index);
        QApplication::processEvents();
    }

    Ui_QMainWindowZORV* ui = nullptr;
};

TEST_F(TabValuesTest, SwitchingTabsPutsEachStudysOwnRangesAndValuesBack)
{
    openMarkedSeries(); // 40 x 32 x 24
    const std::array<int, 6> clipA{5, 30, 3, 25, 2, 20};
    setClip(clipA);
    ui->m_sliderAxialSlice->setValue(7);
    ui->m_sliderCoronalSlice->setValue(9);
    ui->m_sliderSagitalSlice->setValue(11);
    ui->m_checkBoxEnableThreshold->click();
    ui->m_horizontalSliderThreshold->setValue(1500);
    const std::array<float, 6> boxA = renderer3D(0)->getClippingValues();

    openSeries(writeSeries(30, 20, 16, [](int x, int, int z) -> std::uint16_t { return 100 + 10 * x + 50 * z; }));
    ASSERT_EQ(ui->m_tabWidget_reg->currentIndex(), 1);
    EXPECT_EQ(ui->m_sliderClipXRight->maximum(), 30);
    // A new study starts with its whole box, 1 to the size on each axis, and with the middle
    // slices: 16/2, 20/2 and 30/2.
    EXPECT_EQ(clipValues(), (std::array<int, 6>{1, 30, 1, 20, 1, 16}));
    EXPECT_EQ(sliceValues(), (std::array<int, 3>{8, 10, 15}));
    EXPECT_FALSE(ui->m_checkBoxEnableThreshold->isChecked());
    EXPECT_EQ(ui->m_horizontalSliderThreshold->value(), 0);
    // With the link on, axial slice 4 pulls the back bound to 4. Were it still on while the first
    // tab gets slice 7 back, that tab's back bound could end at 7 instead of 2.
    ui->m_checkBoxSynchronizeWithClipping->click();
    ui->m_sliderAxialSlice->setValue(4);
    ASSERT_EQ(ui->m_sliderClipZBack->value(), 4);

    showTab(0);
    EXPECT_EQ(ui->m_sliderClipXRight->maximum(), 40);
    EXPECT_EQ(ui->m_sliderAxialSlice->maximum(), 24);
    EXPECT_EQ(clipValues(), clipA);
    EXPECT_EQ(ui->m_spinBoxYTopClipping->value(), 25);
    EXPECT_EQ(sliceValues(), (std::array<int, 3>{7, 9, 11}));
    EXPECT_EQ(ui->m_spinBoxSagitalSlice->value(), 11);
    EXPECT_TRUE(ui->m_checkBoxEnableThreshold->isChecked());
    EXPECT_EQ(ui->m_horizontalSliderThreshold->value(), 1500);
    EXPECT_EQ(ui->m_spinBoxThreshold->value(), 1500);
    EXPECT_FALSE(ui->m_checkBoxSynchronizeWithClipping->isChecked());
    EXPECT_FALSE(zorvControl::m_synchronize2D3DClip);
    EXPECT_EQ(renderer3D(0)->getClippingValues(), boxA);
    EXPECT_EQ(renderer3D(0)->getNoiseThreshold(), 1500);
    // m_slice is shared by the studies, so the axial view is drawn first to put its own slice
    // there.
    view(0, 1)->updateGL();
    EXPECT_EQ(zorvControl::m_slice[0], 7);

    showTab(1);
    EXPECT_TRUE(ui->m_checkBoxSynchronizeWithClipping->isChecked());
    EXPECT_TRUE(zorvControl::m_synchronize2D3DClip);
    EXPECT_EQ(ui->m_sliderAxialSlice->value(), 4);
    EXPECT_EQ(ui->m_sliderClipZBack->value(), 4);
    EXPECT_FALSE(ui->m_checkBoxEnableThreshold->isChecked());
    EXPECT_EQ(renderer3D(1)->getNoiseThreshold(), 0);
}

// A switch sets the new tab's controls one by one, each repainting its view:
// every view of the new tab draws one frame, the slice views first, before
// any view draws again, and each frame already shows the tab's own state.
TEST_F(TabValuesTest, ASwitchDrawsEveryViewOfTheNewTabOnceShowingItsOwnImages)
{
    openMarkedSeries();
    // Slice 5 and bound 30 differ from the opening values, so a frame drawn before they are
    // restored would not match.
    ui->m_sliderAxialSlice->setValue(5);
    ui->m_sliderClipXRight->setValue(30);
    openSeries(writeSeries(30, 20, 16, [](int x, int, int z) -> std::uint16_t { return 100 + 10 * x + 50 * z; }));
    std::vector<std::pair<QWidgetOpenGL*, QImage>> drawn;
    std::array<QImage, 4> shown;
    for (int study : {0, 1}) {
        for (int number = 0; number < 4; ++number) {
            QWidgetOpenGL* v = view(study, number);
            QObject::connect(v, &QWidgetOpenGL::frameDrawn, v,
                             [&drawn, v] { drawn.emplace_back(v, v->grabFrameBuffer(false)); });
        }
    }
    // Reference frames, taken once the tab has settled.
    showTab(0);
    for (int number = 0; number < 4; ++number) {
        shown[number] = frame(view(0, number));
    }
    showTab(1);

    // The connections have been recording since they were made, so frames from the preparation are
    // dropped here.
    drawn.clear();
    showTab(0);
    ASSERT_GE(drawn.size(), 4u);
    std::set<int> slices;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        int number = 0;
        // Ends at 4 when the view belongs to the other study; the assertion then stops the test
        // before shown is indexed out of range.
        while (number < 4 && view(0, number) != drawn[i].first) {
            ++number;
        }
        ASSERT_LT(number, 4) << "a view of another tab";
        if (i < 3) {
            EXPECT_NE(number, 0) << "a slice view";
            slices.insert(number);
        } else {
            EXPECT_EQ(number, 0) << "the 3D view";
        }
        EXPECT_TRUE(drawn[i].second == shown[static_cast<size_t>(number)]) << "view " << number;
    }
    // A slice view drawn twice among the first three, such as 1, 1, 2, would leave only two
    // entries.
    EXPECT_EQ(slices.size(), 3u);
}

// Once two studies are co-registered, the reference tab takes its bounds and
// slices from the shared state and the floating tab shows their mapping.
// Going back and forth must move nothing.
TEST_F(TabValuesTest, CoRegisteredTabSwitchesKeepEveryBoundAndSlice)
{
    openMarkedSeries();
    openMarkedSeries();
    showTab(0);
    const std::array<int, 6> clip{7, 33, 5, 29, 4, 21};
    setClip(clip);
    ui->m_sliderAxialSlice->setValue(9);
    ui->m_sliderCoronalSlice->setValue(13);
    ui->m_sliderSagitalSlice->setValue(27);

    // Co-registered with the identity: the floating volume lies exactly on
    // the reference. The reference publishes its box and slices as it sends
    // and draws them.
    zorvControl::m_coregister_ok = true;
    zorvControl::m_ref_volume_id = volume(0)->id;
    zorvControl::m_float_volume_id = volume(1)->id;
    for (size_t i = 0; i < 3; ++i) {
        zorvControl::m_reg_ref_scale[i] = renderer3D(0)->getScaleFactors()[static_cast<int>(i)];
    }
    // A slider signals only a real change and this one already stands at 7, so it goes to 8 and
    // back to send the box again now that the studies are linked.
    ui->m_sliderClipXLeft->setValue(8);
    ui->m_sliderClipXLeft->setValue(7);
    for (int number : {1, 2, 3}) {
        view(0, number)->updateGL();
    }

    // Several rounds, so that a rounding error of one slice per switch would add up.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        showTab(1);
        // The floating study follows the reference and cannot be moved alone.
        EXPECT_FALSE(ui->m_sliderAxialSlice->isEnabled());
        EXPECT_FALSE(ui->m_sliderClipXLeft->isEnabled());
        EXPECT_EQ(sliceValues(), (std::array<int, 3>{9, 13, 27}));
        showTab(0);
        EXPECT_TRUE(ui->m_sliderClipXLeft->isEnabled());
        EXPECT_EQ(clipValues(), clip);
        EXPECT_EQ(sliceValues(), (std::array<int, 3>{9, 13, 27}));
    }
}

} // namespace
