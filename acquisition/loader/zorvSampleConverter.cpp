#include "zorvSampleConverter.h"

#include "zorvStoredBits.h"

#include <gdcmPixelFormat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void zorvSampleConverter::Range::widen(int value)
{
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
}

void zorvSampleConverter::Range::merge(const Range& other)
{
    if (other.empty())
        return;
    widen(other.lowest);
    widen(other.highest);
}

zorvSampleConverter::Fit zorvSampleConverter::Fit::of(const Range& values)
{
    Fit fit;
    if (values.empty() || (values.lowest >= 0 && values.highest <= 65535))
        return fit;
    const std::int64_t span = std::int64_t(values.highest) - values.lowest;
    fit.offset = values.lowest;
    fit.divisor = span <= 65535 ? 1 : span / 65535 + 1;
    return fit;
}

bool zorvSampleConverter::handles(int scalarType)
{
    return scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8 ||
           scalarType == gdcm::PixelFormat::UINT16 || scalarType == gdcm::PixelFormat::INT16;
}

unsigned zorvSampleConverter::bytesPerSample(int scalarType)
{
    return scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8 ? 1 : 2;
}

bool zorvSampleConverter::rescalesInPlace(const Format& format)
{
    return bytesPerSample(format.scalarType) == 2 && format.rule != STORED;
}

int zorvSampleConverter::truncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float zorvSampleConverter::rescaled(int sample, const Rescale& rescale)
{
    return static_cast<float>(sample) * rescale.slope + rescale.intercept;
}

namespace {

bool isSigned(int scalarType)
{
    return scalarType == gdcm::PixelFormat::INT8 || scalarType == gdcm::PixelFormat::INT16;
}

// The 16-bit samples of the voxel array as the values they were stored as.
int storedValue(std::uint16_t sample, bool signedSamples)
{
    return signedSamples ? int(static_cast<std::int16_t>(sample)) : int(sample);
}

// How a format's samples give their values: shifted down by shift, masked
// with mask, flipped (MONOCHROME1) and, when signed, sign-extended from
// their top stored bit, without a branch: with that bit flipped, less its
// value (sign).
struct Extraction
{
    unsigned shift;
    unsigned mask;
    unsigned flip;
    unsigned sign;

    explicit Extraction(const zorvSampleConverter::Format& format)
    {
        const unsigned width = 8 * zorvSampleConverter::bytesPerSample(format.scalarType);
        const unsigned stored = std::min(std::max(format.bitsStored, 1u), width);
        shift = zorvStoredBits{width, stored, format.highBit}.shift();
        mask = 0xFFFFu >> (16 - stored);
        flip = format.inverted ? mask : 0;
        sign = isSigned(format.scalarType) ? 1u << (stored - 1) : 0;
    }

    bool identity8() const { return shift == 0 && mask == 0xFF && flip == 0; }

    int value(unsigned sample) const
    {
        const unsigned raw = ((sample >> shift) & mask) ^ flip;
        return int(raw ^ sign) - int(sign);
    }
};

// Little-endian samples of two bytes to their values, in place or not. The
// samples go sixteen at a time through a block on the stack, whose loop
// the compiler makes vector instructions of: it has no remainder and
// cannot overlap the input. The extremes are kept per place in the block.
zorvSampleConverter::Range convert16(const Extraction& extraction, const unsigned char* in, std::size_t count, std::uint16_t* out)
{
    constexpr std::size_t BLOCK = 16;
    const Extraction e = extraction;
    int lowest[BLOCK];
    int highest[BLOCK];
    std::fill(lowest, lowest + BLOCK, std::numeric_limits<int>::max());
    std::fill(highest, highest + BLOCK, std::numeric_limits<int>::min());
    std::size_t i = 0;
    for (; i + BLOCK <= count; i += BLOCK) {
        unsigned char bytes[2 * BLOCK];
        std::memcpy(bytes, in + 2 * i, sizeof bytes);
        std::uint16_t block[BLOCK];
        for (std::size_t j = 0; j < BLOCK; ++j) {
            const int value = e.value(unsigned(bytes[2 * j] | bytes[2 * j + 1] << 8));
            block[j] = static_cast<std::uint16_t>(value);
            lowest[j] = std::min(lowest[j], value);
            highest[j] = std::max(highest[j], value);
        }
        std::memcpy(out + i, block, sizeof block);
    }
    zorvSampleConverter::Range all;
    if (i > 0) {
        all.lowest = *std::min_element(lowest, lowest + BLOCK);
        all.highest = *std::max_element(highest, highest + BLOCK);
    }
    for (; i < count; ++i) {
        const int value = e.value(unsigned(in[2 * i] | in[2 * i + 1] << 8));
        out[i] = static_cast<std::uint16_t>(value);
        all.widen(value);
    }
    return all;
}

} // namespace

