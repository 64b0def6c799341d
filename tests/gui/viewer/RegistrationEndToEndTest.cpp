#include "InteractionFixture.h"
#include "MovedHead.h"
#include "NiftiTruth.h"
#include "QCheckedTabWidget.h"
#include "QWidgetOpenGLRegistration2D.h"
#include "QWidgetOpenGLRegistration3D.h"
#include "SyntheticDicom.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "XScreenRecorder.h"
#include "XTestPointer.h"
#include "zorvControl.h"
#include "zorvRegisteredVolume.h"
#include "zorvRenderRegistration3D.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using zorvtest::InteractionTest;

// The motion of the engine's accuracy test, on the ch2 head at half
// resolution, both written as DICOM series and opened through the window.
const MovedHeadSpec kMotion = {{4.0, -3.0, 5.0}, {6.0, -4.0, 7.0}, {100, 115, 60}, {1.9, 1.9, 3.1}, 60.0};

// Notes when the widget first gets a move of the pointer to `place`, for as
// long as it lives.
class MovesSeen : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    MovesSeen(QWidget* widget, const QPoint& place) : m_widget(widget), m_place(place)
    {
        m_widget->installEventFilter(this);
    }
    ~MovesSeen() override { m_widget->removeEventFilter(this); }
    MovesSeen(const MovesSeen&) = delete;
    MovesSeen& operator=(const MovesSeen&) = delete;

    bool seen() const { return m_seen != Clock::time_point(); }
    Clock::time_point when() const { return m_seen; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!seen() && event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->globalPos() == m_place) {
            m_seen = Clock::now();
        }
        return false;
    }

private:
    QWidget* m_widget;
    QPoint m_place;
    Clock::time_point m_seen;
};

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

// The normalised correlation of the true values of two volumes on one grid.
double correlation(const std::vector<double>& a, const zorvAcquisition& b)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t at = 0; at < a.size(); ++at) {
        const double y = zorvtest::trueValue(b, at);
        sa += a[at];
        sb += y;
        saa += a[at] * a[at];
        sbb += y * y;
        sab += a[at] * y;
    }
    const double n = static_cast<double>(a.size());
    return (sab - sa * sb / n) / std::sqrt((saa - sa * sa / n) * (sbb - sb * sb / n));
}

// Beside the matrix file, Save offers the floating volume on the
// reference's grid: nibabel reads it with the reference's affine and shape,
// and its voxels match the reference's far better than the floating
// volume's own grid laid on the reference does.
TEST_F(RegistrationEndToEndTest, SaveWritesTheFloatingVolumeOnTheReferencesGrid)
{
    openPair();
    registerPair();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    const QString matrix = QString::fromStdString(scratch.file("matrix.txt"));
    const QString registered = QString::fromStdString(scratch.file("registered"));
    dialogs->saveFiles = {matrix, registered};
    dialogs->answers = {QMessageBox::Yes};
    window->on_m_pushButtonSaveRegister_clicked();
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].title, QStringLiteral("Registered volume"));
    EXPECT_TRUE(dialogs->informations.empty()) << dialogs->informations[0].text.toStdString();
    ASSERT_TRUE(std::filesystem::exists(matrix.toStdString()));
    const QString saved = registered + ".nii.gz";
    ASSERT_TRUE(std::filesystem::exists(saved.toStdString()));

    const zorvAcquisition& referenceVolume = *volume(0);
    const zorvtest::NiftiTruth truth = zorvtest::nibabelRead(saved);
    zorvtest::expectAffineOf(referenceVolume, truth);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_EQ(truth.shape[axis], referenceVolume.getDimensions(axis));
    }
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const double aligned = correlation(truth.values, referenceVolume);
    const auto laid = zorvRegisteredVolume::resample(referenceVolume, *volume(1), identity);
    std::vector<double> laidValues(truth.values.size());
    for (std::size_t at = 0; at < laidValues.size(); ++at) {
        laidValues[at] = zorvtest::trueValue(*laid, at);
    }
    const double unaligned = correlation(laidValues, referenceVolume);
    RecordProperty("correlation_registered", std::to_string(aligned));
    RecordProperty("correlation_unregistered", std::to_string(unaligned));
    std::cout << "correlation with the reference: registered " << aligned << ", unregistered " << unaligned
              << std::endl;
    // The floating volume is coarser than the reference: its voxels blur
    // the reference's edges, so even an exact registration stays below 1.
    EXPECT_GT(aligned, 0.9);
    EXPECT_GT(aligned, unaligned + 0.3);

    // No: the matrix alone.
    dialogs->saveFiles = {matrix};
    dialogs->answers = {QMessageBox::No};
    window->on_m_pushButtonSaveRegister_clicked();
    EXPECT_TRUE(dialogs->saveFiles.empty());
    EXPECT_EQ(dialogs->questions.size(), 2u);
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

