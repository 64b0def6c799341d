#include "InteractionFixture.h"
#include "QCheckedTabWidget.h"
#include "QMainWindowZORV.h"
#include "QWidgetOpenGLRegistration2D.h"
#include "QWidgetOpenGLRegistration3D.h"
#include "ScriptedDialogs.h"
#include "Ui_QMainWindowZORV.h"
#include "WidgetEvents.h"
#include "zorvControl.h"
#include "zorvRender2D.h"
#include "zorvRenderRegistration2D.h"
#include "zorvRenderRegistration3D.h"
#include "zorvSliceGeometry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace zorvtest;

// A head-like pair: an ellipsoid with a brighter ball off its centre, and
// the same moved by (2, 1, 1) voxels.
std::uint16_t phantom(int x, int y, int z)
{
    const double ex = (x - 20.0) / 14.0;
    const double ey = (y - 16.0) / 11.0;
    const double ez = (z - 12.0) / 9.0;
    if (ex * ex + ey * ey + ez * ez > 1.0) {
        return 0;
    }
    const double bx = x - 25.0;
    const double by = y - 13.0;
    const double bz = z - 10.0;
    return bx * bx + by * by + bz * bz < 16.0 ? 2400 : static_cast<std::uint16_t>(900 + 30 * z);
}

// Red only, so the floating volume's colours tell from the reference's grey.
const char* const kRedCurves = "2\n0 1\n1 0\n2\n0 1\n1 1\n2\n0 1\n1 1\n2\n0 1\n1 0\n";

const char* const kMatrixVariable = "ZORV_TEST_MATRIX_FILE";
const char* const kPairVariable = "ZORV_TEST_PAIR";
const char* const kExpectedVariable = "ZORV_TEST_EXPECTED";

class RegistrationSlicesTest : public InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        window->setRestart([this] { ++restarts; });
        // The engine writes its report into the working directory.
        previousDir = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(scratch.path()));
    }

    void TearDown() override { QDir::setCurrent(previousDir); }

    void openPair(const std::string& reference, const std::string& floating)
    {
        openSeries(reference);
        openSeries(floating);
        useTransferFunction(1, kRedCurves);
        QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
        tabs->tabChecked(tabs->widget(0), true);
        tabs->tabChecked(tabs->widget(1), true);
        ASSERT_EQ(window->ui->m_tabWidget_reg->countTabsWithCheck(), 2);
    }

    void writePair()
    {
        referenceSeries = writeSeries(40, 32, 24, phantom);
        floatingSeries = writeSeries(40, 32, 24, [](int x, int y, int z) { return phantom(x - 2, y - 1, z - 1); });
    }

    void selectRegistrationTab()
    {
        window->ui->m_tabWidget_reg->setCurrentIndex(2);
        QApplication::processEvents();
        ASSERT_EQ(window->ui->m_tabWidget_reg->tabText(2), "Reg");
    }

    QWidgetOpenGLRegistration2D* registrationView(int number) const
    {
        switch (number) {
        case 1:
            return window->m_widgetsRegistrationAxial[0];
        case 2:
            return window->m_widgetsRegistrationSagittal[0];
        default:
            return window->m_widgetsRegistrationCoronal[0];
        }
    }
    zorvRenderRegistration2D* registrationRenderer(int number) const
    {
        return static_cast<zorvRenderRegistration2D*>(registrationView(number)->getRendered());
    }

    // Shares of the lit pixels in the middle of the view's square that are
    // grey (the reference's colours) and that are red only (the floating
    // volume's).
    struct Colours {
        int lit = 0;
        int grey = 0;
        int red = 0;
    };
    static Colours colours(const QImage& image)
    {
        Colours c;
        const int side = std::min(image.width(), image.height());
        const int x0 = (image.width() - side) / 2 + side / 5;
        const int y0 = (image.height() - side) / 2 + side / 5;
        for (int y = y0; y < y0 + 3 * side / 5; ++y) {
            for (int x = x0; x < x0 + 3 * side / 5; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) + qGreen(p) + qBlue(p) < 30) {
                    continue;
                }
                ++c.lit;
                c.grey += std::abs(qRed(p) - qGreen(p)) <= 2 && std::abs(qGreen(p) - qBlue(p)) <= 2 ? 1 : 0;
                c.red += qGreen(p) <= 2 && qBlue(p) <= 2 ? 1 : 0;
            }
        }
        return c;
    }

    // A drag from the middle of the Reg tab's axial view towards its lower
    // left.
    void dragInAxialView()
    {
        QWidgetOpenGLRegistration2D* axial = registrationView(1);
        const QPointF centre(axial->width() / 2.0, axial->height() / 2.0);
        const double side = std::min(axial->width(), axial->height());
        drag(axial, centre, centre + QPointF(-0.3 * side, 0.25 * side), 6);
        QApplication::processEvents();
    }

    void expectBlendingShowsEachVolume()
    {
        for (int number = 1; number <= 3; ++number) {
            SCOPED_TRACE("registration view " + std::to_string(number));
            window->ui->m_horizontalSliderBlender->setValue(100);
            EXPECT_FLOAT_EQ(registrationRenderer(number)->blendingFactor(), 1.0f);
            const Colours reference = colours(frame(registrationView(number)));
            EXPECT_GT(reference.lit, 200);
            EXPECT_EQ(reference.grey, reference.lit) << "only the reference's colours";
            window->ui->m_horizontalSliderBlender->setValue(0);
            const Colours floating = colours(frame(registrationView(number)));
            EXPECT_GT(floating.lit, 200);
            EXPECT_EQ(floating.red, floating.lit) << "only the floating volume's colours";
        }
        window->ui->m_horizontalSliderBlender->setValue(50);
    }

    int restarts = 0;
    QString previousDir;
    std::string referenceSeries;
    std::string floatingSeries;
};

