/*
 * Checks the two forms of GetGrayScaleTF: given a bit count it makes a 256-entry ramp, and without
 * one a curve whose length follows from its nodes. The helpers table and curve call one form each,
 * copy the returned array into a vector and free it, so the tests compare plain values. A kind
 * number is read separately by each form: 3 is unknown to the first but gives a cubic curve in the
 * second.
 */
#include "zorvGrayScale.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> table(int kind, int node1, int node2, unsigned short bits)
{
    int size = -1;
    // Starts null so that a call which sets no table ends as an empty vector.
    unsigned char* raw = nullptr;
    zorvGrayScale::GetGrayScaleTF(kind, node1, node2, &size, &raw, bits);
    const std::unique_ptr<unsigned char[]> owned(raw);
    return raw ? std::vector<unsigned char>(raw, raw + size) : std::vector<unsigned char>();
}

std::vector<unsigned char> curve(int kind, int node1, int node2)
{
    int size = -1;
    unsigned char* raw = nullptr;
    zorvGrayScale::GetGrayScaleTF(kind, node1, node2, &size, &raw);
    const std::unique_ptr<unsigned char[]> owned(raw);
    return raw ? std::vector<unsigned char>(raw, raw + size) : std::vector<unsigned char>();
}

TEST(zorvGrayScale, RampIsTheSameForEightAndSixteenBits)
{
    const LogCapture log("zorv.renderer.tables");
    const auto eight = table(4, 0, 1 << 8, 8);
    const auto sixteen = table(4, 0, 1 << 16, 16);
    const std::string report = log.text();
    ASSERT_EQ(eight.size(), 256u);
    EXPECT_EQ(eight, sixteen);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(eight[j], static_cast<unsigned char>(j * 255 / 256)) << "entry " << j;
    // Sixteen-bit nodes are brought to the 256-entry scale before they are logged: 65536 is
    // reported as 256.
    EXPECT_EQ(report, "node1 = 0, node2 = 256\nnode1 = 0, node2 = 256\n");
}

TEST(zorvGrayScale, RampIsZeroOutsideItsNodes)
{
    const auto ramp = table(4, 64, 128, 8);
    ASSERT_EQ(ramp.size(), 256u);
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ(ramp[j], 0);
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ(ramp[64 + j], static_cast<unsigned char>(j / 64.0 * 255.0));
    // The upper node itself is outside the ramp: entry 127 is 251, entry 128 is 0.
    for (int j = 128; j < 256; ++j)
        EXPECT_EQ(ramp[j], 0);
}

TEST(zorvGrayScale, NodesBeyondTheVolumeRangeStayInsideTheTable)
{
    // The slope still comes from the full node distance of 1280, so entry 0 is already 256 / 1280
    // x 255 = 51.
    const auto wide = table(4, -256, 1024, 8);
    ASSERT_EQ(wide.size(), 256u);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(wide[j], static_cast<unsigned char>((j + 256) / 1280.0 * 255.0)) << "entry " << j;
}

TEST(zorvGrayScale, UnknownKindsLeaveTheOutputsAlone)
{
    int size = -1;
    unsigned char sentinel = 0;
    unsigned char* out = &sentinel;
    zorvGrayScale::GetGrayScaleTF(3, 0, 256, &size, &out, 8);
    zorvGrayScale::GetGrayScaleTF(7, 0, 256, &size, &out);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(out, &sentinel);
}

TEST(zorvGrayScale, CurvesRiseFromZeroToFullOverTheirNodes)
{
    // Nodes 10 and 13 give 13 - 10 + 2 = 5 entries, with t = j / 4.
    EXPECT_EQ(curve(1, 10, 13), (std::vector<unsigned char>{0, 63, 127, 191, 255}));
    EXPECT_EQ(curve(2, 0, 3), (std::vector<unsigned char>{0, 15, 63, 143, 255}));
    EXPECT_EQ(curve(3, 0, 3), (std::vector<unsigned char>{0, 3, 31, 107, 255}));
    EXPECT_TRUE(curve(1, 5, 2).empty());
}

TEST(zorvGrayScale, ExponentialCurveSaturatesInsteadOfWrapping)
{
    // 255 ln(9t + 1) passes 255 at t = (e - 1) / 9; past it the entries stay
    // at 255 rather than dropping back to their low eight bits.
    const auto exponential = curve(0, 0, 98);
    ASSERT_EQ(exponential.size(), 100u);
    EXPECT_EQ(exponential[9], static_cast<unsigned char>(255.0 * std::log(9.0 * 9.0 / 99.0 + 1.0)));
    for (size_t j = 1; j < exponential.size(); ++j)
        EXPECT_GE(exponential[j], exponential[j - 1]) << "entry " << j;
    EXPECT_EQ(exponential.back(), 255);
}

} // namespace