// While the engine runs, the status bar shows the registration, not the
// last load's file and its 100 %.
TEST_F(RegistrationEndToEndTest, TheStatusBarShowsTheRegistrationWhileItRuns)
{
    openPair();
    ASSERT_NE(zorvControl::m_progressLabel, "");
    struct Shown {
        QString text;
        int value;
        int maximum;
    };
    std::vector<Shown> shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&]() {
        auto* dialog = window->findChild<QProgressDialog*>();
        if (dialog && dialog->isVisible()) {
            shown.push_back({status(), window->m_progressBar->value(), window->m_progressBar->maximum()});
        }
    });
    watcher.start(0);
    registerPair();
    watcher.stop();

    ASSERT_FALSE(shown.empty());
    int below = 0;
    for (const Shown& s : shown) {
        EXPECT_EQ(s.text.toStdString(), "Registering");
        EXPECT_LE(s.value, 100);
        below += s.maximum == 0 || s.value < 100 ? 1 : 0;
    }
    EXPECT_GT(below, 0) << "the run's own progress";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->m_timerProgress->isActive(); }, 5000));
    EXPECT_EQ(status().toStdString(), "Registering");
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
    // The refusal is the only window in front: a progress dialog still up
    // would block its Ok, and the Reg tab behind it would say otherwise.
    struct Around {
        int progressDialogsUp = 0;
        int tabs = 0;
        QString currentTitle;
        QString status;
        bool progressShown = false;
    };
    std::vector<Around> around;
    dialogs->whenInformed = [&] {
        // A box shown runs its own event loop, in which a progress dialog
        // not shown yet shows itself once its timer runs out.
        QApplication::processEvents();
        Around a;
        for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>()) {
            bool due = false;
            for (const QTimer* timer : dialog->findChildren<QTimer*>()) {
                due = due || timer->isActive();
            }
            a.progressDialogsUp += dialog->isVisible() || due ? 1 : 0;
        }
        a.tabs = tabs->count();
        a.currentTitle = tabs->tabText(tabs->currentIndex());
        a.status = status();
        a.progressShown = window->m_progressBar->isVisible();
        around.push_back(a);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        dialogs->informations.clear();
        around.clear();
        registerPair();
        ASSERT_EQ(around.size(), 1u);
        EXPECT_EQ(around[0].progressDialogsUp, 0);
        EXPECT_EQ(around[0].tabs, 2);
        EXPECT_NE(around[0].currentTitle.toStdString(), "Reg");
        EXPECT_FALSE(zorvControl::m_coregister_ok);
        ASSERT_EQ(dialogs->informations.size(), 1u);
        EXPECT_EQ(dialogs->informations[0].title, QStringLiteral("Alert"));
        EXPECT_TRUE(dialogs->informations[0].text.startsWith(QStringLiteral("The volumes could not be registered")))
            << dialogs->informations[0].text.toStdString();
        // The status bar tells the refusal, not a run at 0 %, beside the box
        // and after it, until the next request as a failed load does.
        const QString refusal = QString(dialogs->informations[0].text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(around[0].status, refusal);
        EXPECT_FALSE(around[0].progressShown);
        EXPECT_EQ(status(), refusal);
        EXPECT_FALSE(window->m_progressBar->isVisible());
        EXPECT_FALSE(window->m_timerStatus->isActive());
        EXPECT_FALSE(window->m_timerProgress->isActive());
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_EQ(window->counterRegister(), 0);
        EXPECT_TRUE(window->m_widgetsRegistration3D.isEmpty());
        EXPECT_EQ(window->m_clippingData.size(), 2);
        EXPECT_EQ(tabs->currentIndex(), 1) << "the tab current before";
        EXPECT_EQ(zorvControl::m_float_volume_id, -1);
        EXPECT_EQ(zorvControl::m_registration_matrix, vmath::Matrix4<float>());
    }
    dialogs->whenInformed = nullptr;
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

// The screen as the user sees it: these need an X server of their own with
// a window manager (see CMakeLists.txt), where no other test's window lies
// over this one.
class RegistrationOnScreenTest : public RegistrationEndToEndTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("ZORV_TEST_WINDOW_MANAGER")) {
            GTEST_SKIP() << "needs a screen of its own (run-with-window-manager.sh)";
        }
        RegistrationEndToEndTest::SetUp();
        // Near the whole screen, as a user works: the 3D views take their
        // time to draw.
        const QRect available = QApplication::desktop()->availableGeometry(window.get());
        window->resize(available.size() * 0.95);
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        // Skipped before the window was made: nothing to take down.
        if (window) {
            RegistrationEndToEndTest::TearDown();
        }
    }

    // The middle of each of the four views of a tab on the screen, where the
    // head lies: the same places for every tab. Small, so that the shots
    // come a millisecond or so apart.
    std::vector<XScreenRecorder::Area> viewMiddles(int study)
    {
        std::vector<XScreenRecorder::Area> areas;
        for (int number = 0; number < 4; ++number) {
            QWidget* shown = view(study, number);
            const QPoint middle = shown->mapToGlobal(shown->rect().center());
            areas.push_back({middle.x() - 48, middle.y() - 48, 96, 96});
        }
        return areas;
    }

    // The reference in grey ramps, so that its 3D view differs from the
    // blended one, and the pair registered.
    void registerPairWithRampReference()
    {
        openPair();
        window->ui->m_tabWidget_reg->setCurrentIndex(0);
        QApplication::processEvents();
        useRampTransferFunction(0);
        registerOnScreen();
    }

    // Register, and until the screen shows its end: the window manager has
    // taken the dialog's frame off the screen, and the program has drawn
    // what that uncovered. A `watcher` of the request stops as it returns.
    void registerOnScreen(QTimer* watcher = nullptr)
    {
        const int shown = windowsShown();
        registerPair();
        if (watcher) {
            watcher->stop();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowsShown() == shown; }, 30000))
            << "the dialog's frame stayed on the screen";
        awaitIdle();
    }

    // Register, recorded from before the press until the screen shows its
    // end, what changed; and the dialog's place in `area`, with the window
    // manager's frame and a margin for its border, as last seen. `watch`
    // sees the dialog whenever it is looked at.
    std::vector<XScreenRecorder::Shot> recordRegister(XScreenRecorder& recorder, const XScreenRecorder::Area& area,
                                                      QRect& framed,
                                                      const std::function<void(const QProgressDialog&)>& watch = {})
    {
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = window->findChild<QProgressDialog*>();
            if (dialog && dialog->isVisible()) {
                framed = dialog->frameGeometry().adjusted(-4, -4, 4, 4).translated(-area.x, -area.y);
                if (watch) {
                    watch(*dialog);
                }
            }
        });
        watcher.start(0);
        recorder.start(XScreenRecorder::Keep::Changes);
        registerOnScreen(&watcher);
        return recorder.stop();
    }

    // The whole tab widget on the screen, its bar and its page: one area,
    // so that each shot is one request, which the server carries out
    // between two requests of the program.
    XScreenRecorder::Area tabArea() const
    {
        const QWidget* tabs = window->ui->m_tabWidget_reg;
        const QPoint corner = tabs->mapToGlobal(QPoint(0, 0));
        return {corner.x(), corner.y(), tabs->width(), tabs->height()};
    }

    // The tab area once every widget and every view of the current tab has
    // drawn afresh: what the screen must end on.
    XScreenRecorder::Pixels redrawnTabArea(XScreenRecorder& recorder)
    {
        window->repaint();
        window->updateWindowsInCurrentTab();
        awaitIdle();
        return recorder.grab()[0];
    }

    static int differing(const XScreenRecorder::Pixels& a, const XScreenRecorder::Pixels& b)
    {
        int count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            count += a[i] != b[i] ? 1 : 0;
        }
        return count;
    }

    // Until the program has nothing left to do that could reach the screen:
    // its requests carried out by the X server and answered (a round trip on
    // Qt's connection, after which the events they gave, an Expose among
    // them, are on their way to it) and every event that came of them
    // processed, however long each takes. Timers not due yet are not waited
    // for. What the screen then shows, the program has drawn: a slow machine
    // gets there later, not elsewhere.
    static void awaitIdle()
    {
        xcb_connection_t* connection = QX11Info::connection();
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        // Qt's reader thread hands on the events the round trip read: a
        // second round trip with nothing to process ends the wait.
        for (int quiet = 0; quiet < 2;) {
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            quiet = dispatcher->processEvents(QEventLoop::AllEvents) ? 0 : quiet + 1;
        }
    }

    // The windows on the screen: the root's children shown, the window
    // manager's frames among them.
    static int windowsShown()
    {
        xcb_connection_t* connection = QX11Info::connection();
        using Tree = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>;
        const Tree tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, QX11Info::appRootWindow()), nullptr),
            &std::free);
        if (!tree) {
            return 0;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        int shown = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // A window gone meanwhile answers with an error, taken here.
            xcb_generic_error_t* error = nullptr;
            using Attributes = std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>;
            const xcb_get_window_attributes_cookie_t asked = xcb_get_window_attributes(connection, children[i]);
            const Attributes attributes(xcb_get_window_attributes_reply(connection, asked, &error), &std::free);
            std::free(error);
            shown += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE ? 1 : 0;
        }
        return shown;
    }
};