std::string matrixText(const vmath::Matrix4<float>& m)
{
    std::ostringstream out;
    out.precision(9);
    for (int i = 0; i < 16; ++i) {
        out << m.data[i] << ' ';
    }
    return out.str();
}

// Registers the pair, works with the registration tab's slice views, saves
// the matrix through the reset's question and starts this program again on
// the loading test below, as the reset's restart would.
TEST_F(RegistrationSlicesTest, TheSliceViewsWorkAndASavedMatrixRegistersTheNextRunWithoutTheEngine)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_EQ(window->counterRegister(), 1);
    EXPECT_TRUE(QFile::exists("output.txt")) << "the engine ran";
    selectRegistrationTab();
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(registrationRenderer(number)->registrationMatrix(), zorvControl::m_registration_matrix_inv);
    }

    expectBlendingShowsEachVolume();
    registrationView(1)->setBlendingFactor(25);
    EXPECT_FLOAT_EQ(registrationRenderer(1)->blendingFactor(), 0.25f);
    // A renderer of another kind gives a view that drives nothing.
    QWidgetOpenGLRegistration2D wrong(window->m_widgetsAxial[0]->getRendered(), coreProfileFormat(), nullptr, nullptr,
                                      Qt::WindowFlags());
    EXPECT_EQ(wrong.getRendered(), nullptr);
    wrong.setBlendingFactor(25);
    wrong.setSlices(3);
    wrong.updateRegistrationMatrix();

    // The slice sliders drive the registration tab's views.
    window->ui->m_sliderAxialSlice->setValue(5);
    EXPECT_EQ(registrationRenderer(1)->getSliced(), 5);
    EXPECT_EQ(zorvControl::m_reg_z_axis_slice, 5);
    window->ui->m_sliderCoronalSlice->setValue(9);
    EXPECT_EQ(registrationRenderer(3)->getSliced(), 9);

    // A cursor dragged in the axial view moves the other two to the slices
    // through it, and the sliders follow.
    window->ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    const int sagittalBefore = registrationRenderer(2)->getSliced();
    const int coronalBefore = registrationRenderer(3)->getSliced();
    dragInAxialView();
    EXPECT_NE(registrationRenderer(2)->getSliced(), sagittalBefore);
    EXPECT_NE(registrationRenderer(3)->getSliced(), coronalBefore);
    EXPECT_EQ(window->ui->m_sliderSagitalSlice->value(), registrationRenderer(2)->getSliced());
    EXPECT_EQ(window->ui->m_sliderCoronalSlice->value(), registrationRenderer(3)->getSliced());
    window->ui->m_checkBoxCursor->click();

    // The rotate tool turns the slice by the horizontal distance to the press.
    window->idGroupMouseTools2D(QWidgetOpenGLSlice::kToolRotate);
    QWidgetOpenGLRegistration2D* axial = registrationView(1);
    const double y = axial->height() / 2.0;
    press(axial, QPointF(100, y));
    moveHeld(axial, QPointF(130, y));
    EXPECT_EQ(registrationRenderer(1)->getModelViewMatrix(),
              vmath::Matrix4<float>::createRotationAroundAxis(0.0f, 0.0f, -30.0f));
    moveHeld(axial, QPointF(100, y + 40));
    EXPECT_EQ(registrationRenderer(1)->getModelViewMatrix(), vmath::Matrix4<float>()) << "back at the press";
    release(axial, QPointF(100, y + 40));
    press(axial, QPointF(130, y));
    moveHeld(axial, QPointF(131, y));
    release(axial, QPointF(131, y));
    EXPECT_EQ(registrationRenderer(1)->getModelViewMatrix(),
              vmath::Matrix4<float>::createRotationAroundAxis(0.0f, 0.0f, -1.0f))
        << "a new drag starts from the unrotated slice";
    window->on_m_pushButtonResetMouseTools2D_clicked();

    // The focused registration view is saved at its own size.
    QWidgetOpenGLRegistration2D* coronal = registrationView(3);
    click(coronal, QPointF(10, 10));
    const std::string image = scratch.file("coronal.png");
    window->ui->m_tabWidget_reg->setCurrentIndex(2);
    dialogs->saveFiles = {QString::fromStdString(image)};
    window->on_m_pushButtonSaveImage_clicked();
    EXPECT_EQ(QImage(QString::fromStdString(image)).size(), coronal->size());

    // The thresholds go into the file with the matrix.
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    window->ui->m_checkBoxEnableThreshold->click();
    window->ui->m_horizontalSliderThreshold->setValue(120);
    window->ui->m_tabWidget_reg->setCurrentIndex(1);
    window->ui->m_checkBoxEnableThreshold->click();
    window->ui->m_horizontalSliderThreshold->setValue(80);
    ASSERT_EQ(zorvControl::threshold_noise_ref, 120);
    ASSERT_EQ(zorvControl::threshold_noise_float, 80);

    // A second load is refused: there is a registration already.
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_EQ(dialogs->informations.back().text, "You can not do more than one register.");

    const std::string matrixFile = scratch.file("matrix.txt");
    dialogs->answers = {QMessageBox::Yes};
    dialogs->saveFiles = {QString::fromStdString(matrixFile)};
    window->on_m_pushButtonCloseAll_clicked();
    ASSERT_EQ(restarts, 1);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(matrixFile)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kMatrixVariable, QString::fromStdString(matrixFile));
    environment.insert(kPairVariable, QString::fromStdString(referenceSeries + "\n" + floatingSeries));
    environment.insert(kExpectedVariable, QString::fromStdString(matrixText(zorvControl::m_registration_matrix)));
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=RegistrationSlicesTest.DISABLED_*"});
    ASSERT_TRUE(next.waitForFinished(300000));
    const QByteArray output = next.readAll();
    EXPECT_EQ(next.exitCode(), 0) << output.right(6000).constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(2000).constData();
}

