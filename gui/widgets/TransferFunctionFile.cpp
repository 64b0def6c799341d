/*
 * Reads and writes the four curves of a transfer function as plain text: for each curve a point
 * count, then that many x y pairs. Loading checks the kind and size of the file, reads it whole
 * and hands the bytes to a parser that pulls white-space-separated tokens in order. Parsing is all
 * or nothing: the first token that does not fit ends it with an empty result and a reason that
 * names the curve and quotes the token. Saving formats the curves in memory before writing them
 * out.
 */
#include "TransferFunctionFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// This order is both the order of the curves in the file and their index in Curves, since run()
// uses one counter for the two.
const char* const kCurveNames[TransferFunctionFile::kCurveCount] = {"red", "green", "blue", "alpha"};

bool isSpace(char c)
{
    // load() opens the file without line-end translation, so '\r' has to count as white space for
    // files with CRLF line ends.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text's numbers one by one, each a run of bytes between white space.
class Tokens {
public:
    explicit Tokens(const QByteArray& text) : m_next(text.constData()), m_end(text.constData() + text.size())
    {
        // An editor that marks its files as UTF-8 puts a byte order mark first.
        if (text.startsWith("\xEF\xBB\xBF")) {
            m_next += 3;
        }
    }

    // Empty at the end of the text.
    std::string_view next()
    {
        while (m_next != m_end && isSpace(*m_next)) {
            ++m_next;
        }
        const char* start = m_next;
        while (m_next != m_end && !isSpace(*m_next)) {
            ++m_next;
        }
        // The view points into the caller's byte array, so that array must outlive the tokens and
        // stay unchanged.
        return std::string_view(start, static_cast<std::size_t>(m_next - start));
    }

    std::size_t bytesLeft() const { return static_cast<std::size_t>(m_end - m_next); }

private:
    const char* m_next;
    const char* m_end;
};

// A token as the message quotes it: bytes that are not printable are shown
// as escapes, and a long token is cut.
std::string quoted(std::string_view token)
{
    static const char* const kHex = "0123456789abcdef";
    std::string text = "\"";
    for (std::size_t i = 0; i < token.size() && i < 20; ++i) {
        // Without the unsigned cast a byte of 0x80 or more could be negative, and the shift below
        // would index kHex out of bounds. Byte 0xEF comes out as \xef.
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    if (token.size() > 20) {
        text += "...";
    }
    return text + "\"";
}

// One leading '+' is taken as the text stream always took it.
std::string_view withoutPlus(std::string_view token)
{
    // std::from_chars does not accept a leading '+', so "+5" becomes "5". "+-5", "++5" and a lone
    // "+" stay as they are and fail to parse later.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
        token.remove_prefix(1);
    }
    return token;
}

bool parsedWhole(std::string_view text, std::from_chars_result result)
{
    // std::from_chars reports success even if it stops early, as after the 12 in "12abc";
    // comparing the end pointer catches that.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Makes a single pass over the text: run() uses up the tokens, so each text needs a new parser.
// The reason in why means something only after run() has returned nothing.
class Parser {
public:
    explicit Parser(const QByteArray& text) : m_tokens(text) {}

    std::optional<TransferFunctionFile::Curves> run()
    {
        TransferFunctionFile::Curves curves;
        for (int c = 0; c < TransferFunctionFile::kCurveCount; ++c) {
            m_curve = kCurveNames[c];
            const std::optional<int> count = readCount(c == 0);
            if (!count) {
                return std::nullopt;
            }
            // readCount() has already bounded the count, so a bogus number in the file cannot
            // cause a huge allocation.
            curves[c].reserve(*count);
            for (int i = 0; i < *count; ++i) {
                const std::optional<float> x = readValue(i, *count);
                // y is read only if x was good, so the reason for a bad x is not overwritten, and
                // the single test below covers both.
                const std::optional<float> y = x ? readValue(i, *count) : std::nullopt;
                if (!y) {
                    return std::nullopt;
                }
                curves[c] << QPointF(*x, *y);
            }
        }
        const std::string_view rest = m_tokens.next();
        if (!rest.empty()) {
            return refuse("the file goes on after the alpha curve with " + quoted(rest));
        }
        return curves;
    }

    std::string why;

private:
    // Yields a count from 0 to kMaxPoints; 0 is valid and gives an empty curve.
    std::optional<int> readCount(bool first)
    {
        const std::string_view token = m_tokens.next();
        if (token.empty()) {
            return refuse(first ? std::string("the file is empty") : "the file ends before the " + curve() + " curve");
        }
        const std::string_view digits = withoutPlus(token);
        std::uint64_t count = 0;
        const std::from_chars_result result = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        // On overflow count keeps its old value 0, so the error code has to be looked at.
        // "99999999999999999999" is then reported as too many points, not as a malformed number.
        const bool overflows =
            result.ec == std::errc::result_out_of_range && result.ptr == digits.data() + digits.size();
        if (!overflows && !parsedWhole(digits, result)) {
            // An unsigned parse rejects any minus sign, so this only picks the wording: "-3" is
            // called negative, while "-x" and "3.5" are not whole numbers.
            const std::string_view magnitude = token.substr(1);
            const bool negative =
                token[0] == '-' && !magnitude.empty() &&
                std::all_of(magnitude.begin(), magnitude.end(), [](char c) { return c >= '0' && c <= '9'; });
            return refuse(countText(token) + (negative ? " is negative" : " is not a whole number"));
        }
        if (overflows || count > static_cast<std::uint64_t>(TransferFunctionFile::kMaxPoints)) {
            return refuse(countText(token) + " is more than " + std::to_string(TransferFunctionFile::kMaxPoints) +
                          " points");
        }
        // Each number takes a byte at least, and white space before it.
        if (count > m_tokens.bytesLeft() / 4) {
            // A point needs at least four bytes, as in " 1 2". With 11 bytes left, 11 / 4 = 2, so
            // a count of 3 is refused before any point is read.
            return refuse(countText(token) + " is more points than the rest of the file can hold");
        }
        return static_cast<int>(count);
    }

    // The value is read as the text stream always read it: to double, then
    // rounded to single precision.
    std::optional<float> readValue(int point, int count)
    {
        const std::string_view token = m_tokens.next();
        const std::string where =
            "point " + std::to_string(point + 1) + " of " + std::to_string(count) + " of the " + curve() + " curve";
        if (token.empty()) {
            return refuse("the file ends inside " + where);
        }
        const std::string_view number = withoutPlus(token);
        double value = 0;
        const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
        const bool whole = result.ptr == number.data() + number.size();
        // "1e999" is a complete number that a double cannot hold and ends here; "1e999x" is not
        // complete and falls through to the next test.
        if (whole && result.ec == std::errc::result_out_of_range) {
            return refuse(where + " holds " + quoted(token) + ", a number out of range");
        }
        if (!parsedWhole(number, result)) {
            return refuse(where + " holds " + quoted(token) + ", not a number");
        }
        // std::from_chars also accepts words such as "inf" and "nan", which are refused here.
        if (!std::isfinite(value)) {
            return refuse(where + " holds " + quoted(token) + ", not a finite number");
        }
        const float single = static_cast<float>(value);
        // 1e39 fits a double but lies beyond the float limit of about 3.4e38.
        if (!std::isfinite(single)) {
            return refuse(where + " holds " + quoted(token) + ", a number out of range");
        }
        return single;
    }

    std::string curve() const { return m_curve; }

    std::string countText(std::string_view token) const { return "the " + curve() + " curve's count " + quoted(token); }

    // Returning std::nullopt_t lets the same call end functions with different optional types.
    std::nullopt_t refuse(const std::string& reason)
    {
        why = reason;
        return std::nullopt;
    }

    Tokens m_tokens;
    const char* m_curve = kCurveNames[0];
};

} // namespace

std::optional<TransferFunctionFile::Curves> TransferFunctionFile::parse(const QByteArray& text, std::string* why)
{
    Parser parser(text);
    std::optional<Curves> curves = parser.run();
    // The reason is written only on failure, and callers that do not need it may pass null.
    if (!curves && why) {
        *why = parser.why;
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
            // The stream's default precision is six significant digits, so 123.4567 is written as
            // 123.457.
            out << p.x() << ' ' << p.y() << '\n';
        }
    }
    // The stream buffers its output; without the flush the returned text could lack its end.
    out.flush();
    return text;
}