// While Register adds the Reg tab and runs, the tab bar shows its old tabs
// or its new ones, never a mixture: no part moved ahead of the rest.
TEST_F(RegistrationOnScreenTest, TheTabBarChangesInOneStepAtRegister)
{
    openPair();
    awaitIdle();
    const QWidget* tabs = window->ui->m_tabWidget_reg;
    const QWidget* bar = window->ui->m_tabWidget_reg->tabBar();
    const QPoint corner = tabs->mapToGlobal(QPoint(0, bar->y()));
    XScreenRecorder recorder({{corner.x(), corner.y(), tabs->width(), bar->height()}});
    ASSERT_TRUE(recorder.ready());
    recorder.start();
    registerOnScreen();
    const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_GE(shots.size(), 2u);
    const XScreenRecorder::Pixels& before = shots.front().areas[0];
    const XScreenRecorder::Pixels& after = shots.back().areas[0];
    ASSERT_NE(before, after);
    int mixed = 0;
    for (const XScreenRecorder::Shot& shot : shots) {
        mixed += shot.areas[0] != before && shot.areas[0] != after ? 1 : 0;
    }
    EXPECT_EQ(mixed, 0) << "of " << shots.size() << " shots";
}

// Switching between a study tab and the Reg tab, the screen goes from the
// old tab's four pictures to the new tab's four in one step: no view shows
// the new tab while another, the 3D view the slowest to draw, is still
// drawing its first frame and shows the old one.
TEST_F(RegistrationOnScreenTest, ASwitchShowsEveryViewOfTheNewTabOnceAllHaveDrawn)
{
    using Clock = std::chrono::steady_clock;
    registerPairWithRampReference();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    const std::array<QWidgetOpenGL*, 4> tabs[] = {
        studyViews(0),
        {window->m_widgetsRegistration3D[0], window->m_widgetsRegistrationAxial[0],
         window->m_widgetsRegistrationSagittal[0], window->m_widgetsRegistrationCoronal[0]}};
    // Each view's first frame since the switch.
    std::array<Clock::time_point, 4> drawn{};
    for (const auto& views : tabs) {
        for (std::size_t number = 0; number < 4; ++number) {
            QObject::connect(views[number], &QWidgetOpenGL::frameDrawn, [&drawn, number] {
                if (drawn[number] == Clock::time_point()) {
                    drawn[number] = Clock::now();
                }
            });
        }
    }
    XScreenRecorder recorder(viewMiddles(0));
    ASSERT_TRUE(recorder.ready());
    const char* const names[] = {"3D", "axial", "sagittal", "coronal"};
    for (const int to : {0, 2, 0, 2}) {
        SCOPED_TRACE(to == 2 ? "to the Reg tab" : "to the study tab");
        window->ui->m_tabWidget_reg->setCurrentIndex(2 - to);
        awaitIdle();
        recorder.start();
        drawn.fill(Clock::time_point());
        window->ui->m_tabWidget_reg->setCurrentIndex(to);
        awaitIdle();
        const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
        ASSERT_GE(shots.size(), 3u);
        const Clock::time_point allDrawn = *std::max_element(drawn.begin(), drawn.end());
        for (std::size_t number = 0; number < 4; ++number) {
            SCOPED_TRACE(names[number]);
            ASSERT_NE(drawn[number], Clock::time_point()) << "no frame";
            const XScreenRecorder::Pixels& before = shots.front().areas[number];
            ASSERT_NE(before, shots.back().areas[number]) << "the two tabs look alike";
            std::size_t changed = 1;
            while (changed < shots.size() && shots[changed].areas[number] == before) {
                ++changed;
            }
            ASSERT_LT(changed, shots.size() - 1);
            // What a shot shows was on the screen before the next shot began.
            const double early = std::chrono::duration<double>(allDrawn - shots[changed + 1].taken).count();
            EXPECT_LE(early, 0.0) << "the " << names[number] << " view showed the new tab " << early
                                  << " s before every view had drawn";
        }
    }
}

