/*
 * Converts the four curves to text and back; load and save add the file access around parse and
 * format. Blocks carry no name, so their order alone decides which curve they belong to.
 */
#include "TransferFunctionFile.h"

#include <QFile>
#include <QTextStream>

#include <cmath>

std::optional<TransferFunctionFile::Curves> TransferFunctionFile::parse(const QByteArray& text)
{
    QTextStream in(text);
    Curves curves;
    for (QPolygonF& curve : curves) {
        qint64 count = 0;
        int declared = 0;
        in >> declared;
        // A count of zero or less, or one that is not a number, leaves the curve empty.
        if (declared > 0) {
            // A point takes more than one character, so a count larger than
            // the text left is corrupt; bounding it keeps the zero-filled
            // tail of a short file without reading billions of points.
            const qint64 remaining = std::max<qint64>(0, text.size() - in.pos());
            // With a count of 1000 and 20 characters left, at most 20 points are read.
            count = std::min<qint64>(declared, remaining);
        }
        for (qint64 i = 0; i < count; ++i) {
            float fx = 0;
            float fy = 0;
            in >> fx >> fy;
            // One bad value rejects the whole file, not just its curve.
            if (!std::isfinite(fx) || !std::isfinite(fy)) {
                return std::nullopt;
            }
            curve << QPointF(fx, fy);
        }
    }
    return curves;
}

QByteArray TransferFunctionFile::format(const Curves& curves)
{
    QByteArray text;
    QTextStream out(&text, QIODevice::WriteOnly);
    for (const QPolygonF& curve : curves) {
        out << curve.size() << '\n';
        for (const QPointF& p : curve) {
            out << p.x() << ' ' << p.y() << '\n';
        }
    }
    // The stream buffers its output, so text could be incomplete without this flush.
    out.flush();
    return text;
}

std::optional<TransferFunctionFile::Curves> TransferFunctionFile::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return parse(text);
}

bool TransferFunctionFile::save(const QString& fileName, const Curves& curves)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray text = format(curves);
    // A short write and a failing flush both count as failure, since buffered data may only meet a
    // full disk when it is flushed.
    return file.write(text) == text.size() && file.flush();
}
