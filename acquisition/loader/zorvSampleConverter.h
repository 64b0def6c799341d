#ifndef ZORV_SAMPLE_CONVERTER_H
#define ZORV_SAMPLE_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// Turns the pixel data of one file into voxels, in two passes so that a
// series can be converted slice by slice on several threads:
// - copy: every sample's stored bits taken out of it (shifted down from its
//   high bit and masked, signed ones sign-extended, MONOCHROME1 ones
//   inverted so that low values show dark) into the voxel array; returns
//   the range of the values the voxels stand for (rescaled where the
//   modality rescales);
// - rescale (16-bit rescaled modalities only, once the range of the whole
//   volume is known): every sample replaced by its rescaled value, fitted
//   into the unsigned 16-bit voxel so that the order of the values is kept.
// Both are free of shared state.
class zorvSampleConverter
{
public:
    enum Rule
    {
        STORED,
        RESCALED,
        RESCALED_REPORTING_RANGE
    };

    struct Format
    {
        int scalarType;
        unsigned bitsStored;
        Rule rule;
        // The bit of the highest stored bit; the stored bits lie from
        // highBit + 1 - bitsStored up to it.
        unsigned highBit;
        // MONOCHROME1: the lowest stored value is the brightest.
        bool inverted = false;
    };

    struct Rescale
    {
        float slope;
        float intercept;
    };

    struct Range
    {
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();

        bool empty() const { return lowest > highest; }
        void widen(int value);
        void merge(const Range& other);
    };

    // How rescaled values t become voxels: (t - offset) / divisor. The
    // identity when every value fits the unsigned 16-bit voxel; otherwise
    // the smallest value moves to 0 and, for a range wider than 65535, the
    // values are divided down, so the order is kept and divisor x voxel +
    // offset is the true value (to within the divisor).
    struct Fit
    {
        std::int64_t offset = 0;
        std::int64_t divisor = 1;

        bool identity() const { return offset == 0 && divisor == 1; }
        static Fit of(const Range& values);
    };

    // Voxels whose rescaled value lay outside the unsigned 16-bit range, for
    // the modality that reports them.
    struct RangeReport
    {
        std::size_t above = 0;
        std::size_t below = 0;
    };

    static bool handles(int scalarType);
    static unsigned bytesPerSample(int scalarType);
    static bool rescalesInPlace(const Format& format);

    // The stored bits of a sample as it lies (a 16-bit one in host order),
    // shifted down and masked, neither sign-extended nor inverted.
    static unsigned storedBits(const Format& format, unsigned sample);

    // length bytes of samples from in to out, which may be in itself.
    static Range copy(const Format& format, const Rescale& rescale, const unsigned char* in, std::size_t length,
                      char* out);
    // The range of the values of samples whose stored values span stored.
    static Range rescaledRange(const Range& stored, const Rescale& rescale);
    // Whether rescale would change any sample: unsigned samples with slope 1
    // and intercept 0 that fit already are their own values.
    static bool changesSamples(const Format& format, const Rescale& rescale, const Fit& fit);
    static void rescale(const Format& format, const Rescale& rescale, const Fit& fit, std::uint16_t* samples,
                        std::size_t count, RangeReport* report);
    // The message lines of a report, as the modality writes them.
    static std::string reportLines(const RangeReport& report);

    // Truncation toward zero that stays defined for values an int cannot
    // hold.
    static int truncate(float value);
    // The value a rescaled sample stands for, before fitting.
    static float rescaled(int sample, const Rescale& rescale);
};

#endif