unsigned zorvSampleConverter::storedBits(const Format& format, unsigned sample)
{
    const Extraction extraction(format);
    return (sample >> extraction.shift) & extraction.mask;
}

zorvSampleConverter::Range zorvSampleConverter::copy(const Format& format, const Rescale& rescale,
                                                     const unsigned char* in, std::size_t length, char* out)
{
    Range range;
    const Extraction extraction(format);
    if (bytesPerSample(format.scalarType) == 1) {
        // Only the range is rescaled, every distinct byte once.
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        if (!extraction.identity8())
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<unsigned char>(extraction.value(in[i]));
        else if (reinterpret_cast<const char*>(in) != out)
            std::memcpy(out, in, length);
        bool seen[256] = {};
        for (std::size_t i = 0; i < length; ++i)
            seen[bytes[i]] = true;
        for (int b = 0; b < 256; ++b)
            if (seen[b])
                range.widen(truncate(rescaled(isSigned(format.scalarType) ? static_cast<signed char>(b) : b, rescale)));
        return range;
    }
    const std::size_t count = length / 2;
    const Range samples = convert16(extraction, in, count, reinterpret_cast<std::uint16_t*>(out));
    const int lowest = samples.lowest;
    const int highest = samples.highest;
    if (count == 0)
        return range;
    range.widen(lowest);
    range.widen(highest);
    return format.rule == STORED ? range : rescaledRange(range, rescale);
}

// Rescaling in single precision is monotonic, so the extremes of the
// samples give the extremes of the values.
zorvSampleConverter::Range zorvSampleConverter::rescaledRange(const Range& stored, const Rescale& rescale)
{
    Range range;
    if (!stored.empty()) {
        range.widen(truncate(rescaled(stored.lowest, rescale)));
        range.widen(truncate(rescaled(stored.highest, rescale)));
    }
    return range;
}

bool zorvSampleConverter::changesSamples(const Format& format, const Rescale& rescale, const Fit& fit)
{
    return isSigned(format.scalarType) || !fit.identity() || rescale.slope != 1.0f || rescale.intercept != 0.0f;
}

void zorvSampleConverter::rescale(const Format& format, const Rescale& rescale, const Fit& fit,
                                  std::uint16_t* samples, std::size_t count, RangeReport* report)
{
    if (!changesSamples(format, rescale, fit))
        return;
    const bool signedSamples = isSigned(format.scalarType);
    const bool reporting = format.rule == RESCALED_REPORTING_RANGE && !signedSamples && report;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = rescaled(storedValue(samples[i], signedSamples), rescale);
        if (reporting) {
            report->above += v > 65535.0f;
            report->below += v < 0.0f;
        }
        const std::int64_t t = truncate(v);
        samples[i] = static_cast<std::uint16_t>(fit.identity() ? t : (t - fit.offset) / fit.divisor);
    }
}

std::string zorvSampleConverter::reportLines(const RangeReport& report)
{
    std::string lines;
    lines.reserve((report.above + report.below) * 19);
    for (std::size_t i = 0; i < report.above; ++i)
        lines += "maior que o limite\n";
    for (std::size_t i = 0; i < report.below; ++i)
        lines += "menor que o limite\n";
    return lines;
}
