/*
 * Lets the user add, drag and remove points drawn on top of another widget. It works as an event
 * filter on that widget: mouse and touch events change the point list, a resize scales it, and a
 * paint event draws the points after the widget's own content. Changes pass through
 * firePointChange, which sorts the list if asked and emits pointsChanged, which also repaints the
 * widget. m_points and m_locks run in parallel by index; m_currentIndex is the point the mouse
 * drags, or -1, and m_touchMap links finger ids to points.
 */
#include "HoverPoints.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Larger than any finger's reach of a point: a touch further than this from
// every free point picks none.
constexpr double kTouchReachFactor = 12.0;
// Sorting only reorders the points, so this merely has to recognise the same coordinates again.
constexpr double kSamePointTolerance = 1e-12;

// Guards the divisions in rescale: a width or height of zero cannot serve as the old size.
bool isPositive(const QSizeF& size)
{
    return size.width() > 0 && size.height() > 0;
}

} // namespace

// Clamps the point to the bounds, then lets the lock bits override: a point pinned left goes to
// the left edge even from inside, so it can only move up and down. In bounds 100 wide, x 120
// becomes 100. Left wins over right and top over bottom when both apply.
QPointF bound_point(const QPointF& point, const QRectF& bounds, int lock)
{
    QPointF p = point;
    const qreal left = bounds.left();
    const qreal right = bounds.left() + bounds.width();
    const qreal top = bounds.top();
    const qreal bottom = bounds.top() + bounds.height();

    if (p.x() < left || (lock & HoverPoints::PinLeft)) {
        p.setX(left);
    } else if (p.x() > right || (lock & HoverPoints::PinRight)) {
        p.setX(right);
    }
    if (p.y() < top || (lock & HoverPoints::PinTop)) {
        p.setY(top);
    } else if (p.y() > bottom || (lock & HoverPoints::PinBottom)) {
        p.setY(bottom);
    }
    return p;
}

// A strict comparison, as std::sort requires. Points with equal x may end up in either order.
bool x_less_than(const QPointF& p1, const QPointF& p2)
{
    return p1.x() < p2.x();
}

bool y_less_than(const QPointF& p1, const QPointF& p2)
{
    return p1.y() < p2.y();
}

HoverPoints::HoverPoints(QWidget* widget, PointShape shape)
    : QObject(widget)
    , m_widget(widget)
    , m_pointsSize(widget->size())
    , m_shape(shape)
    , m_pointPen(QBrush(QColor(255, 255, 255, 191)), 1)
    , m_pointBrush(QColor(191, 191, 191, 127))
    , m_linkPen(QBrush(QColor(255, 255, 255, 127)), 2)
{
    // The filter sees the widget's events before the widget does. The widget is also the QObject
    // parent, so this object is deleted with it.
    widget->installEventFilter(this);
    // Qt sends touch events only to widgets that ask for them.
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    connect(this, &HoverPoints::pointsChanged, widget, QOverload<>::of(&QWidget::update));
}

QRectF HoverPoints::boundingRect() const
{
    return QRectF(0, 0, m_widget->width(), m_widget->height());
}

QRectF HoverPoints::pointRect(const QPointF& center) const
{
    return QRectF(center.x() - m_pointSize.width() / 2, center.y() - m_pointSize.height() / 2, m_pointSize.width(),
                  m_pointSize.height());
}

void HoverPoints::setPoints(const QPolygonF& points)
{
    // With another number of points, the indices held by fingers may no longer exist.
    if (points.size() != m_points.size()) {
        m_touchMap.clear();
    }
    const QRectF bounds = boundingRect();
    m_points.clear();
    for (const QPointF& p : points) {
        m_points << bound_point(p, bounds, 0);
    }
    // Every lock is cleared here, so setLock has to be called after setPoints, not before.
    m_locks.fill(0, m_points.size());
    // Remembers the size these coordinates belong to, from which the next resize scales them.
    m_pointsSize = bounds.size();
    firePointChange();
}

void HoverPoints::setLock(int index, unsigned int lock)
{
    if (index >= 0 && index < m_locks.size()) {
        m_locks[index] = lock;
    }
}

void HoverPoints::movePoint(int index, const QPointF& point, bool fire)
{
    if (!isValidIndex(index)) {
        return;
    }
    // The stored lock is applied on every move, so a pinned point keeps to its edge during drags
    // and resizes alike.
    m_points[index] = bound_point(point, boundingRect(), static_cast<int>(m_locks.at(index)));
    if (fire) {
        firePointChange();
    }
}