// The reference is the first checked tab in tab order, whichever was
// checked first. A registration leaves the tool controls as they say: the
// cursor check box on keeps the cursor on in every view, the Reg tab's
// included, and the blending spin box shows the slider's 50.
TEST_F(RegistrationSlicesTest, TheFirstCheckedTabIsTheReferenceAndTheControlsAgreeWithTheRegTab)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    QCheckedTabWidget* tabs = window->ui->m_tabWidget_reg;
    tabs->tabChecked(tabs->widget(0), false);
    tabs->tabChecked(tabs->widget(1), false);
    tabs->tabChecked(tabs->widget(1), true);
    tabs->tabChecked(tabs->widget(0), true);
    window->ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);

    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_EQ(zorvControl::m_ref_volume_id, volume(0)->id);
    EXPECT_EQ(zorvControl::m_float_volume_id, volume(1)->id);

    EXPECT_TRUE(window->ui->m_checkBoxCursor->isChecked());
    EXPECT_TRUE(zorvControl::m_state_cursor);
    for (int number = 1; number <= 3; ++number) {
        EXPECT_TRUE(registrationRenderer(number)->getStateCursor2D()) << "registration view " << number;
    }
    // Without toggling the box, a drag in the Reg tab's axial view moves the
    // cursor, and the other two views with it.
    selectRegistrationTab();
    const int sagittalBefore = registrationRenderer(2)->getSliced();
    dragInAxialView();
    EXPECT_NE(registrationRenderer(2)->getSliced(), sagittalBefore);

    EXPECT_EQ(window->ui->m_horizontalSliderBlender->value(), 50);
    EXPECT_EQ(window->ui->m_spinBoxBlender->value(), 50);
    EXPECT_FLOAT_EQ(registrationRenderer(1)->blendingFactor(), 0.5f);
}

