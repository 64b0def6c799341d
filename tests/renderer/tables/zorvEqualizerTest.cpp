#include "zorvEqualizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Table {
    std::unique_ptr<unsigned short[]> entries;
    unsigned int size = 0;
};

Table equalize(const std::vector<unsigned short>& voxels, int bits, int max)
{
    unsigned short* raw = nullptr;
    Table table;
    table.size =
        zorvEqualizer::EqualizeHistogram(static_cast<int>(voxels.size()), 1, 1, voxels.data(), bits, max, &raw);
    table.entries.reset(raw);
    return table;
}

// 8-bit volumes hold one byte per voxel: the buffer is exactly that long, so
// a reader that took them as 16-bit values would run past it.
Table equalizeBytes(const std::vector<unsigned char>& voxels, int bits, int max)
{
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[voxels.size()]);
    std::copy(voxels.begin(), voxels.end(), buffer.get());
    unsigned short* raw = nullptr;
    Table table;
    table.size = zorvEqualizer::EqualizeHistogram(
        static_cast<int>(voxels.size()), 1, 1, reinterpret_cast<const unsigned short*>(buffer.get()), bits, max, &raw);
    table.entries.reset(raw);
    return table;
}

TEST(zorvEqualizer, EightBitRampMapsOntoItself)
{
    std::vector<unsigned char> ramp(256);
    for (int v = 0; v < 256; ++v)
        ramp[v] = static_cast<unsigned char>(v);
    const Table table = equalizeBytes(ramp, 8, 255);
    ASSERT_EQ(table.size, 256u);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(table.entries[v], v) << "value " << v;
}

TEST(zorvEqualizer, SixteenBitRampSpreadsOverTheFullRange)
{
    // A volume 32 x 25 x 5 holding each value 0..999 four times.
    std::vector<unsigned short> voxels(4000);
    for (size_t i = 0; i < voxels.size(); ++i)
        voxels[i] = static_cast<unsigned short>(i % 1000);
    unsigned short* raw = nullptr;
    const unsigned int size = zorvEqualizer::EqualizeHistogram(32, 25, 5, voxels.data(), 16, 999, &raw);
    const std::unique_ptr<unsigned short[]> table(raw);
    ASSERT_EQ(size, 1000u);
    for (int v = 0; v < 1000; ++v) {
        // (c[v] - cmin) / (N - cmin) x 65535 with c[v] = 4 (v + 1), cmin = 4.
        const auto expected = static_cast<unsigned short>(4.0 * v / (4000.0 - 4.0) * 65535.0);
        EXPECT_EQ(table[v], expected) << "value " << v;
    }
    EXPECT_EQ(table[999], 65535);
}

TEST(zorvEqualizer, TwoValueVolumeSendsItsLowValueToZeroAndItsHighValueToTheTop)
{
    std::vector<unsigned short> voxels(64, 100);
    std::fill(voxels.begin() + 32, voxels.end(), 200);
    const Table table = equalize(voxels, 16, 200);
    ASSERT_EQ(table.size, 201u);
    for (int v = 0; v < 200; ++v)
        EXPECT_EQ(table.entries[v], 0) << "value " << v;
    EXPECT_EQ(table.entries[200], 65535);
}

TEST(zorvEqualizer, AllEqualVolumeGivesATableOfZeros)
{
    // N equals the smallest cumulative count: the quotient would be 0 / 0.
    for (const int bits : {8, 16}) {
        const Table table = bits == 8 ? equalizeBytes(std::vector<unsigned char>(27, 7), bits, 10)
                                      : equalize(std::vector<unsigned short>(27, 7), bits, 10);
        ASSERT_EQ(table.size, 11u);
        for (unsigned int v = 0; v < table.size; ++v)
            EXPECT_EQ(table.entries[v], 0) << bits << " bits, value " << v;
    }
}

struct SizeCase {
    const char* name;
    int max;
    unsigned int entries;
};

class zorvEqualizerSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(zorvEqualizerSize, TableHoldsOneEntryPerValueUpToTheLargest)
{
    const std::vector<unsigned short> voxels = {0, 0, 1, 1};
    const Table table = equalize(voxels, 16, GetParam().max);
    EXPECT_EQ(table.size, GetParam().entries);
    ASSERT_NE(table.entries, nullptr);
    EXPECT_EQ(table.entries[0], 0);
    // The last reported entry is inside the table (the sanitizer trees check
    // the bound); past value 1 every voxel is counted.
    EXPECT_EQ(table.entries[table.size - 1], table.size > 1 ? 65535 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, zorvEqualizerSize,
                         ::testing::Values(SizeCase{"LargestZero", 0, 1u},
                                           // The value read as unsigned would ask for about 4 G entries.
                                           SizeCase{"NegativeLargest", -1000, 1u},
                                           SizeCase{"NoVoxelLoaded", -2147483647 - 1, 1u},
                                           // Rescaled MRI values can pass 65535: the count needs 32 bits.
                                           SizeCase{"LargestBeyondSixteenBits", 80000, 80001u}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(zorvEqualizer, EntriesBeyondTheLevelsRepeatTheTopLevel)
{
    // An 8-bit volume whose rescaled largest value is past its 256 levels.
    std::vector<unsigned char> voxels = {10, 20, 30, 255};
    const Table table = equalizeBytes(voxels, 8, 300);
    ASSERT_EQ(table.size, 301u);
    EXPECT_EQ(table.entries[10], 0);
    EXPECT_EQ(table.entries[255], 255);
    for (int v = 256; v <= 300; ++v)
        EXPECT_EQ(table.entries[v], 255) << "value " << v;
}

TEST(zorvEqualizer, VoxelsBeyondTheLevelsCountAtTheTopLevel)
{
    // 12 levels' worth of bits, but voxels up to 65535.
    const std::vector<unsigned short> voxels = {0, 1000, 5000, 65535};
    const Table table = equalize(voxels, 12, 4095);
    ASSERT_EQ(table.size, 4096u);
    EXPECT_EQ(table.entries[0], 0);
    EXPECT_EQ(table.entries[1000], static_cast<unsigned short>(1.0 / 3.0 * 4095.0));
    EXPECT_EQ(table.entries[4095], 4095);
}

} // namespace
