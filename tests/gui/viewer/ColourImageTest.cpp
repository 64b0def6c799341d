#include "InteractionFixture.h"

#include "SyntheticDicom.h"
#include "Ui_QMainWindowZORV.h"
#include "zorvAcquisition.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Colour = std::array<int, 3>;

constexpr int kColumns = 40;
constexpr int kRows = 32;
constexpr int kSlices = 24;

// Blocks of pure colours and of grey on black, brighter slice by slice, so
// that every view cuts through regions whose luminance differs.
Colour colourAt(int x, int y, int z)
{
    const double scale = 0.4 + 0.6 * z / (kSlices - 1);
    const auto scaled = [scale](int r, int g, int b) {
        return Colour{static_cast<int>(r * scale), static_cast<int>(g * scale), static_cast<int>(b * scale)};
    };
    if (y < 14 && x < 14) {
        return scaled(255, 0, 0);
    }
    if (y < 14 && x >= 24) {
        return scaled(0, 255, 0);
    }
    if (y >= 16 && x >= 6 && x < 34) {
        return scaled(0, 0, 255);
    }
    if (x >= 16 && x < 22) {
        return scaled(200, 200, 200);
    }
    return {0, 0, 0};
}

// ITU-R BT.601, as DICOM's YBR_FULL weighs the colours.
int luminance(const Colour& c)
{
    return static_cast<int>(std::floor(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] + 0.5));
}

class ColourImageTest : public zorvtest::InteractionTest {
protected:
    // An 8-bit MR series of the picture: RGB pixels, or their luminance in
    // grey.
    std::string writePicture(const std::string& name, bool rgb)
    {
        for (int z = 0; z < kSlices; ++z) {
            std::vector<std::uint8_t> samples;
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kColumns; ++x) {
                    const Colour c = colourAt(x, y, z);
                    if (rgb) {
                        samples.insert(samples.end(), c.begin(), c.end());
                    } else {
                        samples.push_back(static_cast<std::uint8_t>(luminance(c)));
                    }
                }
            }
            SyntheticDicom slice = SyntheticDicom::image("MR", kColumns, kRows, z);
            slice.series("1.2.3.4.5.41." + name).text(0x0020, 0x0013, "IS", std::to_string(z + 1)).bits(8, 8, false);
            if (rgb) {
                slice.us(0x0028, 0x0002, 3).text(0x0028, 0x0004, "CS", "RGB").us(0x0028, 0x0006, 0);
            }
            slice.pixels8(samples).write(scratch.file(name + "/slice" + std::to_string(z) + ".dcm"));
        }
        return scratch.path() + "/" + name;
    }

    QImage shown(int study, int number)
    {
        window->ui->m_tabWidget_reg->setCurrentIndex(study);
        QApplication::processEvents();
        return frame(view(study, number));
    }
};

// Share of the pixels whose channels differ by more than a rounding step.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        return 1.0;
    }
    size_t count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int difference =
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            count += difference > 12 ? 1 : 0;
        }
    }
    return static_cast<double>(count) / (a.width() * a.height());
}

// A colour series is shown as its luminance in every view, the 3D view
// included, exactly as the same picture stored in grey; never its samples
// one after the other as grey voxels. The status bar says that the colour
// is not shown.
TEST_F(ColourImageTest, EveryViewShowsTheLuminanceOfAColourSeriesAndSaysSo)
{
    openSeries(writePicture("rgb", true));
    const QString warning = status();
    EXPECT_TRUE(warning.contains(QStringLiteral("colour is not shown"))) << warning.toStdString();
    openSeries(writePicture("grey", false));
    EXPECT_FALSE(status().contains(QStringLiteral("colour"))) << status().toStdString();
    const zorvAcquisition* colour = volume(0);
    const zorvAcquisition* grey = volume(1);
    EXPECT_EQ(colour->getSamplesPerPixel(), 1);
    EXPECT_EQ(colour->getImageBufferLength(), grey->getImageBufferLength());
    EXPECT_EQ(colour->getUmin(), grey->getUmin());
    EXPECT_EQ(colour->getUmax(), grey->getUmax());

    const char* const names[] = {"3D", "axial", "sagittal", "coronal"};
    for (int number = 0; number < 4; ++number) {
        SCOPED_TRACE(names[number]);
        const QImage fromColour = shown(0, number);
        const QImage fromGrey = shown(1, number);
        ASSERT_FALSE(fromGrey.isNull());
        EXPECT_GT(coverage(fromGrey, number == 0 ? qRgb(127, 127, 127) : qRgb(0, 0, 0)), 0.05);
        EXPECT_LT(differing(fromColour, fromGrey), 0.002);
    }
}

} // namespace
