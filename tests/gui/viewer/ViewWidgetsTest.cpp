#include "ViewerFixture.h"

#include "QtLogCapture.h"
#include "zorvRender2D.h"
#include "zorvSliceGeometry.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cmath>

namespace {

using zorvtest::kData;
using zorvtest::look;
using zorvtest::Picture;

// The view widgets of a study with the ch2 head open.
class ViewWidgetsTest : public zorvtest::ViewerEndToEndTest {
protected:
    void SetUp() override
    {
        zorvtest::ViewerEndToEndTest::SetUp();
        dialogs->directories.push_back(kData + "/ch2/axial");
        window->on_actionOpen_Files_triggered();
        ASSERT_EQ(window->counterTabs(), 1);
        QApplication::processEvents();
    }

    // A drag with the left button held, one move event per point.
    static void drag(QWidget* view, QPoint from, const std::vector<QPoint>& through)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        for (const QPoint& point : through) {
            QMouseEvent move(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        const QPoint last = through.empty() ? from : through.back();
        QMouseEvent release(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    // The number of pixels in which two frames differ.
    static int differing(const QImage& a, const QImage& b)
    {
        int count = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
            for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
                count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
            }
        }
        return count;
    }

    static QImage frame(QWidgetOpenGL* view)
    {
        view->updateGL();
        return view->grabFrameBuffer(false);
    }
};

// The render-size choice rebuilds the 3D renderer's framebuffers; they must
// be made in the view's own context whatever context was current before.
TEST_F(ViewWidgetsTest, RenderSizeChoiceRebuildsFramebuffersInTheViewsContext)
{
    QWidgetOpenGL3D* view = window->m_widgets3D[0];
    const Picture before = look(view, qRgb(127, 127, 127));
    ASSERT_GT(before.coveredFraction, 0.05);

    contextWidget()->makeCurrent();
    emit window->ui->m_comboBoxFBOSize->activated(1);
    auto* renderer = static_cast<zorvRender3D*>(view->getRendered());
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 0.25f);
    const Picture after = look(view, qRgb(127, 127, 127));
    EXPECT_GT(after.coveredFraction, 0.5 * before.coveredFraction);

    contextWidget()->makeCurrent();
    emit window->ui->m_comboBoxFBOSize->activated(3);
    EXPECT_FLOAT_EQ(renderer->getFBOScale(), 1.0f);
    EXPECT_NEAR(look(view, qRgb(127, 127, 127)).coveredFraction, before.coveredFraction, 0.01);
}

// A slice view starts with no mouse tool: a drag changes nothing until a
// tool is chosen.
TEST_F(ViewWidgetsTest, SliceViewHasNoToolUntilOneIsChosen)
{
    QWidgetOpenGL2D* axial = window->m_widgetsAxial[0];
    const QPoint centre = axial->rect().center();
    drag(axial, centre, {});
    const QImage before = frame(axial);
    drag(axial, centre, {centre + QPoint(30, 0), centre + QPoint(60, 0)});
    EXPECT_EQ(differing(frame(axial), before), 0);

    axial->setIdButtomMenuMouseTools(QWidgetOpenGL2D::kToolRotate);
    drag(axial, centre, {centre + QPoint(30, 0)});
    EXPECT_GT(differing(frame(axial), before), 1000);
}

// A motionless rotate event keeps the last rotation; however many arrive, the
// next real step turns the slice by the same three degrees and does not
// scale it.
TEST_F(ViewWidgetsTest, MotionlessRotateEventsDoNotDistortTheNextStep)
{
    QWidgetOpenGL2D* axial = window->m_widgetsAxial[0];
    axial->setIdButtomMenuMouseTools(QWidgetOpenGL2D::kToolRotate);
    const QPoint centre = axial->rect().center();

    axial->resetTransformationMouseTools();
    drag(axial, centre, {centre + QPoint(10, 0)});
    const QImage oneStep = frame(axial);

    axial->resetTransformationMouseTools();
    std::vector<QPoint> path;
    for (int i = 1; i <= 300; ++i) {
        path.push_back(centre + QPoint(0, i % 40));
    }
    path.push_back(centre + QPoint(10, 0));
    drag(axial, centre, path);
    // Only rounding may differ; a grown quaternion would turn the slice further.
    EXPECT_LT(differing(frame(axial), oneStep), 100);
}

// The ids of the orientation buttons, -2 radiological and -3 neurological,
// reach the renderer as 0 and 1: neurological mirrors the axial picture.
TEST_F(ViewWidgetsTest, OrientationIdsReachTheSliceRenderers)
{
    QWidgetOpenGL2D* axial = window->m_widgetsAxial[0];
    const QImage radiological = frame(axial);
    axial->setVoxelOrder(-3);
    const QImage neurological = frame(axial);
    // The slice is mirrored inside its square viewport, which an odd
    // difference of width and height leaves half a pixel off the centre.
    int viewport[4];
    zorvSliceGeometry::squareViewport(neurological.width(), neurological.height(), viewport);
    const QRect shown(viewport[0], neurological.height() - viewport[1] - viewport[3], viewport[2], viewport[3]);
    const int side = viewport[2] - 40;
    const QRect inner(20, 20, side, side);
    EXPECT_LT(
        differing(neurological.copy(shown).copy(inner), radiological.copy(shown).mirrored(true, false).copy(inner)),
        side * side / 50);
    EXPECT_GT(differing(neurological, radiological), side * side / 10);
    axial->setVoxelOrder(-2);
    EXPECT_EQ(differing(frame(axial), radiological), 0);
}

// The 3D view's options: the low-steps mode takes 50 samples per ray only
// with its option on, and shrinks the framebuffers only with progressive
// refinement on.
TEST_F(ViewWidgetsTest, TheLowStepsOptionsDecideWhatTheInteractiveModeDoes)
{
    QWidgetOpenGL3D* view = window->m_widgets3D[0];
    auto* renderer = static_cast<zorvRender3D*>(view->getRendered());
    struct Case {
        bool fixedLowSteps;
        bool progressive;
        int stepsWhileDragging;
        float scaleWhileDragging;
    };
    const Case cases[] = {{false, false, 0, 1.0f}, {true, false, 50, 1.0f}, {true, true, 50, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fixedLowSteps) + std::to_string(c.progressive));
        view->setEnableFixedLowSteps(c.fixedLowSteps);
        view->setEnableProgressiveRefinement(c.progressive);
        view->setFixedLowSteps();
        EXPECT_EQ(renderer->stepsMode(), c.stepsWhileDragging);
        EXPECT_FLOAT_EQ(renderer->getFBOScale(), c.scaleWhileDragging);
        view->unsetFixedLowSteps();
        EXPECT_EQ(renderer->stepsMode(), 0);
        EXPECT_FLOAT_EQ(renderer->getFBOScale(), 1.0f);
    }
    view->setEnableFixedLowSteps(false);
    view->setEnableProgressiveRefinement(false);
}

