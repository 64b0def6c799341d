/*
 * Drives the real main window for the interaction tests: it writes synthetic series into the
 * scratch directory, opens them through the window's own request, and measures the frames the
 * views draw. The open request takes its answer from a queue of dialog replies, so the directory
 * is pushed before the action runs. Studies are named by index, which the accessors turn into a
 * tab's widgets, renderers and volume. The pixel measures work on grabbed images alone and need no
 * window.
 */
#include "InteractionFixture.h"

#include "GradientEditor.h"
#include "QWidgetOpenGL2D.h"
#include "QWidgetOpenGL3D.h"
#include "SyntheticDicom.h"
#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvRender2D.h"
#include "zorvRender3D.h"

#include <QApplication>
#include <QTest>

#include <fstream>
#include <vector>

namespace zorvtest {

void InteractionTest::SetUp()
{
    ViewerEndToEndTest::SetUp();
    window->resize(900, 700);
    QApplication::processEvents();
}

void InteractionTest::openSeries(const std::string& directory)
{
    // Counted before the request, so that the check also holds when earlier studies are already
    // open. The fatal assertion leaves only this helper; the calling test carries on.
    const int tabs = window->counterTabs();
    dialogs->directories.push_back(QString::fromStdString(directory));
    window->on_actionOpen_Files_triggered();
    ASSERT_EQ(window->counterTabs(), tabs + 1) << "no tab for " << directory;
    QApplication::processEvents();
}

void InteractionTest::openHead()
{
    openSeries(ZORV_TESTDATA_DIR "/ch2/axial");
}

std::string InteractionTest::writeSeries(int columns, int rows, int slices,
                                         const std::function<std::uint16_t(int, int, int)>& value)
{
    // The counter moves on between the two names: the first call writes "series0" under a UID
    // ending in 9.1. Each call thus gets its own directory and UID, which keeps the series of one
    // test apart.
    const std::string directory = "series" + std::to_string(m_series++);
    const std::string uid = "1.2.3.4.5.9." + std::to_string(m_series);
    for (int z = 0; z < slices; ++z) {
        std::vector<std::uint16_t> pixels(static_cast<size_t>(columns) * static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                // Rows lie one after the other with x fastest: at 40 columns, voxel (3, 2) goes to
                // index 2 * 40 + 3 = 83.
                pixels[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)] = value(x, y, z);
            }
        }
        SyntheticDicom::image("MR", static_cast<unsigned>(columns), static_cast<unsigned>(rows), z)
            .series(uid)
            .text(0x0020, 0x0013, "IS", std::to_string(z + 1))
            .pixels16(pixels)
            .write(scratch.file(directory + "/slice" + std::to_string(z) + ".dcm"));
    }
    return scratch.path() + "/" + directory;
}

void InteractionTest::openMarkedSeries()
{
    // The ramp runs from 200 on slice 0 to 200 + 40 * 23 = 1120 on the last, so the block at 3000
    // stays the brightest part of every slice.
    openSeries(writeSeries(40, 32, 24, [](int x, int y, int z) -> std::uint16_t {
        if (x < 10 && y < 12) {
            return 3000;
        }
        return static_cast<std::uint16_t>(200 + 40 * z);
    }));
}

void InteractionTest::useRampTransferFunction(int study)
{
    useTransferFunction(study, "2\n0 1\n1 0\n2\n0 1\n1 0\n2\n0 1\n1 0\n2\n0 1\n1 0\n");
}

void InteractionTest::useTransferFunction(int study, const std::string& curves)
{
    // An editor's table goes to the tab current when it is sent.
    ASSERT_EQ(window->currentTabIndexMod(), study);
    // The inner block closes the stream, so the text is on disk before the editor reads the file.
    const std::string path = scratch.file("curves" + std::to_string(study) + ".tff");
    {
        std::ofstream out(path);
        out << curves;
    }
    window->m_gradientEditors[static_cast<size_t>(study)]->loadFromFile(QString::fromStdString(path));
}

QWidgetOpenGL* InteractionTest::view(int study, int number)
{
    return studyViews(study)[static_cast<size_t>(number)];
}

zorvRender3D* InteractionTest::renderer3D(int study) const
{
    return static_cast<zorvRender3D*>(window->m_widgets3D[study]->getRendered());
}

zorvRender2D* InteractionTest::renderer2D(int study, int number)
{
    // Neither cast is checked, so `number` must be 1 to 3: view 0 is the 3D view.
    return static_cast<zorvRender2D*>(static_cast<QWidgetOpenGL2D*>(view(study, number))->getRendered());
}

const zorvAcquisition* InteractionTest::volume(int study) const
{
    return static_cast<const zorvAcquisition*>(renderer3D(study)->getAcquisition());
}

QImage InteractionTest::frame(QWidgetOpenGL* view)
{
    view->updateGL();
    return view->grabFrameBuffer(false);
}

double InteractionTest::coverage(const QImage& image, QRgb background, const QRect& area)
{
    // A given area is clipped to the image. One wholly outside leaves an empty box: the loops do
    // not run, and the divisor of at least 1 makes the result 0.
    const QRect box = area.isNull() ? image.rect() : area & image.rect();
    size_t covered = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int difference = std::abs(qRed(pixel) - qRed(background)) +
                                   std::abs(qGreen(pixel) - qGreen(background)) +
                                   std::abs(qBlue(pixel) - qBlue(background));
            // The difference is summed over three channels: against a grey of 127, a grey of 135
            // gives 24 and still counts as background, while 136 gives 27 and is covered.
            covered += difference > 24 ? 1 : 0;
        }
    }
    return static_cast<double>(covered) / std::max(1, box.width() * box.height());
}

double InteractionTest::brightCentroidX(const QImage& image, int level)
{
    double sum = 0.0;
    size_t count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > level) {
                sum += x;
                ++count;
            }
        }
    }
    // Columns start at 0, so -1 cannot be mistaken for a real mean; bright pixels at x 10 and 14
    // give 12.
    return count ? sum / static_cast<double>(count) : -1.0;
}

} // namespace zorvtest