// At the end of Register the screen goes from the study tab, under the
// progress dialog, to the Reg tab with every view's own first frame, the 3D
// view's among them: no view of the tab shows before all have drawn, and
// from then on each shows what was there before or its frame, never a patch
// or what the dialog left, and once it shows its frame it keeps it.
TEST_F(RegistrationOnScreenTest, RegisterShowsTheRegTabWithEveryViewsFirstFrameAtOnce)
{
    using Clock = std::chrono::steady_clock;
    openPair();
    // The reference in grey ramps, so that the floating tab's 3D view
    // differs from the blended one.
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    useRampTransferFunction(0);
    window->ui->m_tabWidget_reg->setCurrentIndex(1);
    awaitIdle();
    // The Reg tab's views take the places of the floating tab's: the whole
    // 3D view, where patches and the dialog's remains showed, and the
    // middles of the slice views.
    QWidget* shown3D = view(1, 0);
    const QPoint corner = shown3D->mapToGlobal(QPoint(0, 0));
    std::vector<XScreenRecorder::Area> areas = viewMiddles(1);
    areas[0] = {corner.x(), corner.y(), shown3D->width(), shown3D->height()};
    XScreenRecorder recorder(areas);
    ASSERT_TRUE(recorder.ready());
    // Each Reg view's first frame, watched from the moment the views exist
    // (the engine's reports run the event loop).
    std::array<Clock::time_point, 4> drawn{};
    bool watching = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (watching || window->m_widgetsRegistration3D.isEmpty()) {
            return;
        }
        watching = true;
        const std::array<QWidgetOpenGL*, 4> views = {
            window->m_widgetsRegistration3D[0], window->m_widgetsRegistrationAxial[0],
            window->m_widgetsRegistrationSagittal[0], window->m_widgetsRegistrationCoronal[0]};
        for (std::size_t number = 0; number < views.size(); ++number) {
            QObject::connect(views[number], &QWidgetOpenGL::frameDrawn, [&drawn, number] {
                if (drawn[number] == Clock::time_point()) {
                    drawn[number] = Clock::now();
                }
            });
        }
    });
    watcher.start(0);
    recorder.start(XScreenRecorder::Keep::Changes);
    registerOnScreen(&watcher);
    const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_EQ(window->ui->m_tabWidget_reg->currentIndex(), 2);
    ASSERT_GE(shots.size(), 2u);
    const char* const names[] = {"3D", "axial", "sagittal", "coronal"};
    for (std::size_t number = 0; number < drawn.size(); ++number) {
        ASSERT_NE(drawn[number], Clock::time_point()) << "the " << names[number] << " view drew no frame";
    }
    const Clock::time_point allDrawn = *std::max_element(drawn.begin(), drawn.end());
    const std::vector<XScreenRecorder::Pixels>& last = shots.back().areas;
    for (std::size_t number = 0; number < areas.size(); ++number) {
        ASSERT_NE(shots.front().areas[number], last[number]) << names[number] << ": the two tabs look alike";
    }
    const auto shows = [&](std::size_t shot, std::size_t number) { return shots[shot].areas[number] == last[number]; };
    const auto showsAny = [&](std::size_t shot) {
        for (std::size_t number = 0; number < areas.size(); ++number) {
            if (shows(shot, number)) {
                return true;
            }
        }
        return false;
    };
    // The last shot shows every view's frame.
    std::size_t first = 0;
    while (!showsAny(first)) {
        ++first;
    }
    ASSERT_GT(first, 0u);
    const double early = std::chrono::duration<double>(allDrawn - shots[first].grabbed).count();
    EXPECT_LE(early, 0.0) << "a view of the Reg tab showed " << early << " s before every view had drawn";
    const std::vector<XScreenRecorder::Pixels>& before = shots[first - 1].areas;
    std::array<bool, 4> shown{};
    for (std::size_t shot = first; shot < shots.size(); ++shot) {
        const double since = std::chrono::duration<double>(shots[shot].taken - shots[first].taken).count();
        for (std::size_t number = 0; number < areas.size(); ++number) {
            const bool frame = shows(shot, number);
            EXPECT_TRUE(frame || (!shown[number] && shots[shot].areas[number] == before[number]))
                << "the " << names[number] << " view " << since << " s after the Reg tab's first view showed "
                << (shown[number] ? "changed again" : "shows neither what was there before nor its frame");
            shown[number] = shown[number] || frame;
        }
    }
}

// At the press the progress dialog shows at once, drawn: on the screen
// before the engine's first report, which comes after the background
// removal and the first evaluations, however fast the machine; and the
// screen never shows its frame with what lay behind it inside.
TEST_F(RegistrationOnScreenTest, TheProgressDialogShowsDrawnAtThePress)
{
    using Clock = std::chrono::steady_clock;
    openPair();
    awaitIdle();
    const QRect shown(window->mapToGlobal(QPoint(0, 0)), window->size());
    XScreenRecorder recorder({{shown.x(), shown.y(), shown.width(), shown.height()}});
    ASSERT_TRUE(recorder.ready());
    // Where the dialog lies on the screen, and its background; and when it
    // took its first value, the engine's first report (a shown modal dialog
    // runs the event loop as it takes a value).
    QRect client;
    QColor background;
    Clock::time_point firstReport{};
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = window->findChild<QProgressDialog*>();
        if (client.isNull() && dialog && dialog->isVisible()) {
            client = QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
            background = dialog->palette().color(QPalette::Window);
        }
        if (firstReport == Clock::time_point() && dialog && dialog->value() >= dialog->minimum()) {
            firstReport = Clock::now();
        }
    });
    watcher.start(0);
    recorder.start(XScreenRecorder::Keep::Changes);
    const Clock::time_point pressed = Clock::now();
    registerPair();
    watcher.stop();
    const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_FALSE(client.isNull()) << "no progress dialog showed";
    ASSERT_NE(firstReport, Clock::time_point()) << "the dialog took no report";
    ASSERT_TRUE(shown.contains(client));
    // The dialog's inside, less a margin for its frame's shadow.
    const QRect inside = client.adjusted(4, 4, -4, -4).translated(-shown.topLeft());
    // The share of the dialog's inside where `counted` holds.
    const auto share = [&](const std::function<bool(int, int)>& counted) {
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                count += counted(x, y) ? 1 : 0;
            }
        }
        return static_cast<double>(count) / (inside.width() * inside.height());
    };
    const XScreenRecorder::Pixels& before = shots.front().areas[0];
    const auto at = [&](const XScreenRecorder::Pixels& pixels, int x, int y) {
        return pixels[static_cast<std::size_t>(y) * shown.width() + x];
    };
    const std::uint32_t fill = background.rgb() & 0xffffffu;
    bool appeared = false;
    for (const XScreenRecorder::Shot& shot : shots) {
        const XScreenRecorder::Pixels& now = shot.areas[0];
        const double changed = share([&](int x, int y) { return at(now, x, y) != at(before, x, y); });
        if (!appeared && changed < 0.5) {
            continue;
        }
        if (!appeared) {
            appeared = true;
            EXPECT_TRUE(shot.grabbed < firstReport)
                << "the dialog showed " << std::chrono::duration<double>(shot.grabbed - pressed).count()
                << " s after the press, " << std::chrono::duration<double>(shot.grabbed - firstReport).count()
                << " s after the engine's first report";
        }
        const double filled = share([&](int x, int y) { return at(now, x, y) == fill; });
        if (filled < 0.5) {
            // Over: the Reg tab shows.
            break;
        }
        EXPECT_LT(share([&](int x, int y) { return at(now, x, y) == at(before, x, y) && at(now, x, y) != fill; }), 0.1)
            << "the dialog shows what lay behind it " << std::chrono::duration<double>(shot.taken - pressed).count()
            << " s after the press";
    }
    EXPECT_TRUE(appeared);
}

