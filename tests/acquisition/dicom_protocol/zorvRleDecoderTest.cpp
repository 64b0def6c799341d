// The DICOM helper's RLE decoder on frames built byte by byte: the segment
// order of the standard decoded into whole samples, and every frame that is
// not one of its image refused with the reason.

#include "zorvRleDecoder.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A frame header of the given segment offsets, then the segments' bytes.
Bytes frameOf(std::vector<std::uint32_t> offsets, const Bytes& segments, std::uint32_t declared = 0)
{
    Bytes frame;
    const auto put32 = [&frame](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put32(declared ? declared : std::uint32_t(offsets.size()));
    offsets.resize(15, 0);
    for (const std::uint32_t offset : offsets)
        put32(offset);
    frame.insert(frame.end(), segments.begin(), segments.end());
    return frame;
}

struct FrameCase {
    const char* label;
    zorvRleDecoder::Image image;
    Bytes frame;
    // The decoded bytes, or the reason the frame is refused.
    Bytes decoded;
    const char* refusal;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.label;
}

class RleFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(RleFrame, DecodesInTheStandardsOrderOrSaysWhy)
{
    const FrameCase& c = GetParam();
    Bytes out(zorvRleDecoder::frameLength(c.image), 0xAA);
    const std::string why = zorvRleDecoder::decodeFrame(c.image, c.frame.data(), c.frame.size(), out.data());
    if (c.refusal) {
        EXPECT_EQ(why, c.refusal);
        return;
    }
    EXPECT_EQ(why, "");
    EXPECT_EQ(out, c.decoded);
}

const zorvRleDecoder::Image GREY8{1, 4, 1, 1};
const zorvRleDecoder::Image GREY16{1, 2, 1, 2};
const zorvRleDecoder::Image RGB16{1, 2, 3, 2};

INSTANTIATE_TEST_SUITE_P(
    Frames, RleFrame,
    testing::Values(
        FrameCase{"literal_run", GREY8, frameOf({64}, {3, 1, 2, 3, 4}), {1, 2, 3, 4}, nullptr},
        FrameCase{"repeat_run", GREY8, frameOf({64}, {0xFD, 9}), {9, 9, 9, 9}, nullptr},
        // 128 is no run at all.
        FrameCase{"no_op_between_runs", GREY8, frameOf({64}, {0, 1, 0x80, 0xFE, 2}), {1, 2, 2, 2}, nullptr},
        // Runs may go past the image (padding), and bytes may follow it.
        FrameCase{"run_past_the_image", GREY8, frameOf({64}, {0xF9, 5, 0, 0}), {5, 5, 5, 5}, nullptr},
        FrameCase{"literal_cut_past_the_image", GREY8, frameOf({64}, {9, 1, 2, 3, 4}), {1, 2, 3, 4}, nullptr},
        // The most significant byte's segment comes first; a sample's bytes
        // come out little endian.
        FrameCase{"sixteen_bits",
                  GREY16,
                  frameOf({64, 68}, {1, 0x12, 0x34, 0x80, 1, 0x56, 0x78, 0x80}),
                  {0x56, 0x12, 0x78, 0x34},
                  nullptr},
        FrameCase{"sixteen_bit_colour",
                  RGB16,
                  SyntheticDicom::rleFrameOf({0x1234, 0x5678, 0x9ABC, 0x0102, 0x0304, 0x0506}, 3, 2),
                  {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05},
                  nullptr},
        FrameCase{"shorter_than_its_header", GREY8, Bytes(63, 0), {}, "holds a frame shorter than its header"},
        FrameCase{"too_few_segments",
                  GREY16,
                  frameOf({64}, {1, 1, 2}),
                  {},
                  "holds frames of 1 segments where its samples need 2"},
        FrameCase{"segment_count_beyond_its_table",
                  GREY8,
                  frameOf({64}, {3, 1, 2, 3, 4}, 1000000),
                  {},
                  "holds frames of 1000000 segments where its samples need 1"},
        FrameCase{"segment_inside_the_header",
                  GREY8,
                  frameOf({60}, {3, 1, 2, 3, 4}),
                  {},
                  "holds a segment offset outside its frame"},
        FrameCase{"segment_past_the_frame",
                  GREY8,
                  frameOf({80}, {3, 1, 2, 3, 4}),
                  {},
                  "holds a segment offset outside its frame"},
        FrameCase{"segments_out_of_order",
                  GREY16,
                  frameOf({66, 64}, {0, 1, 0, 2, 0, 3}),
                  {},
                  "holds a segment offset outside its frame"},
        FrameCase{
            "segment_ending_early", GREY8, frameOf({64}, {1, 1, 2}), {}, "holds a segment that ends before the image"},
        FrameCase{"repeat_run_without_its_byte",
                  GREY8,
                  frameOf({64}, {0xFD}),
                  {},
                  "holds a segment that ends before the image"}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.label); });

} // namespace
