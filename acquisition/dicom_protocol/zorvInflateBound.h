#ifndef ZORV_INFLATE_BOUND_H
#define ZORV_INFLATE_BOUND_H

#include <cstddef>
#include <cstdint>

// How far the loader inflates a deflated data set in the viewer's own
// process: as far as the data set's own sizes need, and no further, so
// that a few bytes of file that inflate to gigabytes cannot take the
// viewer's memory. Its elements up to the Pixel Data may take
// BEFORE_PIXEL_DATA; once the Pixel Data's header is in, the image its
// Rows, Columns, Number of Frames, Samples per Pixel and Bits Allocated
// give, and MARGIN for what follows it. The data set (explicit VR little
// endian, as the transfer syntax has it) is followed as it inflates, its
// top level only: the same elements of an item (an icon's) size nothing.
class zorvInflateBound {
public:
    // The most bytes the data set may inflate to, now that its first
    // length bytes are known.
    std::uint64_t limitAfter(const unsigned char* bytes, std::size_t length);

    static constexpr std::uint64_t BEFORE_PIXEL_DATA = std::uint64_t(64) << 20;
    static constexpr std::uint64_t MARGIN = std::uint64_t(1) << 20;
    static const char* const REFUSAL;

private:
    // Takes the element at next, if it is all there; false when it is not,
    // or the data set cannot be followed further.
    bool takeElement(const unsigned char* bytes, std::size_t length);
    void noteValue(std::uint16_t element, const unsigned char* value, std::uint32_t size);
    void reachPixelData(std::uint16_t element, std::size_t valueStart);

    std::size_t next = 0;
    int depth = 0;
    bool followed = true;
    std::uint64_t limit = BEFORE_PIXEL_DATA;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint64_t frames = 1;
    std::uint64_t samples = 1;
    std::uint64_t bitsAllocated = 0;
};

#endif