// The plane tools turn the renderer's plane rotation by the slice tool's
// 3-degree step and move its plane translation by the unprojected motion.
TEST_F(ViewWidgetsTest, ThePlaneToolsTurnAndMoveTheRenderersPlaneMatrices)
{
    QWidgetOpenGL2D* axial = window->m_widgetsAxial[0];
    auto* renderer = static_cast<zorvRender2D*>(axial->getRendered());
    const QPoint centre = axial->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(axial, &press);

    QMouseEvent right(QEvent::MouseMove, centre + QPoint(20, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    axial->rotate2DPlaneMouseTools(&right);
    const vmath::Matrix4<float>& turned = renderer->getPlaneRotationMatrix();
    EXPECT_NEAR(turned.at(0, 0), std::cos(3.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(std::fabs(turned.at(1, 0)), std::sin(3.0 * M_PI / 180.0), 1e-4);
    EXPECT_FLOAT_EQ(turned.at(2, 2), 1.0f);
    EXPECT_EQ(renderer->getPlaneTranslationMatrix(), vmath::Matrix4<float>()) << "the turn moves nothing";

    // Each step adds the motion since the one before.
    axial->move2DPlaneMouseTools(&right);
    const float firstStep = renderer->getPlaneTranslationMatrix().at(3, 0);
    QMouseEvent further(QEvent::MouseMove, centre + QPoint(50, -10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const vmath::Vector3<float> from = axial->coordinatesMousePosition(&right);
    const vmath::Vector3<float> to = axial->coordinatesMousePosition(&further);
    axial->move2DPlaneMouseTools(&further);
    const vmath::Matrix4<float>& shifted = renderer->getPlaneTranslationMatrix();
    EXPECT_GT(firstStep, 0.0f);
    EXPECT_NEAR(shifted.at(3, 0) - firstStep, to.x - from.x, 1e-5);
    EXPECT_GT(to.x - from.x, 0.0f);
    QMouseEvent release(QEvent::MouseButtonRelease, centre + QPoint(20, 0), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(axial, &release);
}

TEST_F(ViewWidgetsTest, SavedSliceImagesAreTwiceTheViewAnd3DImagesItsSize)
{
    QTemporaryDir dir;
    QWidgetOpenGL2D* coronal = window->m_widgetsCoronal[0];
    QWidgetOpenGL3D* view3D = window->m_widgets3D[0];
    coronal->saveImageToFile(dir.filePath("coronal.png"));
    view3D->saveImageToFile(dir.filePath("3d.bmp"));
    const QImage slice(dir.filePath("coronal.png"));
    const QImage volume(dir.filePath("3d.bmp"));
    EXPECT_EQ(slice.size(), coronal->size() * 2);
    EXPECT_EQ(volume.size(), view3D->size());
}

// A view given a renderer of another kind keeps none, and says so.
TEST_F(ViewWidgetsTest, ViewsRefuseRenderersOfAnotherKind)
{
    zorvAbstractRender* slice = window->m_widgetsAxial[0]->getRendered();
    const QtLogCapture log("zorv.gui.viewer", QtWarningMsg);
    QWidgetOpenGL3D wrong3D(slice, zorvtest::coreProfileFormat(), nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(log.text(), "QWidgetOpenGL3D: Renderer is not a ZORV_RENDERER_3D_GL_330_CORE_TOLVEN!\n");
    EXPECT_EQ(wrong3D.getRendered(), nullptr);

    QWidgetOpenGL2D wrong2D(window->m_widgets3D[0]->getRendered(), zorvtest::coreProfileFormat(), nullptr, nullptr,
                            Qt::WindowFlags());
    EXPECT_EQ(wrong2D.getRendered(), nullptr);
}

} // namespace
