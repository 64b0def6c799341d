#ifndef ZORV_SAMPLE_CONVERTER_H
#define ZORV_SAMPLE_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <limits>

// Turns the pixel data of one file into voxels, in two passes so that a
// volume can be converted slice by slice, or frame by frame, on several
// threads:
// - copy: every sample's stored bits taken out of it (shifted down from its
//   high bit and masked, signed ones sign-extended, MONOCHROME1 ones
//   inverted so that low values show dark) into the voxel array; returns
//   the range of the values it leaves there. The values a lossy codec
//   decodes may lie past the stored range: they are clamped to it, not
//   masked, which would wrap the brightest round to the darkest;
// - map, once the ranges of the whole volume are known (zorvVolumeScale):
//   every value replaced by its voxel.
// Both are free of shared state.
class zorvSampleConverter {
public:
    struct Format {
        int scalarType;
        unsigned bitsStored;
        // The bit of the highest stored bit; the stored bits lie from
        // highBit + 1 - bitsStored up to it.
        unsigned highBit;
        // MONOCHROME1: the lowest stored value is the brightest.
        bool inverted = false;
        // The bits of the values a lossy codec decoded, where they are
        // more than the stored ones (0 otherwise): each sample's low
        // lossyPrecision bits are its value (sign-extended from the top
        // one where signed), shifted down and clamped to the stored range.
        unsigned lossyPrecision = 0;
    };

    // A file's Rescale Slope and Intercept, as it writes them.
    struct Rescale {
        double slope;
        double intercept;

        bool operator==(const Rescale& other) const { return slope == other.slope && intercept == other.intercept; }
        bool operator!=(const Rescale& other) const { return !(*this == other); }
    };

    struct Range {
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        // How many values were clamped to the stored range.
        std::uint64_t clamped = 0;

        bool empty() const { return lowest > highest; }
        void widen(int value);
        void merge(const Range& other);
    };

    // How the values copy leaves become voxels: exactly, as factor x value
    // + offset, or fitted, as the nearest of the voxels step apart from
    // lowest of the true value slope x value + intercept (within 0 and
    // top).
    struct Mapping {
        bool fitted = false;
        std::int64_t factor = 1;
        std::int64_t offset = 0;
        double slope = 1;
        double intercept = 0;
        double lowest = 0;
        double step = 1;
        std::int64_t top = 65535;

        bool identity() const { return !fitted && factor == 1 && offset == 0; }
        std::int64_t voxelOf(int value) const;
    };

    static bool handles(int scalarType);
    static unsigned bytesPerSample(int scalarType);
    static bool isSigned(int scalarType);

    // The stored bits of a sample as it lies (a 16-bit one in host order),
    // shifted down and masked, neither sign-extended nor inverted.
    static unsigned storedBits(const Format& format, unsigned sample);
    // The rescale that gives the true value of a value copy leaves: the
    // file's, turned round for inverted samples.
    static Rescale ofCopied(const Format& format, const Rescale& rescale);

    // length bytes of samples from in to out, which may be in itself.
    static Range copy(const Format& format, const unsigned char* in, std::size_t length, char* out);
    // The length bytes of values copy left at samples replaced by their
    // voxels.
    static void map(const Format& format, const Mapping& mapping, char* samples, std::size_t length);
};

#endif
