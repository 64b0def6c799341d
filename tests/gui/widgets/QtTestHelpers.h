#ifndef ZORV_TEST_QTTESTHELPERS_H
#define ZORV_TEST_QTTESTHELPERS_H

#include <QPointF>
#include <QPolygonF>

#include <initializer_list>
#include <ostream>

// QPolygonF takes no brace list in Qt 5.
inline QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// Readable failure messages for the Qt geometry types the tests compare.
inline void PrintTo(const QPointF& p, std::ostream* os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

inline void PrintTo(const QPolygonF& polygon, std::ostream* os)
{
    *os << "{";
    for (int i = 0; i < polygon.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(polygon.at(i), os);
    }
    *os << "}";
}

#endif
