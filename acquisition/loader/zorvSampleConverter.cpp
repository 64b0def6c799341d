/*
 * Takes the stored bits out of raw pixel samples and turns them into voxels, tracking the range of
 * values they stand for. copy comes first and returns a Range for its stretch of data; merged,
 * these give the range of the volume, from which Fit::of derives one offset and divisor for
 * rescale to apply to 16-bit samples in place. rescale expects the samples as copy left them, and
 * a Fit taken from only part of a volume could push other values outside the voxel's 16 bits.
 */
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
    // An empty Range holds the int limits swapped, and widening by those would stretch this one
    // over all of int.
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
    // The span of two ints can exceed an int, hence 64 bits. Values -1000 to 3000 give offset
    // -1000 and divisor 1, so voxels 0 to 4000; values 0 to 200000 give divisor 200000 / 65535 + 1
    // = 4, so the highest voxel is 50000.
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
    // Casting a float outside int's range is undefined, so such values are held at the limits;
    // 2147483648 is 2 to the power 31, one above the largest int.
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
// signBit.
struct Extraction
{
    unsigned shift;
    unsigned mask;
    unsigned flip;
    unsigned signBit;
    bool signedSamples;

    explicit Extraction(const zorvSampleConverter::Format& format)
    {
        const unsigned width = 8 * zorvSampleConverter::bytesPerSample(format.scalarType);
        // Keeping stored between 1 and the sample width keeps the shift counts for mask and
        // signBit in range. With 12 bits stored, mask is 0xFFF and signBit 0x800.
        const unsigned stored = std::min(std::max(format.bitsStored, 1u), width);
        shift = zorvStoredBits{width, stored, format.highBit}.shift();
        mask = 0xFFFFu >> (16 - stored);
        flip = format.inverted ? mask : 0;
        signBit = 1u << (stored - 1);
        signedSamples = isSigned(format.scalarType);
    }

    bool identity8() const { return shift == 0 && mask == 0xFF && flip == 0; }

    int value(unsigned sample) const
    {
        // The flip comes before the sign is read. For 12 signed bits, raw 0xFFF has the sign bit
        // set and gives 4095 - 4096 = -1; inverted, 0x7FF (2047) becomes 0x800, which is -2048.
        const unsigned raw = ((sample >> shift) & mask) ^ flip;
        return signedSamples && (raw & signBit) ? int(raw) - int(signBit << 1) : int(raw);
    }
};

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
    auto* samples = reinterpret_cast<std::uint16_t*>(out);
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < count; ++i) {
        // The input bytes are read low byte first. Both are read before the voxel is written, so
        // in and out may be the same array.
        const int value = extraction.value(unsigned(in[2 * i] | in[2 * i + 1] << 8));
        samples[i] = static_cast<std::uint16_t>(value);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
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
    // A negative slope swaps the extremes, and widen accepts them in either order: stored 0 to 100
    // with slope -2 gives -200 to 0.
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
    // Returning early loses no report: unsigned 16-bit samples with slope 1 and intercept 0 cannot
    // lie outside 0 to 65535.
    if (!changesSamples(format, rescale, fit))
        return;
    const bool signedSamples = isSigned(format.scalarType);
    const bool reporting = format.rule == RESCALED_REPORTING_RANGE && !signedSamples && report;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = rescaled(storedValue(samples[i], signedSamples), rescale);
        if (reporting) {
            // The test is on the value before truncation, so 65535.5 counts as above and -0.5 as
            // below, though they truncate to 65535 and 0.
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
    // Both messages are 19 characters long with their line break.
    lines.reserve((report.above + report.below) * 19);
    for (std::size_t i = 0; i < report.above; ++i)
        lines += "maior que o limite\n";
    for (std::size_t i = 0; i < report.below; ++i)
        lines += "menor que o limite\n";
    return lines;
}
