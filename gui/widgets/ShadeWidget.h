#ifndef ZORV_SHADEWIDGET_H
#define ZORV_SHADEWIDGET_H

#include <QGradientStops>
#include <QImage>
#include <QLinearGradient>
#include <QPolygonF>
#include <QWidget>

class HoverPoints;

// One curve of the transfer-function editor: a strip showing a vertical shade
// of one channel with a polyline of control points over it. The height of the
// line at a column picks the shade's value there.
class ShadeWidget : public QWidget {
    Q_OBJECT

public:
    enum ShadeType { ShadeRed, ShadeGreen, ShadeBlue, ShadeAlpha };

    ShadeWidget(ShadeType type, QWidget* parent);

    QPolygonF points() const;
    void setPoints(const QPolygonF& points);
    HoverPoints* hoverPoints() const { return m_hoverPoints; }

    // The shade pixel (0xAARRGGBB) under the curve at column x; 0 where the
    // curve does not cover x.
    uint colorAt(int x);

    void setGradientStops(const QGradientStops& stops);

    QSize sizeHint() const override { return QSize(150, 40); }

signals:
    void colorsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void generateShade();

    ShadeType m_shadeType;
    HoverPoints* m_hoverPoints;
    QImage m_shade;
    QLinearGradient m_alphaGradient;
};

// Sets a curve's points and pins its first point to the left edge and its
// last to the right edge.
void set_shade_points(const QPolygonF& points, ShadeWidget* shade);

#endif