// At the end of Register the screen goes from the study tab with the full
// progress dialog over it to the finished Reg tab in one step: from the
// engine's last report on, no shot of the tab area shows some of the Reg
// tab and some of the study, a view over the dialog, or the dialog's
// remains, however long the views take to draw and however late the window
// manager takes the dialog's frame away.
TEST_F(RegistrationOnScreenTest, RegisterGoesFromTheDialogToTheDrawnRegTabInOneStep)
{
    using Clock = std::chrono::steady_clock;
    openPair();
    window->ui->m_tabWidget_reg->setCurrentIndex(1);
    awaitIdle();
    const XScreenRecorder::Area area = tabArea();
    XScreenRecorder recorder({area});
    ASSERT_TRUE(recorder.ready());
    // The dialog's place on the screen, with the window manager's frame and
    // a margin for its border, as last seen: the window manager places it
    // once it shows; and when it first showed full, at the engine's last
    // report.
    QRect framed;
    Clock::time_point full{};
    const auto watchFull = [&](const QProgressDialog& dialog) {
        if (full == Clock::time_point() && dialog.value() == dialog.maximum()) {
            full = Clock::now();
        }
    };
    std::vector<XScreenRecorder::Shot> shots = recordRegister(recorder, area, framed, watchFull);
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_EQ(window->ui->m_tabWidget_reg->currentIndex(), 2);
    ASSERT_FALSE(framed.isNull()) << "no progress dialog showed";
    ASSERT_NE(full, Clock::time_point()) << "the dialog never showed full";
    const XScreenRecorder::Pixels regTab = redrawnTabArea(recorder);
    const XScreenRecorder::Pixels& study = shots.front().areas[0];
    // The study with the dialog drawn over it: the study around the dialog,
    // but for a mark or two its views may draw meanwhile (no more than a
    // thousandth of the area), and over the dialog's place mostly neither
    // the study nor the Reg tab (a view drawn over part of the dialog, or
    // a dialog not drawn, shows one of them there).
    int around = 0;
    const auto studyWithDialog = [&](const XScreenRecorder::Pixels& pixels) {
        around = 0;
        int over = 0;
        int asEither = 0;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) + x;
                if (!framed.contains(x, y)) {
                    around += pixels[i] != study[i] ? 1 : 0;
                    continue;
                }
                ++over;
                asEither += pixels[i] == study[i] || pixels[i] == regTab[i] ? 1 : 0;
            }
        }
        return around * 1000 <= area.width * area.height && asEither * 3 < over;
    };
    // The picture on the screen as the dialog showed full.
    std::size_t first = 0;
    while (first + 1 < shots.size() && shots[first + 1].taken <= full) {
        ++first;
    }
    ASSERT_TRUE(studyWithDialog(shots[first].areas[0]))
        << "the screen did not show the study with the full dialog over it: " << around
        << " pixels around the dialog differ from the study";
    EXPECT_EQ(shots.back().areas[0], regTab)
        << differing(shots.back().areas[0], regTab) << " pixels differ from the Reg tab drawn afresh";
    int stray = 0;
    for (std::size_t shot = first; shot < shots.size(); ++shot) {
        const XScreenRecorder::Pixels& pixels = shots[shot].areas[0];
        if (pixels == regTab || studyWithDialog(pixels)) {
            continue;
        }
        ++stray;
        ADD_FAILURE() << "shot " << shot - first << " of " << shots.size() - first << ", "
                      << std::chrono::duration<double>(shots[shot].taken - full).count()
                      << " s after the engine's last report: " << around
                      << " pixels around the dialog differ from the study, " << differing(pixels, regTab)
                      << " pixels from the Reg tab";
    }
    std::cout << shots.size() - first << " pictures from the dialog on, " << stray << " of neither" << std::endl;
}

// A switch between the Reg tab and the study changes the whole tab area,
// the tab bar and every view of the new tab, in one step: no shot shows a
// mixture of the two tabs.
TEST_F(RegistrationOnScreenTest, ASwitchChangesTheWholeTabAreaInOneStep)
{
    registerPairWithRampReference();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    XScreenRecorder recorder({tabArea()});
    ASSERT_TRUE(recorder.ready());
    std::array<XScreenRecorder::Pixels, 3> drawnAfresh;
    for (const int tab : {0, 2}) {
        window->ui->m_tabWidget_reg->setCurrentIndex(tab);
        awaitIdle();
        drawnAfresh[static_cast<std::size_t>(tab)] = redrawnTabArea(recorder);
    }
    ASSERT_NE(drawnAfresh[0], drawnAfresh[2]);
    int mixed = 0;
    int shotsSeen = 0;
    for (int run = 0; run < 6; ++run) {
        for (const int to : {0, 2}) {
            SCOPED_TRACE(to == 0 ? "to the study" : "to the Reg tab");
            const XScreenRecorder::Pixels& from = drawnAfresh[static_cast<std::size_t>(2 - to)];
            const XScreenRecorder::Pixels& into = drawnAfresh[static_cast<std::size_t>(to)];
            ASSERT_EQ(recorder.grab()[0], from);
            recorder.start();
            window->ui->m_tabWidget_reg->setCurrentIndex(to);
            awaitIdle();
            const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
            shotsSeen += static_cast<int>(shots.size());
            EXPECT_EQ(shots.back().areas[0], into)
                << differing(shots.back().areas[0], into) << " pixels differ from the tab drawn afresh";
            for (const XScreenRecorder::Shot& shot : shots) {
                const XScreenRecorder::Pixels& pixels = shot.areas[0];
                if (pixels != from && pixels != into) {
                    ++mixed;
                    ADD_FAILURE() << "a mixed shot: " << differing(pixels, from) << " pixels from the old tab, "
                                  << differing(pixels, into) << " from the new one";
                }
            }
        }
    }
    std::cout << shotsSeen << " shots over 12 switches, " << mixed << " mixed" << std::endl;
}

