#ifndef ZORV_TRANSFERFUNCTIONFILE_H
#define ZORV_TRANSFERFUNCTIONFILE_H

#include <QByteArray>
#include <QPolygonF>
#include <QString>

#include <array>
#include <optional>

// The text form of the editor's four curves (red, green, blue, alpha). Each
// block is a count line and that many lines "x y", the point's position as a
// fraction of its strip: x across (0 left, 1 right), y down (0 top, 1 bottom).
class TransferFunctionFile {
public:
    static constexpr int kCurveCount = 4;
    using Curves = std::array<QPolygonF, kCurveCount>;

    // Values are read in single precision, as written; missing or non-numeric
    // text reads as 0. Empty when a value is not finite: such a file would put
    // points nowhere on the strip.
    static std::optional<Curves> parse(const QByteArray& text);
    static QByteArray format(const Curves& curves);

    // Empty when the file cannot be read or does not parse.
    static std::optional<Curves> load(const QString& fileName);
    // False when the file cannot be opened or written completely.
    static bool save(const QString& fileName, const Curves& curves);
};

#endif
