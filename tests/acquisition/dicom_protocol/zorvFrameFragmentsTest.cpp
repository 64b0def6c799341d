// Which fragments make each frame: the offset tables where they are sound,
// the codestreams' markers where they are not, and a reason where neither
// gives the frames.

#include "zorvFrameFragments.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Codestream = zorvFrameFragments::Codestream;

// A JPEG 2000 codestream of n bytes cut into pieces of the given lengths
// (the last takes the rest): SOC and SIZ first, EOC and a padding zero last.
std::vector<Bytes> j2kPieces(std::vector<std::size_t> lengths)
{
    Bytes stream = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29};
    stream.resize(30, 0x11);
    stream.insert(stream.end(), {0xFF, 0xD9, 0x00});
    std::vector<Bytes> pieces;
    std::size_t at = 0;
    for (std::size_t n : lengths) {
        pieces.emplace_back(stream.begin() + long(at), stream.begin() + long(at + n));
        at += n;
    }
    pieces.emplace_back(stream.begin() + long(at), stream.end());
    return pieces;
}

std::string le(const std::vector<std::uint64_t>& numbers, unsigned width)
{
    std::string bytes;
    for (std::uint64_t n : numbers)
        for (unsigned b = 0; b < width; ++b)
            bytes.push_back(char(n >> (8 * b) & 0xFF));
    return bytes;
}

struct Layout {
    std::vector<Bytes> fragments;
    std::vector<std::uint64_t> itemOffsets;
};

// Frames of three fragments each (8, 10 and the rest), and where each
// frame's first item lies.
Layout framesOfThree(std::size_t frames, bool emptyAfter)
{
    Layout layout;
    std::uint64_t at = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        layout.itemOffsets.push_back(at);
        for (Bytes& piece : j2kPieces({8, 10})) {
            at += 8 + piece.size();
            layout.fragments.push_back(std::move(piece));
        }
    }
    if (emptyAfter)
        layout.fragments.emplace_back();
    return layout;
}

std::vector<zorvFrameFragments::Fragment> viewOf(const std::vector<Bytes>& fragments)
{
    std::vector<zorvFrameFragments::Fragment> view;
    for (const Bytes& f : fragments)
        view.push_back({f.data(), f.size()});
    return view;
}

struct TableCase {
    const char* name;
    // Offsets of the basic table, extended table and its lengths, as a
    // function of the true item offsets; empty for none.
    std::vector<std::uint64_t> (*basic)(const std::vector<std::uint64_t>&);
    std::vector<std::uint64_t> (*extended)(const std::vector<std::uint64_t>&);
    std::vector<std::uint64_t> (*lengths)(const std::vector<std::uint64_t>&);
};

std::vector<std::uint64_t> none(const std::vector<std::uint64_t>&)
{
    return {};
}
std::vector<std::uint64_t> same(const std::vector<std::uint64_t>& offsets)
{
    return offsets;
}
// Offsets of fragments that exist but start no frame: the second and the
// third fragments of the first frame.
std::vector<std::uint64_t> atInnerFragments(const std::vector<std::uint64_t>&)
{
    return {0, 16, 34};
}
std::vector<std::uint64_t> insideFragments(const std::vector<std::uint64_t>& offsets)
{
    return {0, offsets[1] + 2, offsets[2] + 2};
}
std::vector<std::uint64_t> falling(const std::vector<std::uint64_t>& offsets)
{
    return {0, offsets[2], offsets[1]};
}
std::vector<std::uint64_t> tooLong(const std::vector<std::uint64_t>&)
{
    return {1000, 1000, 1000};
}
std::vector<std::uint64_t> fitting(const std::vector<std::uint64_t>&)
{
    return {33, 33, 33};
}

class FramesOverFragments : public testing::TestWithParam<std::tuple<TableCase, bool>> {};

// Whatever the tables say, every frame comes out whole: its three
// fragments, the empty one after the last frame going with it.
TEST_P(FramesOverFragments, GathersEachFrameWhole)
{
    const TableCase& table = std::get<0>(GetParam());
    const bool empty = std::get<1>(GetParam());
    const Layout layout = framesOfThree(3, empty);
    const zorvFrameFragments::Tables tables{le(table.basic(layout.itemOffsets), 4),
                                            le(table.extended(layout.itemOffsets), 8),
                                            le(table.lengths(layout.itemOffsets), 8)};
    const zorvFrameFragments found = zorvFrameFragments::of(viewOf(layout.fragments), tables, 3, Codestream::JPEG_2000);
    ASSERT_EQ(found.fault(), "");
    ASSERT_EQ(found.frames().size(), 3u);
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(found.frames()[f].first, 3 * f) << "frame " << f;
        EXPECT_EQ(found.frames()[f].end, f == 2 ? layout.fragments.size() : 3 * f + 3) << "frame " << f;
    }
    EXPECT_FALSE(found.oneFragmentEach(layout.fragments.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FramesOverFragments,
    testing::Combine(testing::Values(TableCase{"none", none, none, none}, TableCase{"basic", same, none, none},
                                     TableCase{"extended", none, same, fitting},
                                     TableCase{"basic at inner fragments", atInnerFragments, none, none},
                                     TableCase{"basic inside fragments", insideFragments, none, none},
                                     TableCase{"basic falling", falling, none, none},
                                     TableCase{"extended at inner fragments", same, atInnerFragments, none},
                                     TableCase{"extended lengths too long", none, same, tooLong}),
                     testing::Bool()),
    [](const testing::TestParamInfo<FramesOverFragments::ParamType>& info) {
        std::string name = std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? " empty" : "");
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(FrameFragments, OneFragmentEachNeedsNoGathering)
{
    std::vector<Bytes> fragments;
    for (int f = 0; f < 2; ++f)
        fragments.push_back(j2kPieces({}).front());
    const zorvFrameFragments found = zorvFrameFragments::of(viewOf(fragments), {}, 2, Codestream::JPEG_2000);
    EXPECT_EQ(found.fault(), "");
    EXPECT_TRUE(found.oneFragmentEach(fragments.size()));
}

// A JPEG codestream's SOI inside a frame that has not ended starts no
// frame: the fragments make one codestream, not the two frames asked for.
TEST(FrameFragments, SaysHowManyCodestreamsTheMarkersGive)
{
    const std::vector<Bytes> fragments = {{0xFF, 0xD8, 0xFF, 0xC3, 0x11, 0x22}, {0xFF, 0xD8, 0xFF, 0x11, 0xFF, 0xD9}};
    const zorvFrameFragments found = zorvFrameFragments::of(viewOf(fragments), {}, 2, Codestream::JPEG);
    EXPECT_EQ(found.fault(), "holds 1 codestream (by their markers) in 2 fragments, for 2 frames");
}

TEST(FrameFragments, RefusesDataThatStartsNoCodestream)
{
    struct Case {
        std::vector<Bytes> fragments;
        Codestream codestream;
        const char* fault;
    };
    const Case cases[] = {
        // A JPEG 2000 file whose stream is wrapped in a JP2 box.
        {{{0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50}},
         Codestream::JPEG_2000,
         "starts with a fragment that starts no codestream"},
        {{{}, {}}, Codestream::JPEG, "holds no codestream"},
        {{}, Codestream::JPEG, "holds no frames"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorvFrameFragments::of(viewOf(c.fragments), {}, 1, c.codestream).fault(), c.fault);
}

} // namespace