// A view's first frame on the screen is drawn at its final place and size,
// and no later step of the layout moves it: from the press of Register on,
// through the engine's run under the dialog, the Reg tab's first showing and
// the first switches back to the study and to the Reg tab, every view shows
// what was there before or its own picture, never one shifted or cut. The
// study's axial view is framed as the view last clicked, which narrows it:
// the Reg tab's views take the study's places unframed.
TEST_F(RegistrationOnScreenTest, EveryViewShowsAtItsFinalPlaceFromItsFirstFrame)
{
    openPair();
    window->ui->m_tabWidget_reg->setCurrentIndex(1);
    QWidget* clicked = view(1, 1);
    zorvtest::click(clicked, clicked->rect().center());
    awaitIdle();
    const XScreenRecorder::Area area = tabArea();
    XScreenRecorder recorder({area});
    ASSERT_TRUE(recorder.ready());
    QRect framed;
    std::vector<XScreenRecorder::Shot> shots = recordRegister(recorder, area, framed);
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_EQ(window->ui->m_tabWidget_reg->currentIndex(), 2);
    // The Reg tab's views: the places of the study's, unframed.
    const std::array<QWidgetOpenGL*, 4> regViews = {
        window->m_widgetsRegistration3D[0], window->m_widgetsRegistrationAxial[0],
        window->m_widgetsRegistrationSagittal[0], window->m_widgetsRegistrationCoronal[0]};
    std::array<QRect, 4> places;
    for (std::size_t number = 0; number < places.size(); ++number) {
        places[number] =
            QRect(regViews[number]->mapToGlobal(QPoint(0, 0)) - QPoint(area.x, area.y), regViews[number]->size());
    }
    const char* const names[] = {"3D", "axial", "sagittal", "coronal"};
    const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * area.width + x; };
    // How far `reference` lies from where `pixels` shows it in `place`, up
    // or down, and the pixels that then still differ.
    const auto shiftAgainst = [&](const XScreenRecorder::Pixels& pixels, const XScreenRecorder::Pixels& reference,
                                  const QRect& place, const QRect& hidden) {
        std::pair<int, int> best(0, std::numeric_limits<int>::max());
        for (int dy = -8; dy <= 8; ++dy) {
            int unlike = 0;
            for (int y = place.top() + 8; y <= place.bottom() - 8; ++y) {
                for (int x = place.left(); x <= place.right(); ++x) {
                    unlike += !hidden.contains(x, y) && pixels[at(x, y)] != reference[at(x, y - dy)] ? 1 : 0;
                }
            }
            if (unlike < best.second) {
                best = {dy, unlike};
            }
        }
        return best;
    };
    // Every shot of `recorded`, view by view: the pixels of the view's place,
    // but for `hidden`, that show neither `from` nor `to`.
    const auto expectNoViewMoved = [&](const std::vector<XScreenRecorder::Shot>& recorded,
                                       const XScreenRecorder::Pixels& from, const XScreenRecorder::Pixels& to,
                                       const QRect& hidden, const char* step) {
        SCOPED_TRACE(step);
        for (std::size_t number = 0; number < places.size(); ++number) {
            const QRect& place = places[number];
            int shotsAmiss = 0;
            for (std::size_t shot = 0; shot < recorded.size(); ++shot) {
                const XScreenRecorder::Pixels& pixels = recorded[shot].areas[0];
                int stray = 0;
                for (int y = place.top(); y <= place.bottom(); ++y) {
                    for (int x = place.left(); x <= place.right(); ++x) {
                        const std::size_t i = at(x, y);
                        stray += !hidden.contains(x, y) && pixels[i] != from[i] && pixels[i] != to[i] ? 1 : 0;
                    }
                }
                if (stray == 0 || shotsAmiss++ > 0) {
                    continue;
                }
                const std::pair<int, int> before = shiftAgainst(pixels, from, place, hidden);
                const std::pair<int, int> after = shiftAgainst(pixels, to, place, hidden);
                const bool asBefore = before.second <= after.second;
                const std::pair<int, int>& nearest = asBefore ? before : after;
                std::ostringstream moved;
                if (nearest.first == 0) {
                    moved << "no picture moved up or down is nearer";
                } else {
                    moved << (asBefore ? "the picture before " : "its own picture ") << std::abs(nearest.first)
                          << (nearest.first < 0 ? " pixels too high" : " pixels too low") << " is nearest, "
                          << nearest.second << " pixels apart";
                }
                ADD_FAILURE() << "the " << names[number] << " view, "
                              << std::chrono::duration<double>(recorded[shot].taken - recorded.front().taken).count()
                              << " s into the step: " << stray
                              << " pixels show neither what was there before nor its own picture; " << moved.str();
            }
            if (shotsAmiss > 1) {
                ADD_FAILURE() << "the " << names[number] << " view: " << shotsAmiss << " of " << recorded.size()
                              << " shots so";
            }
        }
    };
    const XScreenRecorder::Pixels regTab = redrawnTabArea(recorder);
    ASSERT_FALSE(framed.isNull()) << "no progress dialog showed";
    expectNoViewMoved(shots, shots.front().areas[0], regTab, framed, "Register");
    XScreenRecorder::Pixels shown = regTab;
    for (const int to : {1, 2}) {
        recorder.start(XScreenRecorder::Keep::Changes);
        window->ui->m_tabWidget_reg->setCurrentIndex(to);
        awaitIdle();
        shots = recorder.stop();
        const XScreenRecorder::Pixels drawn = redrawnTabArea(recorder);
        expectNoViewMoved(shots, shown, drawn, QRect(), to == 1 ? "to the study" : "back to the Reg tab");
        shown = drawn;
    }
}