// The Reg tab's clip sliders reach the blended view as 2v - 1 of their
// fractions v, in cube coordinates, the z pair nearest first.
TEST_F(RegistrationSlicesTest, TheRegTabsClipBoxReachesTheBlendedViewInCubeCoordinates)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    selectRegistrationTab();
    auto* renderer = static_cast<zorvRenderRegistration3D*>(window->m_widgetsRegistration3D[0]->getRendered());
    // The reference has 40 x 32 x 24 voxels; a bound at position p of n
    // stands at the fraction (p - 1) / (n - 1).
    window->ui->m_sliderClipXLeft->setValue(11);
    window->ui->m_sliderClipYTop->setValue(25);
    window->ui->m_sliderClipZFront->setValue(12);
    const std::array<float, 6> clip = renderer->getClippingValues();
    EXPECT_FLOAT_EQ(clip[0], 2.0f * 10 / 39 - 1);
    EXPECT_FLOAT_EQ(clip[1], 1.0f);
    EXPECT_FLOAT_EQ(clip[2], -1.0f);
    EXPECT_FLOAT_EQ(clip[3], 2.0f * 24 / 31 - 1);
    EXPECT_FLOAT_EQ(clip[4], 2.0f * 11 / 23 - 1);
    EXPECT_FLOAT_EQ(clip[5], -1.0f);
    // The view itself maps each fraction so.
    const struct {
        float fraction;
        float cube;
    } cases[] = {{0.0f, -1.0f}, {0.25f, -0.5f}, {0.5f, 0.0f}, {0.9f, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        window->m_widgetsRegistration3D[0]->setClippingValues(c.fraction, 1.0f, 0.0f, 1.0f, 1.0f, c.fraction);
        const std::array<float, 6> box = renderer->getClippingValues();
        EXPECT_FLOAT_EQ(box[0], c.cube);
        EXPECT_FLOAT_EQ(box[1], 1.0f);
        EXPECT_FLOAT_EQ(box[2], -1.0f);
        EXPECT_FLOAT_EQ(box[4], 1.0f);
        EXPECT_FLOAT_EQ(box[5], c.cube);
    }
}

// A matrix file that no study can adopt (a transposed file with the shift
// in its last row; one scaled by 0.009, whose inverse is useless) is refused
// as it is read: no "Reg" tab, nothing stored, nothing set, and Register
// works afterwards.
TEST_F(RegistrationSlicesTest, AMatrixFileNoStudyCanAdoptLeavesNothingAndRegisterWorksAfterIt)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"transposed", "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n2 1 1 1 \n\n0\n\n0\n"},
        {"scaled by 0.009", "0.009 0 0 2 \n0 0.009 0 1 \n0 0 0.009 1 \n0 0 0 1 \n\n0\n\n0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = scratch.file(std::string(c.what) + ".txt");
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(c.text, out);
        std::fclose(out);
        dialogs->files = {QString::fromStdString(file)};
        window->on_m_pushButtonLoadRegister_clicked();
        EXPECT_EQ(dialogs->informations.back().title, "Alert");
        EXPECT_EQ(dialogs->informations.back().text,
                  "The matrix of the file can not be adopted: its last row must be 0 0 0 1, and it must have an "
                  "inverse.");
        EXPECT_EQ(window->counterTabs(), 2);
        EXPECT_FALSE(zorvControl::m_coregister_ok);
        EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);
        EXPECT_EQ(zorvControl::m_registration_matrix, vmath::Matrix4<float>());
        EXPECT_FALSE(window->m_thresholdData[0]->enabled);
    }
    window->on_m_pushButtonRegister_clicked();
    EXPECT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_EQ(window->counterRegister(), 1);
}

// The model coordinate of the centre of voxel `index` of `count` along an
// axis of half extent `scale`.
float voxelCentre(int index, int count, float scale)
{
    return scale * (2.0f * (static_cast<float>(index) + 0.5f) / static_cast<float>(count) - 1.0f);
}

