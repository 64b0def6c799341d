#ifndef ZORV_TEST_VIEWERFIXTURE_H
#define ZORV_TEST_VIEWERFIXTURE_H

#include "ControlStateGuard.h"
#include "GLTestHarness.h"
#include "GradientEditor.h"
#include "QCheckedTabWidget.h"
#include "QMainWindowZORV.h"
#include "QStatusLabel.h"
#include "QWidgetOpenGL2D.h"
#include "QWidgetOpenGL3D.h"
#include "ScriptedDialogs.h"
#include "Ui_QMainWindowZORV.h"
#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvRender3D.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorvtest {

inline const QString kData = QStringLiteral(ZORV_TESTDATA_DIR);

// What a view shows once it has painted: how much of it differs from its
// background and how many colours it holds.
struct Picture {
    double coveredFraction;
    size_t colours;
};

inline Picture look(QWidgetOpenGL* view, QRgb background)
{
    view->updateGL();
    const QImage image = view->grabFrameBuffer(false);
    size_t covered = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            colours.insert(pixel);
            const int difference = std::abs(qRed(pixel) - qRed(background)) +
                                   std::abs(qGreen(pixel) - qGreen(background)) +
                                   std::abs(qBlue(pixel) - qBlue(background));
            covered += difference > 24 ? 1 : 0;
        }
    }
    const double pixels = std::max(1, image.width() * image.height());
    return {covered / pixels, colours.size()};
}

// The whole viewer, driven through its open requests with scripted dialogs.
// One window per program run: the view model keeps its windows for the run,
// indexed like this window's tabs.
class ViewerEndToEndTest : public zorvtest::GLTest {
protected:
    void SetUp() override
    {
        zorvtest::GLTest::SetUp();
        window = std::make_unique<QMainWindowZORV>(nullptr);
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        window->setDialogService(std::move(scripted));
        window->resize(1200, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::array<QWidgetOpenGL*, 4> studyViews(int study)
    {
        return {window->m_widgets3D[study], window->m_widgetsAxial[study], window->m_widgetsSagittal[study],
                window->m_widgetsCoronal[study]};
    }

    // All four views of the study show the volume: not blank, not uniform.
    void expectVolumeShown(int study)
    {
        const std::array<QWidgetOpenGL*, 4> views = studyViews(study);
        const char* const names[] = {"3D", "axial", "sagittal", "coronal"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(names[i]) + " view of study " + std::to_string(study));
            ASSERT_TRUE(views[i]->isVisible());
            const Picture picture = look(views[i], i == 0 ? qRgb(127, 127, 127) : qRgb(0, 0, 0));
            EXPECT_GT(picture.coveredFraction, 0.05);
            EXPECT_GT(picture.colours, 32u);
        }
        // The preset is opaque from the first sample on, so the 3D view shows
        // the volume's box; with the noise threshold on, the head inside.
        auto* view3D = window->m_widgets3D[study];
        const auto* volume = static_cast<const zorvAcquisition*>(view3D->getRendered()->getAcquisition());
        view3D->setThreshold(volume->getUmax() / 8);
        view3D->setEnabledThreshold(1);
        const Picture head = look(view3D, qRgb(127, 127, 127));
        EXPECT_GT(head.coveredFraction, 0.05) << "study " << study;
        EXPECT_GT(head.colours, 64u) << "study " << study;
        view3D->setEnabledThreshold(0);
        view3D->setThreshold(0);
    }

    // The study's transfer-function texture holds the table its editor made
    // from the preset, not the 256-entry grey ramp of the model.
    void expectPresetInForce(int study)
    {
        QWidgetOpenGL3D* view = window->m_widgets3D[study];
        view->makeCurrent();
        const unsigned short id = static_cast<unsigned short>(view->getRendered()->getAcquisition()->id);
        const GLuint texture =
            zorvOpenGLSharedTextureManager::getInstance()->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
        ASSERT_NE(texture, 0u);
        zorvGLStateGuard state;
        state.bindTexture(0, GL_TEXTURE_1D, texture);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
        ASSERT_EQ(width, 4096);
        std::vector<unsigned char> uploaded(4096 * 4);
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
        std::unique_ptr<unsigned char[]> table(window->m_gradientEditors[study]->prepareTransferFunctionData());
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), table.get()));
        // And that table is the preset's: an editor of its own that loads
        // the preset makes the same one.
        GradientEditor reference(nullptr);
        reference.resize(window->m_gradientEditors[study]->size());
        std::vector<std::unique_ptr<unsigned char[]>> sent;
        QObject::connect(&reference, &GradientEditor::transferFunctionChanged,
                         [&sent](unsigned char* t) { sent.emplace_back(t); });
        reference.loadFromFile(QStringLiteral(":/dicom_rmi"));
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), sent.back().get()));
    }

    QString status() const { return window->m_labelStatus->text(); }

    // The co-registration, the transforms the 3D views share and the rest
    // of the shared view state are static: every test starts from, and
    // leaves, the program's initial state. Made before the window and gone
    // after it.
    ControlStateGuard sharedState;
    std::unique_ptr<QMainWindowZORV> window;
    ScriptedDialogs* dialogs = nullptr;
};

} // namespace zorvtest

#endif
