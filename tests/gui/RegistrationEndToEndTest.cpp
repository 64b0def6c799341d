#include "InteractionFixture.h"
#include "MovedHead.h"
#include "QCheckedTabWidget.h"
#include "QWidgetOpenGLRegistration3D.h"
#include "SyntheticDicom.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "zorvControl.h"
#include "zorvRenderRegistration3D.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using zorvtest::InteractionTest;

// The motion of the engine's accuracy test, on the ch2 head at half
// resolution, both written as DICOM series and opened through the window.
const MovedHeadSpec kMotion = {{4.0, -3.0, 5.0}, {6.0, -4.0, 7.0}, {100, 115, 60}, {1.9, 1.9, 3.1}, 60.0};

std::string number(double value)
{
    std::ostringstream out;
    out.precision(10);
    out << value;
    return out.str();
}

class RegistrationEndToEndTest : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        // The engine writes its report into the working directory.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        InteractionTest::TearDown();
    }

    std::string writeVolume(const TestVolume& volume, const std::string& name, const std::string& uid)
    {
        const std::string spacing = number(volume.spacing[1]) + "\\" + number(volume.spacing[0]);
        const std::size_t slice = static_cast<std::size_t>(volume.width()) * volume.height();
        for (int z = 0; z < volume.depth(); ++z) {
            const std::vector<std::uint16_t> pixels(volume.values.begin() + static_cast<std::ptrdiff_t>(z * slice),
                                                    volume.values.begin() +
                                                        static_cast<std::ptrdiff_t>((z + 1) * slice));
            SyntheticDicom::image("MR", volume.width(), volume.height(), z * volume.spacing[2])
                .series(uid)
                .text(0x0028, 0x0030, "DS", spacing)
                .text(0x0018, 0x0050, "DS", number(volume.spacing[2]))
                .text(0x0020, 0x0013, "IS", std::to_string(z + 1))
                .bits(16, 12, false)
                .pixels16(pixels)
                .write(scratch.file(name + "/slice" + std::to_string(z) + ".dcm"));
        }
        return scratch.path() + "/" + name;
    }

    // Opens the reduced ch2 pair, reference first, and checks both tabs.
    void openPair()
    {
        const TestVolume head = readCh2Head();
        reference = std::make_unique<TestVolume>(halve(head));
        moved = std::make_unique<MovedHead>(head, *reference, 2.0, 0.5, kMotion);
        openSeries(writeVolume(*reference, "reference", "1.2.3.4.5.71"));
        openSeries(writeVolume(moved->floating(), "floating", "1.2.3.4.5.72"));
        QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
        ASSERT_EQ(tabs->count(), 2);
        for (int tab = 0; tab < 2; ++tab) {
            tabs->setCurrentIndex(tab);
            tabs->currentTabChecked(true);
        }
    }

    void registerPair()
    {
        window->ui->m_pushButtonRegister->click();
        QApplication::processEvents();
    }

    // zorvControl's forward matrix as the engine's rows.
    static void forwardRows(double rows[4][4])
    {
        for (int k = 0; k < 16; ++k) {
            rows[k / 4][k % 4] = zorvControl::m_registration_matrix.data[k];
        }
    }

    // The head in a view's frame: pixels brighter than the black around
    // it, inside the middle of the view where no overlay text lies.
    struct Silhouette {
        std::vector<bool> inside;
        double x = 0.0;
        double y = 0.0;
        int count = 0;
    };
    static Silhouette silhouette(const QImage& image)
    {
        Silhouette s;
        s.inside.assign(static_cast<std::size_t>(image.width()) * image.height(), false);
        for (int y = image.height() / 8; y < image.height() * 7 / 8; ++y) {
            for (int x = image.width() / 5; x < image.width() * 4 / 5; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) > 90) {
                    s.inside[static_cast<std::size_t>(y) * image.width() + x] = true;
                    s.x += x;
                    s.y += y;
                    ++s.count;
                }
            }
        }
        if (s.count > 0) {
            s.x /= s.count;
            s.y /= s.count;
        }
        return s;
    }
    static double overlap(const Silhouette& a, const Silhouette& b)
    {
        int both = 0;
        int either = 0;
        for (std::size_t i = 0; i < a.inside.size() && i < b.inside.size(); ++i) {
            both += a.inside[i] && b.inside[i];
            either += a.inside[i] || b.inside[i];
        }
        return either == 0 ? 0.0 : static_cast<double>(both) / either;
    }

    // The frame of view `number` of study `study`, with its tab current.
    QImage studyFrame(int study, int number)
    {
        window->ui->m_tabWidget_reg->setCurrentIndex(study);
        QApplication::processEvents();
        return frame(view(study, number));
    }

    QWidgetOpenGLRegistration3D* registration3D() const { return window->m_widgetsRegistration3D.value(0); }

    std::unique_ptr<TestVolume> reference;
    std::unique_ptr<MovedHead> moved;

private:
    std::filesystem::path m_previous;
};