// The pointer position at view coordinates (u, v) of an unzoomed slice view,
// as the views unproject the pointer.
QPointF pointerAt(const QWidget* view, float u, float v)
{
    int square[4];
    zorvSliceGeometry::squareViewport(view->width(), view->height(), square);
    const double windowX = square[0] + (u + 1.0) / 2.0 * square[2];
    const double windowY = square[1] + (v + 1.0) / 2.0 * square[3];
    return QPointF(windowX + 0.5, view->height() - windowY + 0.5);
}

// The sign of the slope, y up, of the sagittal view's plane trace (cyan).
int traceSlope(const QImage& image)
{
    std::vector<QPoint> trace;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffffu) == 0x00ffffu) {
                trace.emplace_back(x, -y);
            }
        }
    }
    if (trace.size() < 20) {
        return 0;
    }
    double mx = 0.0;
    double my = 0.0;
    for (const QPoint& p : trace) {
        mx += p.x();
        my += p.y();
    }
    mx /= static_cast<double>(trace.size());
    my /= static_cast<double>(trace.size());
    double covariance = 0.0;
    for (const QPoint& p : trace) {
        covariance += (p.x() - mx) * (p.y() - my);
    }
    return covariance > 0.0 ? 1 : -1;
}

// The plane moved in either tab's axial view puts both tabs' sagittal views,
// and the sagittal slider, on the slice through the plane point, and both
// draw the plane's trace sloping the same way.
TEST_F(RegistrationSlicesTest, ThePlaneToolsPutBothTabsOnTheSameSlice)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    // The phantom's ball lies in sagittal slices 22 to 29, not in their
    // mirror images about the middle, 12 to 19.
    QWidgetOpenGL* studySagittal = view(0, 2);
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    const float ballY = voxelCentre(13, 32, 0.8f);
    const float ballZ = voxelCentre(10, 24, 0.6f);
    const QPointF inBall = pointerAt(studySagittal, ballY, ballZ - 0.1f);
    const auto sagittalPixel = [&] { return frame(studySagittal).pixel(inBall.toPoint()); };
    window->ui->m_sliderSagitalSlice->setValue(26);
    const QRgb ball = sagittalPixel();
    window->ui->m_sliderSagitalSlice->setValue(15);
    ASSERT_NE(sagittalPixel(), ball) << "slice 15 has no ball";

    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    selectRegistrationTab();
    window->ui->m_radioButtonMouseMovePlane2D->click();
    ASSERT_TRUE(zorvControl::m_stateClipPlane);

    const struct {
        int from;
        int column;
        int slice;
    } cases[] = {{2, 25, 26}, {0, 14, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from == 2 ? "moved in the registration tab" : "moved in the reference tab");
        window->ui->m_tabWidget_reg->setCurrentIndex(c.from);
        QApplication::processEvents();
        QWidget* axial = c.from == 2 ? static_cast<QWidget*>(registrationView(1)) : view(0, 1);
        // The press frames the view, which narrows it: aim once it is framed.
        click(axial, pointerAt(axial, 0.0f, 0.0f));
        QApplication::processEvents();
        drag(axial, pointerAt(axial, 0.0f, 0.0f), pointerAt(axial, voxelCentre(c.column, 40, 1.0f), -ballY), 4);
        QApplication::processEvents();

        window->ui->m_tabWidget_reg->setCurrentIndex(2);
        QApplication::processEvents();
        const QImage registered = frame(registrationView(2));
        EXPECT_EQ(registrationRenderer(2)->getSliced(), c.slice);
        EXPECT_EQ(window->ui->m_sliderSagitalSlice->value(), c.slice);

        window->ui->m_tabWidget_reg->setCurrentIndex(0);
        QApplication::processEvents();
        const QImage study = frame(studySagittal);
        EXPECT_EQ(window->ui->m_sliderSagitalSlice->value(), c.slice);
        EXPECT_EQ(renderer2D(0, 2)->getSliceLabel(), "Im: " + std::to_string(c.slice) + "/40 SAG");
        EXPECT_EQ(study.pixel(inBall.toPoint()) == ball, c.slice == 26) << "the ball shows in slice 26 only";

        EXPECT_NE(traceSlope(study), 0);
        EXPECT_EQ(traceSlope(study), traceSlope(registered));
    }
    window->ui->m_radioButtonMouseMovePlane2D->click();
}

