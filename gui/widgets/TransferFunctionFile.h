#ifndef ZORV_TRANSFERFUNCTIONFILE_H
#define ZORV_TRANSFERFUNCTIONFILE_H

#include <QByteArray>
#include <QPolygonF>
#include <QString>

#include <array>
#include <optional>
#include <string>

// The text form of the editor's four curves (red, green, blue, alpha). Each
// block is a count line and that many lines "x y", the point's position as a
// fraction of its strip: x across (0 left, 1 right), y down (0 top, 1 bottom).
//
// A file is taken whole or not at all: a curve the file does not spell out
// in full would reach the editor as empty curves or points at 0, and a
// transfer function of zeros shows nothing.
class TransferFunctionFile {
public:
    static constexpr int kCurveCount = 4;
    // One point per table entry is the most a curve can show; beyond that a
    // count is corrupt, and the editor's work grows with the square of it.
    static constexpr int kMaxPoints = 4096;
    // Far more than four curves of kMaxPoints points take: a larger file is
    // refused before it is read.
    static constexpr qint64 kMaxBytes = 1 << 20;
    using Curves = std::array<QPolygonF, kCurveCount>;

    // Numbers are separated by any white space. The counts are whole numbers
    // no larger than kMaxPoints or than the rest of the text can hold; the
    // values are read in single precision, as written, and must be finite.
    // Empty, with the reason in `why`, when the text is empty, ends early,
    // holds anything else where a number belongs, or goes on after the
    // fourth curve.
    static std::optional<Curves> parse(const QByteArray& text, std::string* why = nullptr);
    static QByteArray format(const Curves& curves);

    // Empty, with the reason in `why`, when the file is not a regular file,
    // cannot be read, is larger than kMaxBytes or does not parse.
    static std::optional<Curves> load(const QString& fileName, std::string* why = nullptr);
    // False when the file cannot be opened or written completely.
    static bool save(const QString& fileName, const Curves& curves);
};

#endif
