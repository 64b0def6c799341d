/*
 * Works out from a file's facts how its samples lie, then brings them into the record's order on
 * their way to zorvSampleConverter::copy. A layout comes from of, may have its colour flag
 * replaced by withLuminanceAndChroma, and is then used by convert. Data that needs no rearranging
 * goes straight to copy; other data passes through a buffer of the calling thread, where planes
 * are interleaved first and colours converted second, since ybrToRgb expects the three samples of
 * a pixel next to each other.
 */
#include "zorvPixelLayout.h"

#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

zorvPixelLayout zorvPixelLayout::of(const zorvDicomFileFacts& facts)
{
    zorvPixelLayout layout;
    // The layout returned here is the default one, neither planar nor YBR, so convert hands such
    // data to copy as it lies.
    if (facts.rows <= 0 || facts.columns <= 0 || (facts.bitsAllocated != 8 && facts.bitsAllocated != 16))
        return layout;
    // Widened before the product, which could overflow an int for large rows and columns.
    layout.pixelsPerFrame = std::size_t(facts.rows) * std::size_t(facts.columns);
    layout.samplesPerPixel = facts.samplesPerPixel > 0 ? unsigned(facts.samplesPerPixel) : 1;
    layout.bytesPerSample = unsigned(facts.bitsAllocated) / 8;
    // Compressed data decodes to pixels of side-by-side samples whatever
    // the attribute says.
    layout.planar = layout.samplesPerPixel > 1 && facts.planarConfiguration == 1 && !facts.encapsulated;
    const std::string pi = zorvDicomWalkedFile::photometricOf(facts);
    layout.ybrFull =
        layout.samplesPerPixel == 3 && facts.pixelRepresentation != 1 && (pi == "YBR_FULL" || pi == "YBR_FULL_422");
    return layout;
}

zorvPixelLayout zorvPixelLayout::withLuminanceAndChroma(bool ybr) const
{
    zorvPixelLayout layout = *this;
    layout.ybrFull = ybr && samplesPerPixel == 3;
    return layout;
}

zorvSampleConverter::Range zorvPixelLayout::convert(const zorvSampleConverter::Format& format, const unsigned char* in,
                                                    std::size_t length, char* out) const
{
    if (!rearranges())
        return zorvSampleConverter::copy(format, in, length, out);
    // Kept between calls, so a thread that converts many frames reuses its memory. A separate
    // buffer is needed because in is read-only and interleaving in place would overwrite samples
    // not yet read.
    thread_local std::vector<unsigned char> arranged;
    arranged.resize(length);
    if (planar)
        interleave(in, length, arranged.data());
    else
        std::memcpy(arranged.data(), in, length);
    // A copy, since ybrToRgb moves the stored bits and the caller's format must go on describing
    // the input.
    zorvSampleConverter::Format arrangedFormat = format;
    if (ybrFull)
        ybrToRgb(arrangedFormat, arranged.data(), length);
    return zorvSampleConverter::copy(arrangedFormat, arranged.data(), length, out);
}

void zorvPixelLayout::interleave(const unsigned char* in, std::size_t length, unsigned char* out) const
{
    const std::size_t frame = pixelsPerFrame * samplesPerPixel * bytesPerSample;
    std::size_t start = 0;
    // With two pixels of three samples, R0 R1 G0 G1 B0 B1 becomes R0 G0 B0 R1 G1 B1: the green of
    // pixel 0 (s = 1, p = 0) goes from place 2 to place 1.
    for (; frame > 0 && start + frame <= length; start += frame)
        for (unsigned s = 0; s < samplesPerPixel; ++s)
            for (std::size_t p = 0; p < pixelsPerFrame; ++p)
                std::memcpy(out + start + (p * samplesPerPixel + s) * bytesPerSample,
                            in + start + (s * pixelsPerFrame + p) * bytesPerSample, bytesPerSample);
    // A last, incomplete frame is copied as it lies, and so is everything when the frame size is
    // zero.
    std::memcpy(out + start, in + start, length - start);
}

namespace {

unsigned sampleAt(const unsigned char* bytes, unsigned width)
{
    return width == 1 ? bytes[0] : unsigned(bytes[0] | bytes[1] << 8);
}

void putSample(unsigned char* bytes, unsigned width, unsigned value)
{
    bytes[0] = static_cast<unsigned char>(value);
    if (width == 2)
        bytes[1] = static_cast<unsigned char>(value >> 8);
}

} // namespace

// In single precision with the coefficients of ISO/IEC 10918-5, as pydicom
// converts, so that both give the same colours.
void zorvPixelLayout::ybrToRgb(zorvSampleConverter::Format& format, unsigned char* samples, std::size_t length) const
{
    const float cbToGreen = static_cast<float>(-0.114 * 1.772 / 0.587);
    const float crToGreen = static_cast<float>(-0.299 * 1.402 / 0.587);
    const unsigned stored = std::min(format.bitsStored, 8 * bytesPerSample);
    // For 8 stored bits middle is 128 and top is 255. Y 100, Cb 128 and Cr 228 then give red 240,
    // green 29 and blue 100.
    const float middle = static_cast<float>(1u << (stored - 1));
    const float top = static_cast<float>((1u << stored) - 1);
    const auto fitted = [top](float value) {
        return static_cast<unsigned>(std::min(std::max(std::floor(value + 0.5f), 0.0f), top));
    };
    const std::size_t pixel = 3 * std::size_t(bytesPerSample);
    for (std::size_t at = 0; at + pixel <= length; at += pixel) {
        unsigned char* p = samples + at;
        const auto value = [&](unsigned k) {
            const unsigned sample = sampleAt(p + k * bytesPerSample, bytesPerSample);
            return static_cast<float>(zorvSampleConverter::storedBits(format, sample));
        };
        // All three samples are read before the first is written, because the results overwrite
        // them.
        const float y = value(0);
        const float cb = value(1) - middle;
        const float cr = value(2) - middle;
        putSample(p, bytesPerSample, fitted(y + 1.402f * cr));
        putSample(p + bytesPerSample, bytesPerSample, fitted(y + cbToGreen * cb + crToGreen * cr));
        putSample(p + 2 * bytesPerSample, bytesPerSample, fitted(y + 1.772f * cb));
    }
    format.highBit = stored - 1;
    format.bitsStored = stored;
}