TEST_F(RegistrationEndToEndTest, RegisteringTheCh2PairBuildsTheRegTabAndRecoversTheMotion)
{
    openPair();
    registerPair();

    QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Reg"));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_TRUE(window->stateCurrentRegTab());
    EXPECT_EQ(window->counterRegister(), 1);
    EXPECT_EQ(window->counterNotRegister(), 2);
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_EQ(zorvControl::m_ref_volume_id, volume(0)->id);
    EXPECT_EQ(zorvControl::m_float_volume_id, volume(1)->id);
    EXPECT_EQ(window->idTabByIdMod(volume(1)->id), 1);
    EXPECT_TRUE(dialogs->informations.empty());

    double forward[4][4];
    forwardRows(forward);
    const MatrixError error = matrixError(forward, moved->truth(), moved->floating(), reference->spacing);
    RecordProperty("max_error_mm", std::to_string(error.max));
    EXPECT_LE(error.max, 1.0);

    // The blended view shows the head.
    EXPECT_GT(coverage(frame(registration3D()), qRgb(127, 127, 127)), 0.05);
    std::cout << "error over the head: mean " << error.mean << " mm, max " << error.max << " mm" << std::endl;
}

// A slice step in the reference tab moves the floating tab's view to the
// same anatomy: its axial view shows the floating volume on the reference's
// slice plane, so the head's outline lies at the same place in both.
TEST_F(RegistrationEndToEndTest, TheFloatingTabFollowsTheReferenceTabsSlices)
{
    openPair();
    registerPair();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    const QImage before = studyFrame(1, 1);
    for (int slice : {30, 52}) {
        SCOPED_TRACE(slice);
        window->ui->m_tabWidget_reg->setCurrentIndex(0);
        QApplication::processEvents();
        window->ui->m_sliderAxialSlice->setValue(slice);
        const Silhouette referenceHead = silhouette(studyFrame(0, 1));
        const QImage floatingFrame = studyFrame(1, 1);
        const Silhouette floatingHead = silhouette(floatingFrame);
        ASSERT_GT(referenceHead.count, 1000);
        EXPECT_NE(floatingFrame, before);
        // A voxel of the reference (2 mm) is about two pixels here.
        const double pixelsPerVoxel = 2.0 * floatingFrame.height() / reference->height();
        EXPECT_NEAR(floatingHead.x, referenceHead.x, 2 * pixelsPerVoxel);
        EXPECT_NEAR(floatingHead.y, referenceHead.y, 2 * pixelsPerVoxel);
        // The contrasts differ (remapped, with noise), so the outlines match
        // less than the positions.
        EXPECT_GT(overlap(referenceHead, floatingHead), 0.8);
    }
}

// Cancelling at the first progress report the user sees adopts the
// transform reached so far and builds the tab all the same.
TEST_F(RegistrationEndToEndTest, CancelAdoptsTheTransformReachedAndBuildsTheTab)
{
    openPair();
    int reports = 0;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&]() {
        if (auto* dialog = window->findChild<QProgressDialog*>()) {
            if (dialog->isVisible() && !dialog->wasCanceled()) {
                ++reports;
                EXPECT_EQ(dialog->labelText(), QStringLiteral("Calculating alignment..."));
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZORV"));
                EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
                EXPECT_EQ(dialog->maximum(), 100);
                dialog->cancel();
            }
        }
    });
    canceller.start(0);
    registerPair();
    canceller.stop();

    EXPECT_EQ(reports, 1);
    ASSERT_EQ(window->ui->m_tabWidget_reg->count(), 3);
    EXPECT_EQ(window->ui->m_tabWidget_reg->tabText(2), QStringLiteral("Reg"));
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_TRUE(window->findChildren<QProgressDialog*>().isEmpty());
    for (float value : zorvControl::m_registration_matrix.data) {
        EXPECT_TRUE(std::isfinite(value));
    }
    // The progress timer stops after its last tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->m_timerProgress->isActive(); }, 5000));
}

TEST_F(RegistrationEndToEndTest, RegisterNeedsExactlyTwoCheckedTabsAndRunsOnce)
{
    openPair();
    window->ui->m_tabWidget_reg->setCurrentIndex(1);
    window->ui->m_tabWidget_reg->currentTabChecked(false);
    registerPair();
    ASSERT_EQ(dialogs->informations.size(), 1u);
    EXPECT_EQ(dialogs->informations[0].title, QStringLiteral("Alert"));
    EXPECT_EQ(dialogs->informations[0].text, QStringLiteral("You have to check on 2 tabs to start the Registry."));
    EXPECT_EQ(window->counterTabs(), 2);
    EXPECT_EQ(window->idTabByIdMod(volume(0)->id), -2);

    window->ui->m_tabWidget_reg->currentTabChecked(true);
    registerPair();
    ASSERT_EQ(window->counterTabs(), 3);
    registerPair();
    ASSERT_EQ(dialogs->informations.size(), 2u);
    EXPECT_EQ(dialogs->informations[1].text, QStringLiteral("You can not do more than one register."));
    EXPECT_EQ(window->counterTabs(), 3);
    EXPECT_EQ(window->m_widgetsRegistration3D.size(), 1);
}

