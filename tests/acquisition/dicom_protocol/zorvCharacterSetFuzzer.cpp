// Fuzz driver of the decoding of a file's texts by its character sets: the
// input's first byte gives the value representation's kind, the bytes up to
// the first line end the Specific Character Set, the rest the value. Every
// decoded text must be UTF-8 whatever the bytes, and ASCII decode as itself.

#include "zorvCharacterSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Whether text is UTF-8 of code points the standard allows (no surrogates,
// none beyond U+10FFFF, no overlong forms).
bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80                    ? 1
                                   : lead >= 0xC2 && lead <= 0xDF ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t end = std::min(input.find('\n'), input.size());
    const zorvCharacterSet set(input.substr(0, end));
    const std::string value = end < input.size() ? input.substr(end + 1) : std::string();
    const auto kind = static_cast<zorvCharacterSet::Kind>(data[0] % 4);
    const zorvCharacterSet::Text text = set.decode(value, kind);
    if (!isUtf8(text.utf8))
        std::abort();
    // ASCII decodes as itself in every set, but for the two characters
    // where JIS X 0201's Romaji differs from it.
    const bool ascii = std::all_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\x1b' && c != '\\' && c != '~';
    });
    if (ascii && (text.utf8 != value || !text.valid))
        std::abort();
    return 0;
}
