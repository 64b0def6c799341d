/*
 * Copies a text byte by byte, putting '?' in place of its control characters. Bytes that form a
 * UTF-8 sequence are taken together, and all others are judged singly.
 */
#include "zorvTerminalText.h"

namespace {

bool isContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// The length of the UTF-8 sequence that starts at i, 0 where none does.
std::size_t sequenceAt(const std::string& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only encode ASCII in overlong form, and leads above 0xF4 lie past
    // U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if (!isContinuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    return length;
}

} // namespace

std::string zorvTerminalText::withoutControls(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t sequence = c >= 0x80 ? sequenceAt(text, i) : 0;
        if (sequence > 0) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F: C2 9B becomes one '?', while C2 A9
            // is kept.
            const bool c1 = c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            shown += c1 ? std::string("?") : text.substr(i, sequence);
            i += sequence;
            continue;
        }
        // A lone 0xE9, a letter in Latin-1, stays; a lone 0x9B does not.
        shown += c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ? '?' : char(c);
        ++i;
    }
    return shown;
}