// The blending slider reaches the registration view only on its tab; its
// ends show one volume each (the colours themselves: the renderer's test).
TEST_F(RegistrationEndToEndTest, TheBlendingSliderWeighsTheReferenceInTheRegTab)
{
    openPair();
    registerPair();
    auto* renderer = static_cast<zorvRenderRegistration3D*>(registration3D()->getRendered());
    QSlider* blender = window->ui->m_horizontalSliderBlender;
    EXPECT_TRUE(blender->isEnabled());
    blender->setValue(37);
    EXPECT_FLOAT_EQ(renderer->getBlendingFactor(), 0.37f);
    blender->setValue(100);
    EXPECT_FLOAT_EQ(renderer->getBlendingFactor(), 1.0f);
    blender->setValue(0);
    EXPECT_FLOAT_EQ(renderer->getBlendingFactor(), 0.0f);
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    EXPECT_FALSE(blender->isEnabled());
}

// Once co-registered, the registration view and the volume tabs' 3D views
// share their transforms: a rotate step in the reference tab goes on from
// the rotation set in the registration tab.
TEST_F(RegistrationEndToEndTest, TheRegistrationViewSharesTheRotateToolsTransforms)
{
    openPair();
    registerPair();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    const auto angleDegrees = [](const vmath::Quaternion<float>& q) {
        return 2.0 * std::acos(std::min(1.0, std::fabs(static_cast<double>(q.w)) / q.length())) * 180.0 /
               3.14159265358979323846;
    };
    QWidgetOpenGLRegistration3D* blended = registration3D();
    const QPointF centre = blended->rect().center();
    zorvtest::press(blended, centre);
    zorvtest::moveHeld(blended, centre + QPointF(40, 0));
    EXPECT_EQ(zorvControl::m_coordinated_matrices_last_change_render_3d_id, blended->getRendered()->getId());
    EXPECT_NEAR(angleDegrees(zorvControl::m_coordinated_qrotation), 3.0, 1e-3);

    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    QWidget* study = view(0, 0);
    const QPointF middle = study->rect().center();
    zorvtest::press(study, middle);
    zorvtest::moveHeld(study, middle + QPointF(40, 0));
    EXPECT_EQ(zorvControl::m_coordinated_matrices_last_change_render_3d_id, renderer3D(0)->getId());
    EXPECT_NEAR(angleDegrees(zorvControl::m_coordinated_qrotation), 6.0, 1e-3);
}

// Two volumes with nothing above the background: the engine refuses them.
// The study stays unregistered and nothing says otherwise: no "Reg" tab, no
// co-registration to save, and Register and Load start afresh.
TEST_F(RegistrationEndToEndTest, AVolumeTheEngineRefusesLeavesNoTraceOfARegistration)
{
    window->setRestart([] {});
    const auto blank = [](int, int, int) -> std::uint16_t { return 0; };
    openSeries(writeSeries(24, 20, 16, blank));
    openSeries(writeSeries(24, 20, 16, blank));
    for (int tab = 0; tab < 2; ++tab) {
        window->ui->m_tabWidget_reg->setCurrentIndex(tab);
        window->ui->m_tabWidget_reg->currentTabChecked(true);
    }
    QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        dialogs->informations.clear();
        registerPair();
        EXPECT_FALSE(zorvControl::m_coregister_ok);
        ASSERT_EQ(dialogs->informations.size(), 1u);
        EXPECT_EQ(dialogs->informations[0].title, QStringLiteral("Alert"));
        EXPECT_TRUE(dialogs->informations[0].text.startsWith(QStringLiteral("The volumes could not be registered")))
            << dialogs->informations[0].text.toStdString();
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_EQ(window->counterRegister(), 0);
        EXPECT_TRUE(window->m_widgetsRegistration3D.isEmpty());
        EXPECT_EQ(window->m_clippingData.size(), 2);
        EXPECT_EQ(tabs->currentIndex(), 1) << "the tab current before";
        EXPECT_EQ(zorvControl::m_float_volume_id, -1);
        EXPECT_EQ(zorvControl::m_registration_matrix, vmath::Matrix4<float>());
    }
    // The volume tabs draw as before.
    EXPECT_GT(frame(view(0, 0)).width(), 0);

    // Nothing to save, so the reset asks nothing.
    dialogs->informations.clear();
    const std::string matrixFile = scratch.file("matrix.txt");
    dialogs->saveFiles = {QString::fromStdString(matrixFile)};
    window->on_m_pushButtonSaveRegister_clicked();
    ASSERT_EQ(dialogs->informations.size(), 1u);
    EXPECT_EQ(dialogs->informations[0].text, QStringLiteral("You need to have a registry done."));
    window->on_m_pushButtonCloseAll_clicked();
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_FALSE(std::filesystem::exists(matrixFile));

    // A loaded matrix needs no engine: the pair registers with it.
    {
        std::ofstream out(matrixFile);
        out << "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n\n0\n\n0\n";
    }
    dialogs->files = {QString::fromStdString(matrixFile)};
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_EQ(window->counterRegister(), 1);
}

} // namespace