// With a plane tool on, the slice views show the slices through the plane
// point; the Slice location controls show the same slices at every step: as
// the tool is turned on, when a slider is moved, after the tool is turned
// off, and on the Reg tab that Register opens then.
TEST_F(RegistrationSlicesTest, ThePlaneToolsKeepTheViewsAndTheSliceControlsTogether)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    Ui_QMainWindowZORV* ui = window->ui;
    ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    const std::array<QSlider*, 3> sliders = {ui->m_sliderAxialSlice, ui->m_sliderSagitalSlice,
                                             ui->m_sliderCoronalSlice};
    const std::array<QSpinBox*, 3> spins = {ui->m_spinBoxAxialSlice, ui->m_spinBoxSagitalSlice,
                                            ui->m_spinBoxCoronalSlice};
    // Away from the middle (12, 20, 16), where the plane point starts.
    sliders[0]->setValue(5);
    sliders[1]->setValue(31);
    sliders[2]->setValue(9);
    const auto expectAgreement = [&](const std::string& step, int tab) {
        SCOPED_TRACE(step);
        for (int number = 1; number <= 3; ++number) {
            QWidgetOpenGL* shown = tab == 2 ? static_cast<QWidgetOpenGL*>(registrationView(number)) : view(tab, number);
            shown->updateGL();
            const std::size_t i = static_cast<std::size_t>(number - 1);
            EXPECT_EQ(zorvControl::m_slice[i], sliders[i]->value()) << "view " << number << ", drawn and slider";
            EXPECT_EQ(spins[i]->value(), sliders[i]->value()) << "view " << number << ", spin box";
            EXPECT_EQ(window->m_sliceData[tab]->*(number == 1   ? &QMainWindowZORV::SliceData::axial
                                                  : number == 2 ? &QMainWindowZORV::SliceData::sagittal
                                                                : &QMainWindowZORV::SliceData::coronal),
                      sliders[i]->value())
                << "view " << number << ", the tab's record";
        }
    };
    expectAgreement("before", 0);

    ui->m_radioButtonMouseRotationPlane2D->click();
    ASSERT_TRUE(zorvControl::m_stateMPRrotation);
    expectAgreement("Rotate Plane on", 0);
    sliders[0]->setValue(3);
    expectAgreement("a slider moved", 0);
    ui->m_radioButtonMouseMovePlane2D->click();
    expectAgreement("Move Plane", 0);
    ui->m_radioButtonMouseMovePlane2D->click();
    ASSERT_FALSE(zorvControl::m_stateClipPlane);
    expectAgreement("the plane tool off", 0);
    const std::array<int, 3> study = {sliders[0]->value(), sliders[1]->value(), sliders[2]->value()};

    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_EQ(ui->m_tabWidget_reg->currentIndex(), 2);
    expectAgreement("the Reg tab", 2);
    for (int number = 1; number <= 3; ++number) {
        EXPECT_EQ(registrationRenderer(number)->getSliced(), study[static_cast<std::size_t>(number - 1)])
            << "the Reg tab opens at the study's slices, view " << number;
    }
    ui->m_radioButtonMouseRotationPlane2D->click();
    expectAgreement("Rotate Plane on the Reg tab", 2);
    ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    expectAgreement("back on the study tab", 0);
    ui->m_radioButtonMouseRotationPlane2D->click();
    ASSERT_FALSE(zorvControl::m_stateClipPlane);
}

