#include "zorvCsaHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t NAME_BYTES = 64;
// Name, value multiplicity, VR, type number, item count and marker.
constexpr std::size_t ELEMENT_BYTES = NAME_BYTES + 5 * 4;
// Four words, the second the item's length.
constexpr std::size_t ITEM_BYTES = 4 * 4;
// The word after the element count, in both forms.
constexpr std::uint32_t MARKER = 77;

// Every number of the header is little endian, whatever the file's byte
// order.
std::uint32_t wordAt(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// A text of at most length bytes, up to its first NUL, without the blanks
// around it.
std::string textAt(const unsigned char* at, std::size_t length)
{
    const unsigned char* end = std::find(at, at + length, '\0');
    std::string text(reinterpret_cast<const char*>(at), std::size_t(end - at));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::string ordinal(std::size_t k)
{
    return std::to_string(k + 1);
}

} // namespace

zorvCsaHeader zorvCsaHeader::read(const unsigned char* bytes, std::size_t length)
{
    zorvCsaHeader header;
    std::size_t pos = 0;
    const bool signed10 = length >= 8 && std::memcmp(bytes, "SV10", 4) == 0;
    // "SV10" and four bytes that hold nothing.
    if (signed10)
        pos = 8;
    if (length - pos < 8) {
        header.why = "is too short to hold a CSA header";
        return header;
    }
    const std::uint32_t count = wordAt(bytes + pos);
    // The older form has no signature: its marker alone tells it from
    // other bytes (a data set, zeros).
    if (!signed10 && wordAt(bytes + pos + 4) != MARKER) {
        header.why = "is neither form of the CSA header";
        return header;
    }
    pos += 8;
    if (count > (length - pos) / ELEMENT_BYTES) {
        header.why = "claims " + std::to_string(count) + (count == 1 ? " element" : " elements") + ", more than its " +
                     std::to_string(length) + " bytes hold";
        return header;
    }
    std::vector<Element> elements(count);
    for (std::size_t e = 0; e < count; ++e) {
        if (length - pos < ELEMENT_BYTES) {
            header.why = "ends within its element " + ordinal(e);
            return header;
        }
        Element& element = elements[e];
        element.name = textAt(bytes + pos, NAME_BYTES);
        const std::uint32_t multiplicity = wordAt(bytes + pos + NAME_BYTES);
        element.vr = textAt(bytes + pos + NAME_BYTES + 4, 4);
        const std::uint32_t items = wordAt(bytes + pos + NAME_BYTES + 12);
        pos += ELEMENT_BYTES;
        if (items > (length - pos) / ITEM_BYTES) {
            header.why = "claims " + std::to_string(items) + (items == 1 ? " item" : " items") + " for its element " +
                         ordinal(e) + ", more than its bytes hold";
            return header;
        }
        for (std::size_t i = 0; i < items; ++i) {
            if (length - pos < ITEM_BYTES) {
                header.why = "ends within item " + ordinal(i) + " of its element " + ordinal(e);
                return header;
            }
            const std::uint32_t itemLength = wordAt(bytes + pos + 4);
            pos += ITEM_BYTES;
            if (itemLength > length - pos) {
                header.why = "ends within item " + ordinal(i) + " of its element " + ordinal(e);
                return header;
            }
            if (multiplicity == 0 || i < multiplicity)
                element.values.push_back(textAt(bytes + pos, itemLength));
            pos += itemLength;
            // The padding of the last item may be cut off.
            pos += std::min<std::size_t>((4 - itemLength % 4) % 4, length - pos);
        }
    }
    header.held = std::move(elements);
    return header;
}

const zorvCsaHeader::Element* zorvCsaHeader::find(const std::string& name) const
{
    const auto found =
        std::find_if(held.begin(), held.end(), [&](const Element& element) { return element.name == name; });
    return found == held.end() ? nullptr : &*found;
}
