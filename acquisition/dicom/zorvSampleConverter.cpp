/*
 * Takes each sample's value out of its stored bits and later replaces it by a voxel, in place and
 * at the same width. copy leaves values as two's complement bits of the sample's size and returns
 * their range; the caller can merge the ranges of several parts, settle on a Mapping and pass it
 * to map with the same scalar type, which decides how those bits are read back. ofCopied gives the
 * rescale that fits the values after copy, which differs from the file's for inverted samples.
 * Extraction holds the bit arithmetic shared by the copy paths and storedBits.
 */
#include "zorvSampleConverter.h"

#include "zorvStoredBits.h"

#include <gdcmPixelFormat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void zorvSampleConverter::Range::widen(int value)
{
    // An empty range starts with its ends crossed, so the first value becomes both lowest and
    // highest.
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
}

void zorvSampleConverter::Range::merge(const Range& other)
{
    // Counted before the test for emptiness. The ends of an empty range must not be widened by:
    // its lowest is the largest int and would become the new highest.
    clamped += other.clamped;
    if (other.empty())
        return;
    widen(other.lowest);
    widen(other.highest);
}

bool zorvSampleConverter::handles(int scalarType)
{
    return scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8 ||
           scalarType == gdcm::PixelFormat::UINT16 || scalarType == gdcm::PixelFormat::INT16;
}

unsigned zorvSampleConverter::bytesPerSample(int scalarType)
{
    // Any type other than the two 8-bit ones counts as two bytes, so the answer means something
    // only for types that handles accepts.
    return scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8 ? 1 : 2;
}

bool zorvSampleConverter::isSigned(int scalarType)
{
    return scalarType == gdcm::PixelFormat::INT8 || scalarType == gdcm::PixelFormat::INT16;
}

std::int64_t zorvSampleConverter::Mapping::voxelOf(int value) const
{
    if (!fitted)
        return factor * value + offset;
    // With slope 0.5, intercept 0, lowest -10 and step 0.25, the value 4 has the true value 2 and
    // becomes voxel 48.
    const double voxel = std::nearbyint((slope * value + intercept - lowest) / step);
    // NaN and values out of range are dealt with while still a double, since converting them to an
    // integer would be undefined.
    return std::isnan(voxel) ? 0 : std::int64_t(std::min(std::max(voxel, 0.0), double(top)));
}

namespace {

// Kept from 1 to the sample's width, so that the shifts by stored - 1 and 16 - stored stay within
// what the language defines.
unsigned storedWidth(const zorvSampleConverter::Format& format)
{
    const unsigned width = 8 * zorvSampleConverter::bytesPerSample(format.scalarType);
    return std::min(std::max(format.bitsStored, 1u), width);
}

// How a format's samples give their values: shifted down by shift, masked
// with mask, flipped (MONOCHROME1) and, when signed, sign-extended from
// their top stored bit, without a branch: with that bit flipped, less its
// value (sign). A lossy codec's value is first taken from its own bits
// (wide, sign-extended by wideSign), shifted and clamped to the stored
// range, lowest to highest.
struct Extraction {
    unsigned shift;
    unsigned mask;
    unsigned flip;
    unsigned sign;
    bool clamps = false;
    unsigned wide = 0;
    unsigned wideSign = 0;
    int lowest = 0;
    int highest = 0;

    explicit Extraction(const zorvSampleConverter::Format& format)
    {
        const unsigned width = 8 * zorvSampleConverter::bytesPerSample(format.scalarType);
        const unsigned stored = storedWidth(format);
        shift = zorvStoredBits{width, stored, format.highBit}.shift();
        // For 12 stored bits the mask is 0xFFF and, where signed, sign is 0x800.
        mask = 0xFFFFu >> (16 - stored);
        flip = format.inverted ? mask : 0;
        const bool isSigned = zorvSampleConverter::isSigned(format.scalarType);
        sign = isSigned ? 1u << (stored - 1) : 0;
        // Clamping is needed only where the codec's values have more bits than the stored ones. A
        // precision of 0 never does, and the fields for it then keep their defaults.
        const unsigned precision = std::min(format.lossyPrecision, width);
        clamps = precision > stored;
        if (!clamps)
            return;
        wide = 0xFFFFu >> (16 - precision);
        wideSign = isSigned ? 1u << (precision - 1) : 0;
        lowest = isSigned ? -int(sign) : 0;
        highest = isSigned ? int(sign) - 1 : int(mask);
    }

    // The sign is left out of the test on purpose: extending a full 8-bit value and cutting it
    // back to a byte gives the same byte.
    bool identity8() const { return shift == 0 && mask == 0xFF && flip == 0 && !clamps; }

    int value(unsigned sample) const
    {
        const unsigned raw = ((sample >> shift) & mask) ^ flip;
        // A signed 12-bit sample of 0xFFF becomes 0x7FF by the flip, and 2047 - 2048 gives -1. For
        // unsigned samples sign is 0 and the value is raw itself.
        return int(raw ^ sign) - int(sign);
    }

