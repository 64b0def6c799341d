#ifndef ZORV_HOVERPOINTS_H
#define ZORV_HOVERPOINTS_H

#include <QBrush>
#include <QHash>
#include <QObject>
#include <QPen>
#include <QPolygonF>
#include <QSizeF>
#include <QVector>

class QMouseEvent;
class QTouchEvent;
class QWidget;

// Makes an ordinary widget an editor of a list of control points: installed
// as the widget's event filter, it paints the points over the widget's own
// content and lets the user add, remove and drag them with mouse or touch.
// Points are kept in widget pixels, origin top-left, y downwards.
class HoverPoints : public QObject {
    Q_OBJECT

public:
    enum PointShape { ShapeCircle, ShapeRectangle };
    enum PinFlag { PinLeft = 0x01, PinRight = 0x02, PinTop = 0x04, PinBottom = 0x08 };
    enum SortOrder { SortNone, SortByX, SortByY };
    enum LinkStyle { LinkNone, LinkLines, LinkCurve };

    HoverPoints(QWidget* widget, PointShape shape);

    bool eventFilter(QObject* object, QEvent* event) override;

    void paintPoints();

    QPolygonF points() const { return m_points; }
    void setPoints(const QPolygonF& points);

    void movePoint(int index, const QPointF& point, bool fire = true);
    void firePointChange();

    void setSortOrder(SortOrder order) { m_sortOrder = order; }
    void setLinkStyle(LinkStyle style) { m_linkStyle = style; }
    void setLock(int index, unsigned int lock);

public slots:
    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }

signals:
    void pointsChanged(const QPolygonF& points);

private:
    QRectF boundingRect() const;
    QRectF pointRect(const QPointF& center) const;
    bool isValidIndex(int index) const { return index >= 0 && index < m_points.size(); }
    int hitPoint(const QPointF& position) const;
    int insertionIndex(const QPointF& position) const;
    void removePoint(int index);
    void rescale(const QSizeF& from, const QSizeF& to);

    bool mousePress(QMouseEvent* event);
    bool mouseRelease();
    bool mouseMove(QMouseEvent* event);
    void resized();
    bool paint(QEvent* event);
    bool touchChanged(QTouchEvent* event);
    void touchPressed(int id, const QPointF& position);

    QWidget* m_widget;
    QPolygonF m_points;
    QVector<unsigned int> m_locks;
    // The widget size the points were last fitted to; a resize rescales from
    // it, so points set before the first layout follow the real size.
    QSizeF m_pointsSize;
    PointShape m_shape;
    SortOrder m_sortOrder = SortNone;
    LinkStyle m_linkStyle = LinkCurve;
    QSizeF m_pointSize{11, 11};
    int m_currentIndex = -1;
    bool m_enabled = true;
    QHash<int, int> m_touchMap;
    QPen m_pointPen;
    QBrush m_pointBrush;
    QPen m_linkPen;
};

QPointF bound_point(const QPointF& point, const QRectF& bounds, int lock);
bool x_less_than(const QPointF& p1, const QPointF& p2);
bool y_less_than(const QPointF& p1, const QPointF& p2);

#endif