// Register keeps the cursor: placed off the middle in the reference tab, by
// a drag and a slice slider, it stays where it was, and the Reg tab and the
// reference tab both show the slices through it, with their sliders on them.
TEST_F(RegistrationSlicesTest, RegisterKeepsTheCursorAndTheSlicesThroughIt)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    window->ui->m_checkBoxCursor->click();
    ASSERT_TRUE(zorvControl::m_state_cursor);
    QWidget* axial = view(0, 1);
    // The press frames the view, which narrows it: aim once it is framed.
    click(axial, pointerAt(axial, 0.0f, 0.0f));
    QApplication::processEvents();
    drag(axial, pointerAt(axial, 0.0f, 0.0f), pointerAt(axial, 0.47f, -0.33f), 4);
    window->ui->m_sliderAxialSlice->setValue(7);
    const auto sliders = [this] {
        return std::array<int, 3>{window->ui->m_sliderAxialSlice->value(), window->ui->m_sliderSagitalSlice->value(),
                                  window->ui->m_sliderCoronalSlice->value()};
    };
    // Axial, sagittal, coronal; the middle is 12, 20, 16.
    const std::array<int, 3> slices = sliders();
    ASSERT_EQ(slices[0], 7);
    ASSERT_NE(slices[1], 20);
    ASSERT_NE(slices[2], 16);
    // A view publishes the slice it drew.
    for (int number = 1; number <= 3; ++number) {
        view(0, number)->updateGL();
        ASSERT_EQ(zorvControl::m_slice[number - 1], slices[static_cast<size_t>(number - 1)]);
    }
    const vmath::Vector3<float> cursor = zorvControl::m_position_mouse3D;

    window->on_m_pushButtonRegister_clicked();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    for (const int tab : {2, 0, 2}) {
        SCOPED_TRACE(tab == 2 ? "the Reg tab" : "the reference tab");
        window->ui->m_tabWidget_reg->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_EQ(sliders(), slices);
        for (int number = 1; number <= 3; ++number) {
            QWidgetOpenGL* shown = tab == 2 ? static_cast<QWidgetOpenGL*>(registrationView(number)) : view(0, number);
            shown->updateGL();
            EXPECT_EQ(zorvControl::m_slice[number - 1], slices[static_cast<size_t>(number - 1)]) << "view " << number;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(zorvControl::m_position_mouse3D[i], cursor[i]) << "cursor coordinate " << i;
        }
    }
}

// The number of pixels of the cursor's opaque red.
int cursorPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40 ? 1 : 0;
        }
    }
    return count;
}

// While the engine runs, the study tab stays as it was under the progress
// dialog: its slice views keep drawing the cursor's marks.
TEST_F(RegistrationSlicesTest, TheStudysCursorMarksStayWhileTheEngineRuns)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    window->ui->m_tabWidget_reg->setCurrentIndex(0);
    QApplication::processEvents();
    // Grey, so that only the cursor is red.
    useRampTransferFunction(0);
    ASSERT_EQ(cursorPixels(frame(view(0, 1))), 0);
    window->ui->m_checkBoxCursor->click();
    ASSERT_GT(cursorPixels(frame(view(0, 1))), 0);
    int reports = 0;
    int withoutCursor = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = window->findChild<QProgressDialog*>();
        if (!dialog || !dialog->isVisible() || window->ui->m_tabWidget_reg->currentIndex() != 0) {
            return;
        }
        ++reports;
        for (int number = 1; number <= 3; ++number) {
            withoutCursor += cursorPixels(frame(view(0, number))) == 0 ? 1 : 0;
        }
    });
    watcher.start(0);
    window->on_m_pushButtonRegister_clicked();
    watcher.stop();
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    ASSERT_GT(reports, 0);
    EXPECT_EQ(withoutCursor, 0) << "frames of the study's slice views without the cursor, over " << reports
                                << " progress reports";
}

// The angle, in degrees, of the reslicing plane's normal as the axial views
// draw it.
double traceAngle()
{
    float a = 0.0f;
    float b = 0.0f;
    zorvSliceGeometry::toView(zorvSliceGeometry::kAxial, false, zorvControl::direction, &a, &b);
    return std::atan2(b, a) * 180.0 / M_PI;
}

// The turn from `before` to `after`, in (-180, 180].
double turn(double before, double after)
{
    double d = std::fmod(after - before, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d <= -180.0) {
        d += 360.0;
    }
    return d;
}

