#ifndef ZORV_TEST_INTERACTIONFIXTURE_H
#define ZORV_TEST_INTERACTIONFIXTURE_H

#include "ScratchDirectory.h"
#include "ViewerFixture.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidgetOpenGL;
class zorvAcquisition;
class zorvRender2D;
class zorvRender3D;

namespace zorvtest {

// The grey of the 3D view where it shows no volume.
const QRgb kBackground3D = qRgb(127, 127, 127);

// The real main window with the volumes it opens through its own open
// request, at a size that keeps the ray casting quick.
class InteractionTest : public ViewerEndToEndTest {
protected:
    void SetUp() override;

    // Opens a directory series as a new study and lets the window settle.
    void openSeries(const std::string& directory);
    // The ch2 head as an axial series: 181 x 217 x 181 voxels.
    void openHead();
    // A series written here of columns x rows x slices voxels of 1 mm, the
    // voxel value given by `value(x, y, z)`; rows run down, slices up.
    std::string writeSeries(int columns, int rows, int slices,
                            const std::function<std::uint16_t(int, int, int)>& value);
    // A small series with a bright block at the low-x, low-y corner of every
    // slice, over a ramp along z: 40 x 32 x 24 voxels.
    void openMarkedSeries();

    // Replaces the study's transfer function, through its editor, with grey
    // ramps in colour and opacity, so that air is transparent and tissue
    // shows whatever preset the program ships. The study's tab must be
    // current.
    void useRampTransferFunction(int study);
    // The same with the four curves of a transfer-function file's text.
    void useTransferFunction(int study, const std::string& curves);

    // View `number` of the study: 0 3D, 1 axial, 2 sagittal, 3 coronal.
    QWidgetOpenGL* view(int study, int number);
    zorvRender3D* renderer3D(int study) const;
    zorvRender2D* renderer2D(int study, int number);
    const zorvAcquisition* volume(int study) const;

    // The frame the view shows, drawn again now.
    static QImage frame(QWidgetOpenGL* view);
    // Share of the pixels inside `area` (the whole frame when empty) that
    // differ from the background colour.
    static double coverage(const QImage& image, QRgb background, const QRect& area = QRect());
    // Mean x of the pixels brighter than `level` in their sum of channels;
    // -1 when there are none.
    static double brightCentroidX(const QImage& image, int level);

    ScratchDirectory scratch;

private:
    int m_series = 0;
};

} // namespace zorvtest

#endif