std::optional<TransferFunctionFile::Curves> TransferFunctionFile::load(const QString& fileName, std::string* why)
{
    const auto refuse = [why](const std::string& reason) -> std::optional<Curves> {
        if (why) {
            *why = reason;
        }
        return std::nullopt;
    };
    // Opening a FIFO or a device would block, or read without end.
    const QFileInfo info(fileName);
    // A missing file passes this test, so that open() below supplies the error text.
    if (info.exists() && !info.isFile()) {
        return refuse("it is not a regular file");
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return refuse("it cannot be opened: " + file.errorString().toStdString());
    }
    if (file.size() > kMaxBytes) {
        return refuse("it is larger than " + std::to_string(kMaxBytes) + " bytes");
    }
    // Asking for one byte beyond the limit tells a file of exactly kMaxBytes from a larger one,
    // even if it grew after the size check.
    const QByteArray text = file.read(kMaxBytes + 1);
    // A failed read can return an empty array, which the parser would report as an empty file.
    if (file.error() != QFileDevice::NoError) {
        return refuse("it cannot be read: " + file.errorString().toStdString());
    }
    if (text.size() > kMaxBytes) {
        return refuse("it is larger than " + std::to_string(kMaxBytes) + " bytes");
    }
    return parse(text, why);
}

bool TransferFunctionFile::save(const QString& fileName, const Curves& curves)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray text = format(curves);
    // write() may only buffer the bytes, so the flush is part of the result: an error may not show
    // until then.
    return file.write(text) == text.size() && file.flush();
}
