/*
 * Walks the elements of group 0002, from behind the DICM prefix or from the first byte where there
 * is none, and splices a new value into (0002,0010). The group length comes earlier in the walk,
 * so its place is remembered and corrected once the new UID's length is known. A cut-off element
 * or the end of the group before the UID gives an empty string.
 */
#include "zorvRelabelledMeta.h"

#include <cstddef>
#include <cstdint>

namespace {

const std::size_t META_START = 132;

std::uint32_t numberAt(const std::string& bytes, std::size_t at, unsigned width)
{
    std::uint32_t value = 0;
    for (unsigned b = width; b-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + b]);
    return value;
}

void putNumberAt(std::string& bytes, std::size_t at, std::uint32_t value, unsigned width)
{
    for (unsigned b = 0; b < width; ++b)
        bytes[at + b] = char(value >> (8 * b) & 0xFF);
}

} // namespace

// The meta information is explicit VR little endian, of short values but
// for its OB (File Meta Information Version).
std::string zorvRelabelledMeta::naming(const std::string& content, const std::string& syntaxUid)
{
    // A UID is padded to an even length with a zero byte.
    const std::string uid = syntaxUid.size() % 2 ? syntaxUid + '\0' : syntaxUid;
    std::size_t pos = content.size() >= META_START && content.compare(128, 4, "DICM") == 0 ? META_START : 0;
    std::size_t groupLength = std::string::npos;
    // pos never passes the end of content, as each length is checked against what remains before
    // pos moves on, so this subtraction cannot wrap.
    while (content.size() - pos >= 8 && numberAt(content, pos, 2) == 0x0002) {
        const std::uint32_t element = numberAt(content, pos + 2, 2);
        const bool longForm = content.compare(pos + 4, 2, "OB") == 0 || content.compare(pos + 4, 2, "UN") == 0;
        if (longForm && content.size() - pos < 12)
            return std::string();
        const std::size_t value = pos + (longForm ? 12 : 8);
        const std::size_t length = numberAt(content, longForm ? pos + 8 : pos + 6, longForm ? 4 : 2);
        if (length > content.size() - value)
            return std::string();
        if (element == 0x0000 && length == 4)
            groupLength = value;
        if (element == 0x0010 && !longForm) {
            std::string relabelled = content.substr(0, pos + 6) + std::string(2, '\0');
            putNumberAt(relabelled, pos + 6, std::uint32_t(uid.size()), 2);
            relabelled += uid;
            relabelled += content.substr(value + length);
            // The group length changes by the difference of the padded UIDs: from 18 bytes to 20,
            // a group length of 200 becomes 202. Its offset holds in the new string too, because
            // it lies before the spliced element.
            if (groupLength != std::string::npos)
                putNumberAt(relabelled, groupLength,
                            std::uint32_t(numberAt(content, groupLength, 4) + uid.size() - length), 4);
            return relabelled;
        }
        pos = value + length;
    }
    return std::string();
}