void HoverPoints::firePointChange()
{
    if (m_sortOrder != SortNone) {
        const bool tracking = isValidIndex(m_currentIndex);
        // Copied before the sort, since afterwards the index may name another point.
        const QPointF dragged = tracking ? m_points.at(m_currentIndex) : QPointF();
        std::sort(m_points.begin(), m_points.end(), m_sortOrder == SortByX ? x_less_than : y_less_than);
        if (tracking) {
            for (int i = 0; i < m_points.size(); ++i) {
                const QPointF& p = m_points.at(i);
                // Finds the dragged point at its new place, so the drag stays with it when it
                // passes a neighbour.
                if (std::fabs(p.x() - dragged.x()) < kSamePointTolerance &&
                    std::fabs(p.y() - dragged.y()) < kSamePointTolerance) {
                    m_currentIndex = i;
                    break;
                }
            }
        }
    }
    emit pointsChanged(m_points);
}

void HoverPoints::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        m_widget->update();
    }
}

void HoverPoints::paintPoints()
{
    QPainter painter(m_widget);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_linkPen.style() != Qt::NoPen && m_linkStyle != LinkNone && !m_points.isEmpty()) {
        painter.setPen(m_linkPen);
        if (m_linkStyle == LinkCurve) {
            QPainterPath path;
            path.moveTo(m_points.at(0));
            for (int i = 1; i < m_points.size(); ++i) {
                const QPointF p1 = m_points.at(i - 1);
                const QPointF p2 = m_points.at(i);
                const qreal midX = p1.x() + (p2.x() - p1.x()) / 2;
                // Both control points sit at the middle x, each at the height of its own end, so
                // the curve leaves and reaches every point horizontally. From (0, 10) to (100, 50)
                // they are (50, 10) and (50, 50).
                path.cubicTo(midX, p1.y(), midX, p2.y(), p2.x(), p2.y());
            }
            painter.drawPath(path);
        } else {
            painter.drawPolyline(m_points);
        }
    }

    painter.setPen(m_pointPen);
    painter.setBrush(m_pointBrush);
    for (const QPointF& p : qAsConst(m_points)) {
        const QRectF shape = pointRect(p);
        if (m_shape == ShapeCircle) {
            painter.drawEllipse(shape);
        } else {
            painter.drawRect(shape);
        }
    }
}

// Returns the first point in list order whose shape covers the position, or -1, so of two
// overlapping points the earlier one is picked.
int HoverPoints::hitPoint(const QPointF& position) const
{
    for (int i = 0; i < m_points.size(); ++i) {
        const QRectF shape = pointRect(m_points.at(i));
        if (m_shape == ShapeRectangle) {
            if (shape.contains(position)) {
                return i;
            }
            continue;
        }
        const qreal dx = (position.x() - shape.center().x()) / (shape.width() / 2);
        const qreal dy = (position.y() - shape.center().y()) / (shape.height() / 2);
        // Offsets are measured in half widths and half heights, which makes the ellipse a unit
        // circle. For a 10 by 10 point, 3 across and 4 down gives 0.36 + 0.64 = 1, still a hit.
        if (dx * dx + dy * dy <= 1.0) {
            return i;
        }
    }
    return -1;
}

// Gives the index of the first point beyond the position: with x at 10, 50 and 90, a click at 60
// gives 2. A click beyond them all gives 0, and the sort in firePointChange then moves the new
// point to the end.
int HoverPoints::insertionIndex(const QPointF& position) const
{
    if (m_sortOrder == SortNone) {
        return 0;
    }
    for (int i = 0; i < m_points.size(); ++i) {
        const bool after =
            m_sortOrder == SortByX ? m_points.at(i).x() > position.x() : m_points.at(i).y() > position.y();
        if (after) {
            return i;
        }
    }
    return 0;
}

// Keeps the dragged index on its point, or drops the drag when that point
// itself goes: a right click during a left drag must not leave the drag on
// an index past the end of the list.
void HoverPoints::removePoint(int index)
{
    // Points and locks are removed together to keep their indices aligned.
    m_points.remove(index);
    m_locks.remove(index);
    if (m_currentIndex == index) {
        m_currentIndex = -1;
    } else if (m_currentIndex > index) {
        --m_currentIndex;
    }
}

// Scales each point by the ratio of the sizes: x 50 of 200 becomes 100 of 400. `from` must be
// positive in both directions. The moves do not fire, because a sort halfway through would shift
// the indices of the loop, and receivers get one change instead of many.
void HoverPoints::rescale(const QSizeF& from, const QSizeF& to)
{
    for (int i = 0; i < m_points.size(); ++i) {
        const QPointF& p = m_points.at(i);
        movePoint(i, QPointF(p.x() * to.width() / from.width(), p.y() * to.height() / from.height()), false);
    }
    m_pointsSize = to;
    firePointChange();
}

// Returning true keeps the event from the widget, false lets it through. While disabled, nothing
// is handled, so the points are neither drawn nor moved.
bool HoverPoints::eventFilter(QObject* object, QEvent* event)
{
    if (object != m_widget || !m_enabled) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease();
    case QEvent::MouseMove:
        return mouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::Resize:
        resized();
        // The widget still has to see its own resize.
        return false;
    case QEvent::Paint:
        return paint(event);
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    // The last fingers are lifted with the end event: their points must be
    // let go there, or the mouse stays locked out for good.
    case QEvent::TouchEnd:
        return touchChanged(static_cast<QTouchEvent*>(event));
    case QEvent::TouchCancel:
        m_touchMap.clear();
        return false;
    default:
        return false;
    }
}