// A drag of eight pointer moves through the X server over a slice view, the
// cursor on, its last move and the release made while the tab draws the
// frame of the move before (as the dragged view's own frame is done, the
// views after it still to draw): once the button is up, the view takes the
// last move within a frame of the tab (its four views drawn once), shows it
// within a frame after that, and settles at the pointer's last place, on
// the Reg tab and on the study tab. A view draws the latest
// state only: the moves that come while a frame is drawn are merged into the
// next, and the slice views do not wait for the 3D view, many times slower
// to draw.
TEST_F(RegistrationOnScreenTest, ASliceViewTakesTheLastMoveAndShowsItWithinAFrameEach)
{
    using Clock = std::chrono::steady_clock;
    openPair();
    registerOnScreen();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    window->ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    for (const int tab : {2, 0}) {
        SCOPED_TRACE(tab == 2 ? "the Reg tab" : "the study tab");
        window->ui->m_tabWidget_reg->setCurrentIndex(tab);
        awaitIdle();
        const std::array<QWidgetOpenGL*, 4> views =
            tab == 2 ? std::array<QWidgetOpenGL*, 4>{window->m_widgetsRegistration3D[0],
                                                     window->m_widgetsRegistrationAxial[0],
                                                     window->m_widgetsRegistrationSagittal[0],
                                                     window->m_widgetsRegistrationCoronal[0]}
                     : studyViews(0);
        QWidgetOpenGL* axial = views[1];
        const QPoint corner = axial->mapToGlobal(QPoint(0, 0));
        XScreenRecorder recorder({{corner.x(), corner.y(), axial->width(), axial->height()}});
        ASSERT_TRUE(recorder.ready());
        // The tab's frame: its four views drawn once, the slowest of three
        // before the drag and three after, while the screen is recorded, as
        // during the drag.
        double frameTime = 0.0;
        const auto measureFrames = [&] {
            recorder.start();
            for (int run = 0; run < 3; ++run) {
                const Clock::time_point start = Clock::now();
                for (QWidgetOpenGL* shownView : views) {
                    shownView->updateGL();
                }
                frameTime = std::max(frameTime, std::chrono::duration<double>(Clock::now() - start).count());
            }
            recorder.stop();
            awaitIdle();
        };
        measureFrames();
        const QPoint start = axial->mapToGlobal(axial->rect().center());
        pointer.moveTo(start.x(), start.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 5000));
        QSignalSpy pressedSpy(axial, SIGNAL(lastFocus(int)));
        pointer.pressLeft();
        ASSERT_TRUE(pressedSpy.wait(5000));
        awaitIdle();
        std::vector<std::pair<int, int>> moves;
        for (int i = 1; i <= 8; ++i) {
            moves.emplace_back(start.x() - 9 * i, start.y() + 7 * i);
        }
        const std::pair<int, int> last = moves.back();
        moves.pop_back();
        // The last move and the release, made from this thread as the
        // dragged view's frame of the seventh move is done, the views after
        // it still to draw: on a connection of their own, as the other hand
        // goes on with its own.
        XTestPointer finisher;
        ASSERT_TRUE(finisher.ready());
        MovesSeen seventh(axial, QPoint(moves.back().first, moves.back().second));
        MovesSeen eighth(axial, QPoint(last.first, last.second));
        bool finished = false;
        Clock::time_point released;
        const QMetaObject::Connection watch = QObject::connect(axial, &QWidgetOpenGL::frameDrawn, [&] {
            if (seventh.seen() && !finished) {
                finished = true;
                finisher.moveTo(last.first, last.second);
                finisher.releaseLeft();
                finisher.sync();
                released = Clock::now();
            }
        });
        recorder.start(XScreenRecorder::Keep::Changes);
        std::thread hand([&] { pointer.path(moves, 30); });
        const bool inTime = QTest::qWaitFor([&] { return finished; }, 20000);
        hand.join();
        awaitIdle();
        const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
        QObject::disconnect(watch);
        ASSERT_TRUE(inTime) << "the dragged view drew no frame of the seventh move";
        ASSERT_GE(shots.size(), 2u) << "the drag changed nothing";
        ASSERT_TRUE(eighth.seen()) << "the view never took the last move";
        measureFrames();
        // Two steps, each within a frame: the program takes the last move
        // once it has drawn the frame it was in (no move queued as a frame
        // of its own before it), and the view shows it a frame after that
        // at the most (it does not wait for the 3D view). The screen shows
        // the view settled after the grab before the last change began and
        // by the end of that change's grab.
        const auto seconds = [](Clock::duration duration) { return std::chrono::duration<double>(duration).count(); };
        const double taken = seconds(eighth.when() - released);
        const double shownEarliest = seconds(shots.back().since - eighth.when());
        const double shownLatest = seconds(shots.back().grabbed - eighth.when());
        std::cout << "frame " << frameTime << " s; the last move taken " << taken << " s after the release, shown "
                  << shownEarliest << " to " << shownLatest << " s after that" << std::endl;
        // The release reaches the program through the X server and Qt's
        // reading thread, which the tab's frame does not time: a few
        // milliseconds, which a frame of its own would far exceed.
        const double delivery = 0.010;
        EXPECT_LE(taken, frameTime + delivery) << "the view took the last move " << taken
                                               << " s after the release; the tab draws in " << frameTime << " s";
        EXPECT_LE(shownEarliest, frameTime)
            << "the view showed the last move " << shownEarliest
            << " s after it took it at the earliest; the tab draws in " << frameTime << " s";
        // Where the drag ended: the view drawn afresh shows the same.
        axial->updateGL();
        awaitIdle();
        EXPECT_EQ(shots.back().areas[0], recorder.grab()[0]) << "the view settled short of the pointer";
        pointer.moveTo(start.x(), start.y());
    }
}

