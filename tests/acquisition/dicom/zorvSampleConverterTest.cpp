// The values a lossy codec decodes, taken out of their samples: clamped to
// the stored range where the stream is wider than the stored bits (never
// masked, which wraps them round), and masked as stored bits otherwise.

#include "zorvSampleConverter.h"

#include <gdcmPixelFormat.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct ClampCase {
    const char* label;
    zorvSampleConverter::Format format;
    std::vector<unsigned> samples;
    std::vector<int> values;
    std::uint64_t clamped;
};

void PrintTo(const ClampCase& c, std::ostream* os)
{
    *os << c.label;
}

zorvSampleConverter::Format format(int type, unsigned stored, unsigned precision, bool inverted = false,
                                   unsigned highBit = 0)
{
    zorvSampleConverter::Format f{type, stored, highBit ? highBit : stored - 1, inverted};
    f.lossyPrecision = precision;
    return f;
}

constexpr int U8 = gdcm::PixelFormat::UINT8;
constexpr int U16 = gdcm::PixelFormat::UINT16;
constexpr int S16 = gdcm::PixelFormat::INT16;

class LossyValues : public testing::TestWithParam<ClampCase> {};

TEST_P(LossyValues, AreClampedToTheStoredRange)
{
    const ClampCase& c = GetParam();
    const unsigned width = zorvSampleConverter::bytesPerSample(c.format.scalarType);
    std::vector<unsigned char> in;
    for (const unsigned s : c.samples) {
        in.push_back(static_cast<unsigned char>(s));
        if (width == 2)
            in.push_back(static_cast<unsigned char>(s >> 8));
    }
    std::vector<char> out(in.size());
    const zorvSampleConverter::Range range = zorvSampleConverter::copy(c.format, in.data(), in.size(), out.data());
    std::vector<int> values;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const unsigned char* v = reinterpret_cast<const unsigned char*>(out.data()) + i * width;
        values.push_back(width == 1
                             ? int(v[0])
                             : (zorvSampleConverter::isSigned(c.format.scalarType) ? int(std::int16_t(v[0] | v[1] << 8))
                                                                                   : int(v[0] | v[1] << 8)));
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(range.clamped, c.clamped);
}

// Samples of 16 bits enough to cover the block of the vector loop and its
// remainder: 17 of the same value.
std::vector<unsigned> seventeen(unsigned sample)
{
    return std::vector<unsigned>(17, sample);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LossyValues,
    testing::Values(
        ClampCase{"unsigned_12_of_16_past_the_top",
                  format(U16, 12, 16),
                  {6144, 4095, 4096, 0, 100},
                  {4095, 4095, 4095, 0, 100},
                  2},
        ClampCase{"unsigned_12_of_16_whole_blocks", format(U16, 12, 16), seventeen(5000), std::vector<int>(17, 4095),
                  17},
        // Sign-extended from the stream's sixteen bits, then clamped.
        ClampCase{"signed_12_of_16", format(S16, 12, 16), {0x0801, 0xF7FD, 0xFFFF, 0x07FF}, {2047, -2048, -1, 2047}, 2},
        // Clamped first, then shown inverted.
        ClampCase{"monochrome1", format(U16, 12, 16, true), {5000, 10}, {0, 4085}, 1},
        ClampCase{"unsigned_6_of_8", format(U8, 6, 8), {70, 63, 5}, {63, 63, 5}, 1},
        // Shifted down from its high bit before it is clamped.
        ClampCase{"high_bit_moved", format(U16, 8, 16, false, 11), {0x1000, 0x0FF0, 0x0010}, {255, 255, 1}, 1},
        // A stream no wider than the stored bits keeps them masked, as
        // a lossless one does whatever its precision.
        ClampCase{"no_wider_than_stored", format(U16, 12, 12), {0x1005, 0x0FFF}, {5, 4095}, 0},
        ClampCase{"lossless", format(U16, 12, 0), {0x1005, 6144}, {5, 2048}, 0}),
    [](const testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.label); });

} // namespace
