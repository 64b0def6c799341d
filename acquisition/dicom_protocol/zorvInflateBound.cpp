/*
 * Follows the elements of an explicit VR little endian data set while its bytes still arrive, and
 * works out how many bytes it may come to. Each limitAfter call resumes at the offset next, so
 * bytes must start at the data set's first byte every time, with length growing. takeElement moves
 * next on, noteValue keeps the image's sizes, and reachPixelData turns them into the final limit
 * and ends the walk. Until then, or where the walk breaks off, the limit stays at
 * BEFORE_PIXEL_DATA.
 */
#include "zorvInflateBound.h"

#include <cstdlib>
#include <string>

// Named apart: the library may be built as one translation unit.
namespace inflated {

constexpr std::uint32_t UNDEFINED_LENGTH = 0xFFFFFFFFu;

std::uint16_t u16(const unsigned char* b)
{
    return std::uint16_t(b[0] | b[1] << 8);
}

std::uint32_t u32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

bool isLongVR(const unsigned char* vr)
{
    static const char* const longs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* l : longs)
        if (vr[0] == l[0] && vr[1] == l[1])
            return true;
    return false;
}

bool isVR(const unsigned char* vr)
{
    return vr[0] >= 'A' && vr[0] <= 'Z' && vr[1] >= 'A' && vr[1] <= 'Z';
}

// Caps the product at UINT64_MAX instead of letting it wrap, since a wrapped product of huge sizes
// would give a small limit. Testing b first keeps the division from dividing by zero.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

} // namespace inflated

const char* const zorvInflateBound::REFUSAL =
    "the deflated data set inflates to more than its own sizes need (its elements before the Pixel Data, then "
    "Rows x Columns x Number of Frames x Samples per Pixel x Bits Allocated)";

std::uint64_t zorvInflateBound::limitAfter(const unsigned char* bytes, std::size_t length)
{
    while (followed && takeElement(bytes, length)) {
    }
    return limit;
}

bool zorvInflateBound::takeElement(const unsigned char* bytes, std::size_t length)
{
    // next may already lie past length, because a value is skipped before all of it has arrived.
    // The walk then waits here for a later call.
    if (length < next + 8)
        return false;
    const unsigned char* at = bytes + next;
    const std::uint16_t group = inflated::u16(at);
    const std::uint16_t element = inflated::u16(at + 2);
    if (group == 0xFFFE) {
        const std::uint32_t size = inflated::u32(at + 4);
        // An item of undefined length is followed inside; delimiters end
        // an item or a sequence.
        if (element == 0xE000 && size != inflated::UNDEFINED_LENGTH)
            next += 8 + std::size_t(size);
        else
            next += 8;
        // Depth counts what is open with undefined length. A sequence and its item, both
        // undefined, raise it to 2, and their two delimiters bring it back to 0; an item of known
        // length is skipped whole and leaves it alone.
        depth += element == 0xE000 ? (size == inflated::UNDEFINED_LENGTH) : -1;
        if (depth < 0)
            followed = false;
        return followed;
    }
    if (!inflated::isVR(at + 4)) {
        followed = false;
        return false;
    }
    const bool longForm = inflated::isLongVR(at + 4);
    if (longForm && length < next + 12)
        return false;
    const std::size_t valueStart = next + (longForm ? 12 : 8);
    const std::uint32_t size = longForm ? inflated::u32(at + 8) : inflated::u16(at + 6);
    if (depth == 0 && group == 0x7FE0 && (element == 0x0008 || element == 0x0009 || element == 0x0010)) {
        reachPixelData(element, valueStart);
        return false;
    }
    if (size == inflated::UNDEFINED_LENGTH) {
        // A sequence (or a value of UN) of undefined length: its items follow.
        ++depth;
        next = valueStart;
        return true;
    }
    // These values are read, so they must be there in full. next stays put until they are, and the
    // next call takes the same element again.
    if (depth == 0 && group == 0x0028) {
        if (length < valueStart + size)
            return false;
        noteValue(element, bytes + valueStart, size);
    }
    next = valueStart + size;
    return true;
}

void zorvInflateBound::noteValue(std::uint16_t element, const unsigned char* value, std::uint32_t size)
{
    // Number of Frames is text, unlike the 16-bit numbers below; text that gives no positive
    // number counts as one frame.
    if (element == 0x0008) {
        const long count = std::atol(std::string(reinterpret_cast<const char*>(value), size).c_str());
        frames = count > 0 ? std::uint64_t(count) : 1;
        return;
    }
    if (size < 2)
        return;
    const std::uint64_t number = inflated::u16(value);
    if (element == 0x0002)
        samples = number;
    else if (element == 0x0010)
        rows = number;
    else if (element == 0x0011)
        columns = number;
    else if (element == 0x0100)
        bitsAllocated = number;
}

void zorvInflateBound::reachPixelData(std::uint16_t element, std::size_t valueStart)
{
    followed = false;
    const std::uint64_t bits = element == 0x0008 ? 32 : element == 0x0009 ? 64 : bitsAllocated;
    std::uint64_t image = inflated::saturatingProduct(inflated::saturatingProduct(rows, columns),
                                                      inflated::saturatingProduct(frames, samples));
    // Bits round up to whole bytes: 12 bits take (12 + 7) / 8 = 2, so one frame of 512 x 512
    // single samples needs 524288 bytes.
    image = inflated::saturatingProduct(image, (bits + 7) / 8);
    const std::uint64_t need = image > UINT64_MAX - valueStart - MARGIN ? UINT64_MAX : valueStart + image + MARGIN;
    limit = need;
}