bool HoverPoints::mousePress(QMouseEvent* event)
{
    // While a finger holds a point, mouse events are swallowed, so both cannot move points at
    // once.
    if (!m_touchMap.isEmpty()) {
        return true;
    }
    const QPointF position = event->pos();
    const int hit = hitPoint(position);

    if (event->button() == Qt::LeftButton) {
        if (hit == -1) {
            const int index = insertionIndex(position);
            m_points.insert(index, bound_point(position, boundingRect(), 0));
            m_locks.insert(index, 0);
            // Set before firing, so the sort carries the index along and the new point can be
            // dragged at once.
            m_currentIndex = index;
            firePointChange();
        } else {
            m_currentIndex = hit;
        }
        return true;
    }
    if (event->button() == Qt::RightButton && hit != -1) {
        // A locked point stays, yet the click is still consumed and the change still announced.
        if (m_locks.at(hit) == 0) {
            removePoint(hit);
        }
        firePointChange();
        return true;
    }
    return false;
}

bool HoverPoints::mouseRelease()
{
    if (!m_touchMap.isEmpty()) {
        return true;
    }
    m_currentIndex = -1;
    return false;
}

bool HoverPoints::mouseMove(QMouseEvent* event)
{
    if (!m_touchMap.isEmpty()) {
        return true;
    }
    if (m_currentIndex >= 0) {
        movePoint(m_currentIndex, event->pos());
    }
    return false;
}

void HoverPoints::resized()
{
    const QSizeF to = m_widget->size();
    // A collapsed widget cannot hold the points; they follow the next real size.
    if (!isPositive(to)) {
        return;
    }
    // There was no usable earlier size to scale from, so the points keep their coordinates and
    // this size becomes the reference.
    if (!isPositive(m_pointsSize)) {
        m_pointsSize = to;
        return;
    }
    if (m_pointsSize != to) {
        rescale(m_pointsSize, to);
    }
}

bool HoverPoints::paint(QEvent* event)
{
    // Let the widget paint its own content first, then draw on top of it.
    m_widget->removeEventFilter(this);
    // With the filter still installed, this event would come straight back here and recurse
    // without end.
    QApplication::sendEvent(m_widget, event);
    m_widget->installEventFilter(this);
    paintPoints();
    // The widget has already painted; letting the event through would paint it again over the
    // points.
    return true;
}

bool HoverPoints::touchChanged(QTouchEvent* event)
{
    for (const QTouchEvent::TouchPoint& touchPoint : event->touchPoints()) {
        const int id = touchPoint.id();
        switch (touchPoint.state()) {
        case Qt::TouchPointPressed:
            touchPressed(id, touchPoint.pos());
            break;
        case Qt::TouchPointReleased:
            if (m_touchMap.contains(id)) {
                // The point takes the finger's last position before it is let go.
                movePoint(m_touchMap.value(id), touchPoint.pos());
                m_touchMap.remove(id);
            }
            break;
        case Qt::TouchPointMoved: {
            const int index = m_touchMap.value(id, -1);
            // A finger that picked no point has no entry in the map, and its moves are ignored.
            if (index >= 0) {
                movePoint(index, touchPoint.pos());
            }
            break;
        }
        default:
            break;
        }
    }
    // No finger holds a point, so the event is left to the widget.
    if (m_touchMap.isEmpty()) {
        event->ignore();
        return false;
    }
    return true;
}

void HoverPoints::touchPressed(int id, const QPointF& position)
{
    const QList<int> active = m_touchMap.values();
    int chosen = -1;
    // With two points and one of them held, a second finger takes the other one however far away
    // it is.
    if (m_points.size() == 2 && active.size() == 1) {
        chosen = active.first() == 0 ? 1 : 0;
    } else {
        const qreal reach = kTouchReachFactor * std::max(m_pointSize.width(), m_pointSize.height());
        qreal best = 0;
        for (int i = 0; i < m_points.size(); ++i) {
            // A point follows one finger only.
            if (active.contains(i)) {
                continue;
            }
            const QPointF delta = m_points.at(i) - position;
            const qreal distance = std::hypot(delta.x(), delta.y());
            // The first candidate has to be within reach, later ones have to be nearer than the
            // best so far. For a point 10 pixels in size, the reach is 120.
            if ((chosen == -1 && distance < reach) || (chosen != -1 && distance < best)) {
                chosen = i;
                best = distance;
            }
        }
    }
    if (chosen != -1) {
        m_touchMap.insert(id, chosen);
        movePoint(chosen, position);
    }
}
