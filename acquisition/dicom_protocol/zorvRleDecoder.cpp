/*
 * Decodes a frame by treating each segment as one byte plane of the output. decodeFrame checks the
 * header against the image, then has decodeSegment write each plane at its own starting byte, one
 * pixel's size apart, so that together the planes fill out. A fault ends the work at once, and out
 * may then be partly written.
 */
#include "zorvRleDecoder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t HEADER = 64;
constexpr unsigned MAX_SEGMENTS = 15;

std::uint32_t u32At(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

std::size_t zorvRleDecoder::frameLength(const Image& image)
{
    return std::size_t(image.rows) * image.columns * image.samplesPerPixel * image.bytesPerSample;
}

std::string zorvRleDecoder::decodeFrame(const Image& image, const unsigned char* frame, std::size_t length,
                                        unsigned char* out)
{
    if (length < HEADER)
        return "holds a frame shorter than its header";
    const std::size_t segments = u32At(frame);
    const std::size_t needed = std::size_t(image.samplesPerPixel) * image.bytesPerSample;
    // The header has room for a count and 15 offsets, 4 + 15 * 4 = 64 bytes, so this bound keeps
    // the offset reads below inside it. Refusing zero also guards the divisions by bytesPerSample.
    if (needed == 0 || needed > MAX_SEGMENTS || segments != needed)
        return "holds frames of " + std::to_string(segments) + " segments where its samples need " +
               std::to_string(needed);
    const std::size_t pixels = std::size_t(image.rows) * image.columns;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t begin = u32At(frame + 4 + 4 * s);
        const std::size_t end = s + 1 < segments ? u32At(frame + 8 + 4 * s) : length;
        if (begin < HEADER || begin > end || end > length)
            return "holds a segment offset outside its frame";
        // Segment s holds byte s % bytes (the most significant first) of
        // sample s / bytes of every pixel.
        const std::size_t sample = s / image.bytesPerSample;
        // With three samples of two bytes, segment 3 is sample 1 and byte 1 - 3 % 2 = 0, so it
        // starts at out + 2 and steps by 6.
        const std::size_t byte = image.bytesPerSample - 1 - s % image.bytesPerSample;
        if (!decodeSegment(frame + begin, end - begin, out + sample * image.bytesPerSample + byte, pixels, needed))
            return "holds a segment that ends before the image";
    }
    return std::string();
}

// PackBits: a count n below 128 copies the next n + 1 bytes, one above 128
// repeats the next byte 257 - n times, and 128 does nothing. A run that
// goes past the image is padding, and what follows the image is ignored.
bool zorvRleDecoder::decodeSegment(const unsigned char* in, std::size_t length, unsigned char* out, std::size_t count,
                                   std::size_t stride)
{
    std::size_t done = 0;
    std::size_t at = 0;
    while (done < count) {
        if (at >= length)
            return false;
        const unsigned n = in[at++];
        if (n < 128) {
            // Only the bytes the image still lacks are copied, and only those must be present.
            const std::size_t run = std::min<std::size_t>(n + 1, count - done);
            if (length - at < run)
                return false;
            for (std::size_t i = 0; i < run; ++i, ++done)
                out[done * stride] = in[at + i];
            // After a clipped run this may pass length, but then done equals count and the loop
            // ends before at is used again.
            at += n + 1;
        } else if (n > 128) {
            if (at >= length)
                return false;
            const unsigned char value = in[at++];
            // A count of 254 writes the value 257 - 254 = 3 times, or fewer where the image is
            // full sooner.
            for (std::size_t i = 0; i < 257 - n && done < count; ++i, ++done)
                out[done * stride] = value;
        }
    }
    return true;
}