// With Rotate Plane on, the trace turns with the pointer about the plane
// point: a press anywhere turns nothing, and a move of 2 degrees about the
// point turns the trace by 2 degrees, in the study tab's axial view and in
// the Reg tab's, whether or not the press is where the last drag ended.
// The pointer reaches each press as it does through the X server: a press
// away from where the pointer was last seen comes after a move there with
// no button held.
TEST_F(RegistrationSlicesTest, APressLeavesThePlaneAndOnlyTheMotionAfterItTurnsIt)
{
    writePair();
    openPair(referenceSeries, floatingSeries);
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "the Reg tab" : "the study tab");
        if (registered) {
            window->on_m_pushButtonRegister_clicked();
            ASSERT_TRUE(zorvControl::m_coregister_ok);
            selectRegistrationTab();
        } else {
            window->ui->m_tabWidget_reg->setCurrentIndex(0);
            QApplication::processEvents();
        }
        window->ui->m_radioButtonMouseRotationPlane2D->click();
        ASSERT_TRUE(zorvControl::m_stateMPRrotation);
        QWidget* axial = registered ? static_cast<QWidget*>(registrationView(1)) : view(0, 1);
        // The press frames the view, which narrows it: aim once it is framed.
        click(axial, pointerAt(axial, 0.0f, 0.0f));
        QApplication::processEvents();
        float pu = 0.0f;
        float pv = 0.0f;
        zorvSliceGeometry::toView(zorvSliceGeometry::kAxial, false, zorvControl::p_mean, &pu, &pv);
        const auto around = [&](double degrees) {
            // 2 degrees are then more than 3 pixels.
            const double r = 0.8;
            return pointerAt(axial, static_cast<float>(pu + r * std::cos(degrees * M_PI / 180.0)),
                             static_cast<float>(pv + r * std::sin(degrees * M_PI / 180.0)));
        };
        const double start = traceAngle();
        drag(axial, around(0.0), around(40.0), 10);
        const double dragged = turn(start, traceAngle());
        EXPECT_NEAR(std::fabs(dragged), 40.0, 3.0) << "a drag follows the pointer";

        for (const double from : {40.0, 160.0, -100.0}) {
            SCOPED_TRACE("press at " + std::to_string(from) + " degrees");
            const double before = traceAngle();
            sendMouse(axial, QEvent::MouseMove, around(from), Qt::NoButton, Qt::NoButton);
            press(axial, around(from));
            EXPECT_NEAR(turn(before, traceAngle()), 0.0, 0.5) << "the press";
            moveHeld(axial, around(from + 2.0));
            EXPECT_NEAR(std::fabs(turn(before, traceAngle())), 2.0, 1.0) << "a move of 2 degrees";
            release(axial, around(from + 2.0));
        }
        window->ui->m_radioButtonMouseRotationPlane2D->click();
        ASSERT_FALSE(zorvControl::m_stateClipPlane);
    }
}

// The run after the reset: a fresh viewer opens the same two series and
// loads the matrix file. Run only by the test above.
TEST_F(RegistrationSlicesTest, DISABLED_ALoadedMatrixRegistersTheStudiesWithoutTheEngine)
{
    const QString matrixFile = qEnvironmentVariable(kMatrixVariable);
    const QStringList pair = qEnvironmentVariable(kPairVariable).split('\n');
    ASSERT_FALSE(matrixFile.isEmpty());
    ASSERT_EQ(pair.size(), 2);
    openPair(pair[0].toStdString(), pair[1].toStdString());

    // A file that does not hold a matrix is refused and changes nothing.
    const std::string broken = scratch.file("broken.txt");
    std::FILE* out = std::fopen(broken.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("1 0 0 0 \n0 1 0 0 \n0 0 1", out);
    std::fclose(out);
    dialogs->files = {QString::fromStdString(broken)};
    window->on_m_pushButtonLoadRegister_clicked();
    EXPECT_EQ(dialogs->informations.back().text, "The file does not hold a co-registering matrix and two thresholds.");
    EXPECT_EQ(window->counterRegister(), 0);
    EXPECT_FALSE(zorvControl::m_coregister_ok);
    EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);

    dialogs->files = {matrixFile};
    window->on_m_pushButtonLoadRegister_clicked();
    ASSERT_EQ(window->counterRegister(), 1);
    ASSERT_TRUE(zorvControl::m_coregister_ok);
    EXPECT_FALSE(QFile::exists("output.txt")) << "the engine did not run";

    std::istringstream expected(qEnvironmentVariable(kExpectedVariable).toStdString());
    float largest = 0.0f;
    float values[16];
    for (float& value : values) {
        expected >> value;
        largest = std::max(largest, std::fabs(value));
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(zorvControl::m_registration_matrix.data[i], values[i],
                    std::max(std::fabs(values[i]) * 5e-6f, largest * 1e-6f))
            << "element " << i;
    }
    EXPECT_EQ(zorvControl::threshold_noise_ref, 120);
    EXPECT_EQ(zorvControl::threshold_noise_float, 80);
    for (int study : {0, 1}) {
        EXPECT_TRUE(window->m_thresholdData[study]->enabled) << "study " << study;
    }
    EXPECT_EQ(window->m_thresholdData[0]->value, 120);
    EXPECT_EQ(window->m_thresholdData[1]->value, 80);

    selectRegistrationTab();
    expectBlendingShowsEachVolume();
}

} // namespace
