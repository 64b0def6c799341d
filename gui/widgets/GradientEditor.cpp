/*
 * Edits a transfer function as four curves and turns them into gradient stops and an RGBA lookup
 * table. A colorsChanged from any curve leads to pointsUpdated, which merges the points of all
 * curves into stops, announces them and then sends a new table if someone is connected. Setting
 * stops or loading a file goes the other way, turning colours or stored fractions into points in
 * each strip's pixels. Strip width and height are the scale of every conversion, so points are
 * meaningful only for the current size.
 */
#include "GradientEditor.h"

#include "HoverPoints.h"
#include "ShadeWidget.h"
#include "zorvGuiWidgetsLog.h"

#include <QMetaMethod>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const char* const kFileProblem = "something went wrong";

} // namespace

GradientEditor::GradientEditor(QWidget* parent) : QWidget(parent)
{
    auto* vbox = new QVBoxLayout(this);
    vbox->setSpacing(1);
    vbox->setContentsMargins(1, 1, 1, 1);

    m_red_shade = new ShadeWidget(ShadeWidget::ShadeRed, this);
    m_green_shade = new ShadeWidget(ShadeWidget::ShadeGreen, this);
    m_blue_shade = new ShadeWidget(ShadeWidget::ShadeBlue, this);
    m_alpha_shade = new ShadeWidget(ShadeWidget::ShadeAlpha, this);

    for (ShadeWidget* shade : curves()) {
        vbox->addWidget(shade);
        connect(shade, &ShadeWidget::colorsChanged, this, &GradientEditor::pointsUpdated);
    }
}

// The order red, green, blue, alpha is shared by the channel array in setGradientStops and by the
// curves saved to and loaded from a file. Changing it here alone would swap colours.
std::array<ShadeWidget*, TransferFunctionFile::kCurveCount> GradientEditor::curves() const
{
    return {m_red_shade, m_green_shade, m_blue_shade, m_alpha_shade};
}

void GradientEditor::pointsUpdated()
{
    const double w = m_alpha_shade->width();

    QPolygonF points;
    for (ShadeWidget* shade : curves()) {
        points += shade->points();
    }
    // The points arrive curve by curve, while gradient stops have to run from left to right.
    std::sort(points.begin(), points.end(), x_less_than);

    QGradientStops stops;
    for (int i = 0; i < points.size(); ++i) {
        const int x = static_cast<int>(points.at(i).x());
        // A point is passed over when the next one lies exactly on its column: four curves that
        // all start at x 0 give one stop there, not four.
        if (i + 1 < points.size() && x == points.at(i + 1).x()) {
            continue;
        }
        // A point of one curve still yields a full colour, as the other three curves are read at
        // the same column.
        const QColor color(qRed(m_red_shade->colorAt(x)), qGreen(m_green_shade->colorAt(x)),
                           qBlue(m_blue_shade->colorAt(x)), qAlpha(m_alpha_shade->colorAt(x)));
        // A point beyond the strip cannot be a stop: keep the table in use.
        if (x / w > 1) {
            return;
        }
        stops << QGradientStop(x / w, color);
    }

    m_alpha_shade->setGradientStops(stops);
    emit gradientStopsChanged(stops);
    emitTransferFunction();
}

void GradientEditor::emitTransferFunction()
{
    // The receiver frees the table; with none there is nobody to free it.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&GradientEditor::transferFunctionChanged);
    if (isSignalConnected(signal)) {
        emit transferFunctionChanged(prepareTransferFunctionData());
    }
}

unsigned char* GradientEditor::prepareTransferFunctionData()
{
    auto table = std::make_unique<unsigned char[]>(kTableBytes);
    for (int j = 0; j < kTableEntries; ++j) {
        const QColor c = getColorAt(j);
        unsigned char* entry = table.get() + 4 * j;
        entry[0] = static_cast<unsigned char>(c.red());
        entry[1] = static_cast<unsigned char>(c.green());
        entry[2] = static_cast<unsigned char>(c.blue());
        entry[3] = static_cast<unsigned char>(c.alpha());
    }
    // Allocated with new[], so the receiver has to free it with delete[].
    return table.release();
}

// On a strip 400 wide, entry 2048 reads column 200 and entry 4095 reads column 399, so the last
// entry stays inside the strip.
QColor GradientEditor::getColorAt(int entry)
{
    // Entry j reads the column at j / 4096 of the strip, computed exactly.
    const int column = static_cast<int>(m_red_shade->width() * std::ldexp(static_cast<double>(entry), -12));
    return QColor(qRed(m_red_shade->colorAt(column)), qGreen(m_green_shade->colorAt(column)),
                  qBlue(m_blue_shade->colorAt(column)), qAlpha(m_alpha_shade->colorAt(column)));
}

void GradientEditor::setGradientStops(const QGradientStops& stops)
{
    const auto shades = curves();
    TransferFunctionFile::Curves points;
    for (const QGradientStop& stop : stops) {
        const QRgb color = stop.second.rgba();
        const int channel[] = {qRed(color), qGreen(color), qBlue(color), qAlpha(color)};
        for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
            const double w = shades[c]->width();
            const double h = shades[c]->height();
            // Widget y runs downwards, so 255 lies at the top and 0 at the bottom: on a strip 100
            // high, a channel of 51 lands at y 80.
            points[c] << QPointF(stop.first * w, h - channel[c] * h / 255);
        }
    }
    for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
        set_shade_points(points[c], shades[c]);
    }
}

void GradientEditor::saveToFile(QString filename)
{
    TransferFunctionFile::Curves fractions;
    const auto shades = curves();
    for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
        const double w = shades[c]->width();
        const double h = shades[c]->height();
        for (const QPointF& p : shades[c]->points()) {
            // Stored as fractions, so a file fits an editor of any size: (100, 20) on a 400 by 80
            // strip becomes (0.25, 0.25).
            fractions[c] << QPointF(p.x() / w, p.y() / h);
        }
    }
    if (!TransferFunctionFile::save(filename, fractions)) {
        // The log is the only report of a failed save; the caller gets no result.
        qCWarning(zorvGuiWidgetsLog, "%s", kFileProblem);
    }
}

void GradientEditor::loadFromFile(QString filename)
{
    // A file that is not taken whole leaves the curves and the table in use.
    std::string why;
    const std::optional<TransferFunctionFile::Curves> fractions = TransferFunctionFile::load(filename, &why);
    if (!fractions) {
        qCWarning(zorvGuiWidgetsLog, "%s", kFileProblem);
        qCWarning(zorvGuiWidgetsLog, "The transfer function %s is not loaded: %s", qUtf8Printable(filename),
                  why.c_str());
        return;
    }
    const auto shades = curves();
    TransferFunctionFile::Curves points;
    for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
        const float w = static_cast<float>(shades[c]->width());
        const float h = static_cast<float>(shades[c]->height());
        for (const QPointF& f : (*fractions)[c]) {
            points[c] << QPointF(w * static_cast<float>(f.x()), h * static_cast<float>(f.y()));
        }
    }
    // Reached only after the whole file was accepted and all four curves were scaled to the
    // present strip sizes.
    for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
        shades[c]->setPoints(points[c]);
    }
}
