/*
 * Paints a cached image of one channel's vertical shade and turns the line of control points over
 * it into pixel values. A HoverPoints object holds the points, and its change signal is passed on
 * as colorsChanged(). To look up a column, the line's height is interpolated there and the image
 * is sampled at that spot. Painting and sampling both call generateShade() first, which redraws
 * the image only when it is null or its size differs from the widget's.
 */
#include "ShadeWidget.h"

#include "HoverPoints.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The shade fades to black (or to full transparency) at this fraction of the
// strip's height; below it the channel is 0.
constexpr qreal kShadeEnd = 0.95;

QPixmap checkerboard()
{
    QPixmap tile(20, 20);
    QPainter painter(&tile);
    painter.fillRect(0, 0, 10, 10, Qt::lightGray);
    painter.fillRect(10, 10, 10, 10, Qt::lightGray);
    painter.fillRect(0, 10, 10, 10, Qt::darkGray);
    painter.fillRect(10, 0, 10, 10, Qt::darkGray);
    return tile;
}

QColor channelColor(ShadeWidget::ShadeType type)
{
    switch (type) {
    case ShadeWidget::ShadeRed:
        return Qt::red;
    case ShadeWidget::ShadeGreen:
        return Qt::green;
    default:
        // Only blue gets here: generateShade() does not ask for a colour for the alpha type.
        return Qt::blue;
    }
}

// Halves round upwards; the result is kept inside [0, size - 1].
int pixelIndex(double coordinate, int size)
{
    const double rounded = std::floor(coordinate + 0.5);
    // A point at y = 40 in a strip 40 high gives row 39. Clamping before the cast keeps a far-off
    // coordinate from overflowing the int. The size must be at least 1, which the null check in
    // colorAt() ensures.
    return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(size - 1)));
}

} // namespace

ShadeWidget::ShadeWidget(ShadeType type, QWidget* parent)
    : QWidget(parent), m_shadeType(type), m_alphaGradient(0, 0, 0, 0)
{
    if (m_shadeType == ShadeAlpha) {
        QPalette pal = palette();
        pal.setBrush(backgroundRole(), QBrush(checkerboard()));
        setPalette(pal);
        setAutoFillBackground(true);
    } else {
        // The shade image covers the whole widget, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    m_hoverPoints = new HoverPoints(this, HoverPoints::ShapeCircle);
    m_hoverPoints->setLinkStyle(HoverPoints::LinkLines);
    m_hoverPoints->setPoints(QPolygonF() << QPointF(0, 40) << QPointF(150, 20));
    m_hoverPoints->setLock(0, HoverPoints::PinLeft);
    m_hoverPoints->setLock(1, HoverPoints::PinRight);
    m_hoverPoints->setSortOrder(HoverPoints::SortByX);
    // This comes before the connection below, so it causes no colorsChanged() from this widget.
    m_hoverPoints->firePointChange();

    connect(m_hoverPoints, &HoverPoints::pointsChanged, this, &ShadeWidget::colorsChanged);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QPolygonF ShadeWidget::points() const
{
    return m_hoverPoints->points();
}

void ShadeWidget::setPoints(const QPolygonF& points)
{
    m_hoverPoints->setPoints(points);
}

uint ShadeWidget::colorAt(int x)
{
    generateShade();
    if (m_shade.isNull()) {
        return 0;
    }
    const QPolygonF pts = m_hoverPoints->points();
    for (int i = 1; i < pts.size(); ++i) {
        const QPointF p0 = pts.at(i - 1);
        const QPointF p1 = pts.at(i);
        // The points must ascend in x: a segment that runs right to left covers no column.
        if (p0.x() > x || x > p1.x()) {
            continue;
        }
        const double dx = p1.x() - p0.x();
        // Between (0, 40) and (150, 20), x = 75 gives t = 0.5 and y = 30. A vertical segment takes
        // its first point's height, which avoids a division by zero.
        const float t = dx == 0 ? 0.0f : static_cast<float>((x - p0.x()) / dx);
        const double xi = p0.x() + t * dx;
        const double yi = p0.y() + t * (p1.y() - p0.y());
        return m_shade.pixel(pixelIndex(xi, m_shade.width()), pixelIndex(yi, m_shade.height()));
    }
    return 0;
}

void ShadeWidget::setGradientStops(const QGradientStops& stops)
{
    if (m_shadeType != ShadeAlpha) {
        return;
    }
    m_alphaGradient = QLinearGradient(0, 0, width(), 0);
    for (const QGradientStop& stop : stops) {
        const QColor& c = stop.second;
        // The stop's own alpha is dropped; transparency comes from the vertical fade alone.
        m_alphaGradient.setColorAt(stop.first, QColor(c.red(), c.green(), c.blue()));
    }
    // The size is unchanged, so without this reset generateShade() would keep the old colours.
    m_shade = QImage();
    generateShade();
    update();
}

void ShadeWidget::paintEvent(QPaintEvent*)
{
    generateShade();
    QPainter painter(this);
    painter.drawImage(0, 0, m_shade);
    painter.setPen(QColor(146, 146, 146));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void ShadeWidget::generateShade()
{
    if (!m_shade.isNull() && m_shade.size() == size()) {
        return;
    }
    if (m_shadeType == ShadeAlpha) {
        m_shade = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_shade.fill(0);
        QPainter painter(&m_shade);
        painter.fillRect(rect(), m_alphaGradient);
        // This mode keeps the colours already drawn and multiplies them by the fade's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, QColor(0, 0, 0, 255));
        fade.setColorAt(kShadeEnd, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), fade);
    } else {
        m_shade = QImage(size(), QImage::Format_RGB32);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, channelColor(m_shadeType));
        shade.setColorAt(kShadeEnd, Qt::black);
        QPainter painter(&m_shade);
        painter.fillRect(rect(), shade);
    }
}

void set_shade_points(const QPolygonF& points, ShadeWidget* shade)
{
    HoverPoints* hover = shade->hoverPoints();
    // Both lock indices refer to the new list, so the points go in first.
    hover->setPoints(points);
    hover->setLock(0, HoverPoints::PinLeft);
    hover->setLock(points.size() - 1, HoverPoints::PinRight);
    shade->update();
}