// A drag of eight pointer moves through the X server, rotating in the 3D
// view or moving the cursor in a slice view, on the Reg tab and on the
// study tab: while the button is held the 3D view keeps drawing (coarser
// frames, fitted to the time between two moves), and once it is up it ends
// on the still frame it draws afresh, its only change after the release:
// no coarser frame drawn across the release, nor a still frame short of
// the last move, comes before it. The slice views change once at most
// after the release too. When each shows, against the 3D view's still
// frame and what a move draws, is printed: on a machine shared with other
// work it varies too much from run to run to be held to a bound (the drag
// benchmark times the frames).
TEST_F(RegistrationOnScreenTest, TheThreeDViewFollowsADragAndEndsOnItsStillFrame)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration duration) { return std::chrono::duration<double>(duration).count(); };
    constexpr int kMoveMilliseconds = 30;
    openPair();
    registerOnScreen();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    window->ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    XTestPointer pointer;
    ASSERT_TRUE(pointer.ready());
    for (const int tab : {2, 0}) {
        window->ui->m_tabWidget_reg->setCurrentIndex(tab);
        awaitIdle();
        const std::array<QWidgetOpenGL*, 4> views =
            tab == 2 ? std::array<QWidgetOpenGL*, 4>{window->m_widgetsRegistration3D[0],
                                                     window->m_widgetsRegistrationAxial[0],
                                                     window->m_widgetsRegistrationSagittal[0],
                                                     window->m_widgetsRegistrationCoronal[0]}
                     : studyViews(0);
        QWidgetOpenGL* view3D = views[0];
        for (QWidgetOpenGL* dragged : {views[0], views[1]}) {
            SCOPED_TRACE(std::string(tab == 2 ? "the Reg tab, " : "the study tab, ") +
                         (dragged == view3D ? "rotating in the 3D view" : "moving the cursor in the axial view"));
            // The 3D view whole, then a strip across the middle of each
            // slice view, which the cursor's vertical line crosses and
            // every move of the drag shifts: grabs of the whole views
            // would keep the X server from the program's frames.
            std::vector<XScreenRecorder::Area> areas;
            for (QWidgetOpenGL* shown : views) {
                const bool whole = shown == view3D;
                const QPoint corner = shown->mapToGlobal(QPoint(0, whole ? 0 : shown->height() / 2));
                areas.push_back({corner.x(), corner.y(), shown->width(), whole ? shown->height() : 4});
            }
            XScreenRecorder recorder(areas);
            ASSERT_TRUE(recorder.ready());
            // The 3D view's still frame and the slice views' frames, each
            // the slowest of three before the drag and three after.
            double stillFrame = 0.0;
            double sliceFrames = 0.0;
            const auto measureStillFrames = [&] {
                for (int run = 0; run < 3; ++run) {
                    Clock::time_point start = Clock::now();
                    view3D->updateGL();
                    stillFrame = std::max(stillFrame, seconds(Clock::now() - start));
                    start = Clock::now();
                    for (int slice = 1; slice < 4; ++slice) {
                        views[static_cast<std::size_t>(slice)]->updateGL();
                    }
                    sliceFrames = std::max(sliceFrames, seconds(Clock::now() - start));
                }
                awaitIdle();
            };
            measureStillFrames();
            const QPoint start = dragged->mapToGlobal(dragged->rect().center());
            pointer.moveTo(start.x(), start.y());
            ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == start; }, 5000));
            QSignalSpy pressedSpy(dragged, SIGNAL(lastFocus(int)));
            pointer.pressLeft();
            ASSERT_TRUE(pressedSpy.wait(5000));
            awaitIdle();
            std::vector<std::pair<int, int>> moves;
            for (int i = 1; i <= 8; ++i) {
                moves.emplace_back(start.x() - 9 * i, start.y() + 7 * i);
            }
            int framesWhileHeld = 0;
            bool held = true;
            const QMetaObject::Connection counting =
                QObject::connect(view3D, &QWidgetOpenGL::frameDrawn, [&] { framesWhileHeld += held ? 1 : 0; });
            // The moves and the release from another thread, on a
            // connection of its own, as a hand goes on whatever the program
            // does.
            XTestPointer hand;
            ASSERT_TRUE(hand.ready());
            Clock::time_point released;
            std::atomic<bool> done{false};
            recorder.start(XScreenRecorder::Keep::Changes);
            std::thread moving([&] {
                hand.path(moves, kMoveMilliseconds);
                hand.releaseLeft();
                hand.sync();
                released = Clock::now();
                done = true;
            });
            while (!done) {
                QTest::qWait(1);
            }
            moving.join();
            // Until the program has drawn what the release left it, and a
            // still frame longer, in case a late frame is on its way.
            const QSize size = view3D->size();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, 5000));
            held = false;
            awaitIdle();
            QTest::qWait(static_cast<int>(stillFrame * 1000) + 100);
            awaitIdle();
            const std::vector<XScreenRecorder::Shot> shots = recorder.stop();
            QObject::disconnect(counting);
            ASSERT_EQ(view3D->size(), size);
            ASSERT_GE(shots.size(), 2u) << "the drag changed nothing";
            const std::vector<XScreenRecorder::Pixels> settled = shots.back().areas;
            measureStillFrames();
            // Each view's changes after the release, and when the last one
            // reached the screen: -1 for none.
            struct Changes {
                int count = 0;
                double last = -1.0;
            };
            std::array<Changes, 4> afterRelease{};
            for (std::size_t shot = 1; shot < shots.size(); ++shot) {
                for (std::size_t area = 0; area < afterRelease.size(); ++area) {
                    if (shots[shot].since >= released && shots[shot].areas[area] != shots[shot - 1].areas[area]) {
                        ++afterRelease[area].count;
                        afterRelease[area].last = seconds(shots[shot].since - released);
                    }
                }
            }
            std::cout << "still frame " << stillFrame << " s, slice views " << sliceFrames << " s; " << framesWhileHeld
                      << " frames of the 3D view while held; after the release the 3D view changed "
                      << afterRelease[0].count << " times, the last shown from " << afterRelease[0].last
                      << " s after it; the slice views";
            for (std::size_t area = 1; area < afterRelease.size(); ++area) {
                std::cout << " " << afterRelease[area].count << " (" << afterRelease[area].last << " s)";
            }
            std::cout << std::endl;
            EXPECT_GE(framesWhileHeld, 2) << "the 3D view did not follow the drag";
            for (std::size_t area = 0; area < afterRelease.size(); ++area) {
                EXPECT_LE(afterRelease[area].count, 1) << "view " << area << " (0 the 3D view) changed "
                                                       << afterRelease[area].count << " times after the release";
            }
            EXPECT_EQ(settled, recorder.grab()) << "a view ended short of its still frame";
            pointer.moveTo(start.x(), start.y());
        }
    }
}

} // namespace
