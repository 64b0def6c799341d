/*
 * Checks the conversion of interleaved RGB samples to one grey sample a pixel, and the smallest
 * and largest grey it returns. Expected and given values are written as 16-bit numbers, and
 * samples packs them into the one- or two-byte buffers that fromRgb reads and writes.
 */
#include "zorvLuminance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// rgb holds three values a pixel and grey one, so grey.size() is also the pixel count.
struct Case {
    const char* name;
    std::vector<std::uint16_t> rgb;
    std::vector<std::uint16_t> grey;
};

// The samples of `values` at `bytes` bytes each, in host order.
std::vector<char> samples(const std::vector<std::uint16_t>& values, unsigned bytes)
{
    std::vector<char> out(values.size() * bytes);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (bytes == 1) {
            out[i] = static_cast<char>(values[i]);
        } else {
            std::memcpy(out.data() + 2 * i, &values[i], 2);
        }
    }
    return out;
}

// Weights 0.299, 0.587 and 0.114, rounded to the nearest sample value.
TEST(zorvLuminance, EachPixelBecomesItsWeightedSumRounded)
{
    const Case eightBit[] = {
        {"primaries", {255, 0, 0, 0, 255, 0, 0, 0, 255}, {76, 150, 29}},
        {"greys keep their value", {0, 0, 0, 128, 128, 128, 255, 255, 255}, {0, 128, 255}},
        {"a mixed colour", {10, 20, 30}, {18}},
    };
    for (const Case& c : eightBit) {
        SCOPED_TRACE(c.name);
        const std::vector<char> in = samples(c.rgb, 1);
        // 0x55 is 85, which no case expects, so a pixel left unwritten fails the comparison.
        std::vector<char> out(c.grey.size(), 0x55);
        zorvLuminance::fromRgb(in.data(), c.grey.size(), 1, out.data());
        EXPECT_EQ(out, samples(c.grey, 1));
    }
    // Sixteen-bit samples use the whole range, white staying white.
    const std::vector<char> in = samples({65535, 0, 0, 65535, 65535, 65535, 1000, 2000, 3000}, 2);
    std::vector<char> out(6);
    // The last pixel gives 299 + 1174 + 342 = 1815.
    const zorvLuminance::Range range = zorvLuminance::fromRgb(in.data(), 3, 2, out.data());
    EXPECT_EQ(out, samples({19595, 65535, 1815}, 2));
    EXPECT_EQ(range.smallest, 1815u);
    EXPECT_EQ(range.largest, 65535u);
}

TEST(zorvLuminance, TheRangeIsThatOfTheLuminanceNotOfTheSamples)
{
    // A pure red image: its samples reach 255, its luminance 76 only.
    const std::vector<char> in = samples({255, 0, 0, 200, 0, 0}, 1);
    std::vector<char> out(2);
    // 200 x 0.299 = 59.8 rounds to 60, and 255 x 0.299 = 76.2 to 76.
    const zorvLuminance::Range range = zorvLuminance::fromRgb(in.data(), 2, 1, out.data());
    EXPECT_EQ(range.smallest, 60u);
    EXPECT_EQ(range.largest, 76u);
    // With no pixels, null buffers are accepted and the largest value is 0.
    EXPECT_EQ(zorvLuminance::fromRgb(nullptr, 0, 1, nullptr).largest, 0u);
}

} // namespace