    // The stored bits of a lossy codec's value, clamped; clamped counts
    // the values that were.
    unsigned clampedBits(unsigned sample, std::uint64_t& clamped) const
    {
        // With 13 bits of precision, 12 stored ones, no shift and unsigned samples, 4100 is kept
        // as 4095 and counted; masking alone would have made it 4.
        const int decoded = (int((sample & wide) ^ wideSign) - int(wideSign)) >> shift;
        const int kept = std::min(std::max(decoded, lowest), highest);
        clamped += kept != decoded;
        // Shifted up again because value, which takes the result, shifts it down.
        return unsigned(kept) << shift;
    }
};

// The same of a lossy codec's values, clamped to the stored range.
zorvSampleConverter::Range clamped16(const Extraction& e, const unsigned char* in, std::size_t count,
                                     std::uint16_t* out)
{
    zorvSampleConverter::Range all;
    for (std::size_t i = 0; i < count; ++i) {
        // Both bytes are read before the output is written to the same place, so in and out may be
        // the same.
        const int value = e.value(e.clampedBits(unsigned(in[2 * i] | in[2 * i + 1] << 8), all.clamped));
        out[i] = static_cast<std::uint16_t>(value);
        all.widen(value);
    }
    return all;
}

// Little-endian samples of two bytes to their values, in place or not. The
// samples go sixteen at a time through a block on the stack, whose loop
// the compiler makes vector instructions of: it has no remainder and
// cannot overlap the input. The extremes are kept per place in the block.
zorvSampleConverter::Range convert16(const Extraction& extraction, const unsigned char* in, std::size_t count,
                                     std::uint16_t* out)
{
    if (extraction.clamps)
        return clamped16(extraction, in, count, out);
    constexpr std::size_t BLOCK = 16;
    const Extraction e = extraction;
    int lowest[BLOCK];
    int highest[BLOCK];
    std::fill(lowest, lowest + BLOCK, std::numeric_limits<int>::max());
    std::fill(highest, highest + BLOCK, std::numeric_limits<int>::min());
    std::size_t i = 0;
    for (; i + BLOCK <= count; i += BLOCK) {
        unsigned char bytes[2 * BLOCK];
        // The whole block is read before any of it is written, which keeps the conversion in place
        // correct.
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
    // The samples past the last full block: of 35, two blocks take 32 and this loop takes 3. With
    // fewer than 16 samples the range comes from here alone.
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
    // No inversion and no sign here: zorvPixelLayout computes colours from these bits, and the
    // later copy applies what the format asks for.
    return (sample >> extraction.shift) & extraction.mask;
}

// An inverted value is the mask less the stored one (unsigned), or minus
// one less it (signed, in two's complement).
zorvSampleConverter::Rescale zorvSampleConverter::ofCopied(const Format& format, const Rescale& rescale)
{
    if (!format.inverted)
        return rescale;
    const double mask = double((1u << storedWidth(format)) - 1);
    // For unsigned 8-bit samples with slope 2 and intercept 10, a stored 5 is truly 20. copy
    // leaves 250, and the turned rescale, slope -2 and intercept 520, gives 20 again. Signed, copy
    // leaves -6, and an intercept of 8 gives the same 20.
    return {-rescale.slope,
            isSigned(format.scalarType) ? rescale.intercept - rescale.slope : rescale.intercept + rescale.slope * mask};
}

zorvSampleConverter::Range zorvSampleConverter::copy(const Format& format, const unsigned char* in, std::size_t length,
                                                     char* out)
{
    Range range;
    const Extraction extraction(format);
    if (bytesPerSample(format.scalarType) == 1) {
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        // Three ways for single bytes: clamped, extracted, or taken as they are, which needs a
        // memcpy only when the output is not the input itself.
        if (extraction.clamps)
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<unsigned char>(extraction.value(extraction.clampedBits(in[i], range.clamped)));
        else if (!extraction.identity8())
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<unsigned char>(extraction.value(in[i]));
        else if (reinterpret_cast<const char*>(in) != out)
            std::memcpy(out, in, length);
        // The range is read from the bytes just written: one pass marks which of the 256 patterns
        // occur, and only those widen it. In a signed format the pattern 0xFF counts as -1.
        bool seen[256] = {};
        for (std::size_t i = 0; i < length; ++i)
            seen[bytes[i]] = true;
        for (int b = 0; b < 256; ++b)
            if (seen[b])
                range.widen(isSigned(format.scalarType) ? static_cast<signed char>(b) : b);
        return range;
    }
    // An odd last byte is not converted. out must be aligned for 16-bit values, as it is written
    // through such a pointer.
    return convert16(extraction, in, length / 2, reinterpret_cast<std::uint16_t*>(out));
}

namespace {

// Voxel is the type stored and Value the type the same bits are read as. For signed 16-bit samples
// 0xFFFF is read as -1, so an offset of 32768 gives voxel 32767, where an unsigned reading would
// wrap.
template <class Voxel, class Value>
void mapAll(const zorvSampleConverter::Mapping& mapping, Voxel* samples, std::size_t count)
{
    if (!mapping.fitted) {
        const std::int64_t factor = mapping.factor;
        const std::int64_t offset = mapping.offset;
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<Voxel>(factor * static_cast<Value>(samples[i]) + offset);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<Voxel>(mapping.voxelOf(static_cast<Value>(samples[i])));
}

} // namespace

void zorvSampleConverter::map(const Format& format, const Mapping& mapping, char* samples, std::size_t length)
{
    // A volume whose values already are its voxels is left untouched. Otherwise the values are
    // overwritten, so a second call would map voxels as if they were values.
    if (mapping.identity())
        return;
    const bool signedSamples = isSigned(format.scalarType);
    if (bytesPerSample(format.scalarType) == 1) {
        auto* bytes = reinterpret_cast<unsigned char*>(samples);
        if (signedSamples)
            mapAll<unsigned char, signed char>(mapping, bytes, length);
        else
            mapAll<unsigned char, unsigned char>(mapping, bytes, length);
        return;
    }
    auto* words = reinterpret_cast<std::uint16_t*>(samples);
    if (signedSamples)
        mapAll<std::uint16_t, std::int16_t>(mapping, words, length / 2);
    else
        mapAll<std::uint16_t, std::uint16_t>(mapping, words, length / 2);
}
