/*
 * Reduces interleaved RGB to one sample a pixel and gathers the value range in the same pass, so
 * that the caller needs no second scan. Two helpers hide the sample width, copying 16-bit values
 * bytewise because the char buffers need not be aligned for them.
 */
#include "zorvLuminance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

unsigned sampleAt(const char* bytes, unsigned width)
{
    if (width == 1) {
        return static_cast<unsigned char>(*bytes);
    }
    std::uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void putSample(char* bytes, unsigned width, unsigned value)
{
    if (width == 1) {
        *bytes = static_cast<char>(value);
        return;
    }
    const auto sample = static_cast<std::uint16_t>(value);
    std::memcpy(bytes, &sample, sizeof sample);
}

} // namespace

zorvLuminance::Range zorvLuminance::fromRgb(const char* rgb, std::size_t pixels, unsigned bytesPerSample, char* grey)
{
    const double top = bytesPerSample == 1 ? 255.0 : 65535.0;
    Range range{0, 0};
    for (std::size_t p = 0; p < pixels; ++p) {
        const char* pixel = rgb + 3 * p * bytesPerSample;
        const double y = 0.299 * sampleAt(pixel, bytesPerSample) +
                         0.587 * sampleAt(pixel + bytesPerSample, bytesPerSample) +
                         0.114 * sampleAt(pixel + 2 * bytesPerSample, bytesPerSample);
        // Rounds to the nearest value: pure red in 8 bits is 76.245 and is stored as 76.
        const auto value = static_cast<unsigned>(std::min(std::floor(y + 0.5), top));
        putSample(grey + p * bytesPerSample, bytesPerSample, value);
        // The first pixel sets the minimum, as no luminance could be below the initial 0.
        range.smallest = p == 0 ? value : std::min(range.smallest, value);
        range.largest = std::max(range.largest, value);
    }
    return range;
}
