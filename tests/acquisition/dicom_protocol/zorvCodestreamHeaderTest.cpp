// The loader's reading of a codestream's own header, on headers built
// byte by byte: what each codec's frame header says, what its colour
// markers say, and headers cut short or malformed read as none.

#include "zorvCodestreamHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Big-endian, as both JPEG and JPEG 2000 store their numbers: 0xFF4F goes out as FF, 4F. Bits
// above the sixteenth are dropped by the casts.
void put16(Bytes& out, unsigned v)
{
    out.insert(out.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
}

void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// SOC, SIZ of an image of the given extent and offset with one Ssiz for
// every component, COD of the given wavelet (0 irreversible), then a tile.
Bytes j2k(std::uint32_t columns, std::uint32_t rows, const std::vector<unsigned char>& ssiz, unsigned wavelet,
          std::uint32_t offset = 0)
{
    Bytes b;
    put16(b, 0xFF4F);
    put16(b, 0xFF51);
    // A segment's length counts its own two bytes but not the marker, so one component gives 41
    // and three give 47.
    put16(b, unsigned(38 + 3 * ssiz.size()));
    put16(b, 0);
    // The far corner on the reference grid, not the width: 7 columns at offset 100 are written as
    // 107 and 100, and the reader has to subtract to get 7.
    put32(b, columns + offset);
    put32(b, rows + offset);
    put32(b, offset);
    put32(b, offset);
    put32(b, columns);
    put32(b, rows);
    put32(b, 0);
    put32(b, 0);
    put16(b, unsigned(ssiz.size()));
    // Ssiz holds the bit depth less one in its low seven bits and the sign in the top one: 11
    // means 12 bits unsigned, 0x8F means 16 bits signed. The two ones are the subsampling steps.
    for (const unsigned char s : ssiz)
        b.insert(b.end(), {s, 1, 1});
    put16(b, 0xFF52);
    // The wavelet is the last byte of the segment, and the tests expect lossy to follow from it: 0
    // is lossy, 1 is not.
    b.insert(b.end(),
             {0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x04, 0x04, 0x00, static_cast<unsigned char>(wavelet)});
    // A tile-part header with no tile data behind it, which is as far as reading the header needs
    // to go.
    put16(b, 0xFF90);
    b.insert(b.end(), {0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1});
    return b;
}

// The same codestream in a JP2 file: its signature box, then the
// codestream box.
Bytes jp2(const Bytes& codestream)
{
    Bytes b = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    // Four bytes of length plus the sixteen that follow make 20. No box here repeats the image's
    // extent or depth, so they can come only from the codestream.
    put32(b, 20);
    b.insert(b.end(), {'f', 't', 'y', 'p', 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    // A box's length includes its own eight bytes of length and type.
    put32(b, std::uint32_t(8 + codestream.size()));
    b.insert(b.end(), {'j', 'p', '2', 'c'});
    b.insert(b.end(), codestream.begin(), codestream.end());
    return b;
}

// SOI, the segments given, a frame header of the marker, then a scan
// header of the NEAR given.
Bytes jpeg(unsigned sof, unsigned precision, unsigned rows, unsigned columns, const Bytes& ids,
           const Bytes& segments = {}, unsigned near = 0)
{
    Bytes b = {0xFF, 0xD8};
    b.insert(b.end(), segments.begin(), segments.end());
    put16(b, sof);
    // With one component the segment is 11 bytes, 13 with its marker; the cut lengths and the
    // copied frame in the cases below rely on this.
    put16(b, unsigned(8 + 3 * ids.size()));
    b.push_back(static_cast<unsigned char>(precision));
    put16(b, rows);
    put16(b, columns);
    b.push_back(static_cast<unsigned char>(ids.size()));
    // Sampling factors of 1 by 1 and quantisation table 0.
    for (const unsigned char id : ids)
        b.insert(b.end(), {id, 0x11, 0});
    put16(b, 0xFFDA);
    put16(b, unsigned(6 + 2 * ids.size()));
    b.push_back(static_cast<unsigned char>(ids.size()));
    for (const unsigned char id : ids)
        b.insert(b.end(), {id, 0});
    // JPEG-LS reads the first of these as NEAR, where anything above 0 means loss; in the other
    // JPEG processes the same byte is the start of the spectral selection.
    b.insert(b.end(), {static_cast<unsigned char>(near), 0, 0});
    return b;
}

// The length of 16 covers itself, the name with its zero, the version, the density fields and an
// empty thumbnail.
const Bytes JFIF = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};

// The transform is the segment's last byte: for three components 0 says RGB and 1 says YCbCr.
Bytes adobe(unsigned char transform)
{
    return {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
}

// Takes a copy, so the caller's stream stays whole. The length must not exceed the stream's, since
// resize would then pad with zeros instead of cutting. For a grey JPEG, 2 + 11 loses the last two
// bytes of the frame header, while 2 + 13 keeps all of it and drops the scan.
Bytes cut(Bytes bytes, std::size_t length)
{
    bytes.resize(length);
    return bytes;
}

struct HeaderCase {
    const char* label;
    Bytes bytes;
    zorvCodestreamHeader::Codec codec;
    // Columns come first here but rows first in jpeg(), so a stream made with 24, 32 is expected
    // as 32, 24.
    unsigned columns, rows, components, precision;
    bool isSigned, lossy;
    // UNSAID where neither markers nor component names settle the colour.
    zorvCodestreamHeader::Colour colour;
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

using H = zorvCodestreamHeader;
const Bytes GREY = {1};
// Plain numbers do not tell the colour by themselves: without a JFIF or Adobe segment the expected
// answer is UNSAID. The size of these lists also sets the component count.
const Bytes YCC = {1, 2, 3};
const Bytes RGB_IDS = {'R', 'G', 'B'};

class CodestreamHeader : public testing::TestWithParam<HeaderCase> {};

// Reads each stream once and compares all fields, then checks that begins() agrees with read() on
// the codec.
TEST_P(CodestreamHeader, SaysWhatTheStreamHolds)
{
    const HeaderCase& c = GetParam();
    const H header = H::read(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(header.codec, c.codec);
    // A rejected stream is judged by its codec alone; the zeros in such rows are never compared.
    if (c.codec == H::NONE)
        return;
    EXPECT_EQ(header.columns, c.columns);
    EXPECT_EQ(header.rows, c.rows);
    EXPECT_EQ(header.components, c.components);
    EXPECT_EQ(header.precision, c.precision);
    EXPECT_EQ(header.isSigned, c.isSigned);
    EXPECT_EQ(header.lossy, c.lossy);
    EXPECT_EQ(header.colour(), c.colour);
    EXPECT_TRUE(H::begins(c.codec, c.bytes.data(), c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CodestreamHeader,
    testing::Values(
        // The extent less its offset; the widest component and any sign.
        HeaderCase{"j2k_reversible", j2k(32, 24, {11}, 1), H::JPEG_2000, 32, 24, 1, 12, false, false, H::UNSAID},
        HeaderCase{"j2k_irreversible_signed_16", j2k(32, 24, {0x8F}, 0), H::JPEG_2000, 32, 24, 1, 16, true, true,
                   H::UNSAID},
        HeaderCase{"j2k_image_offset", j2k(7, 5, {7}, 1, 100), H::JPEG_2000, 7, 5, 1, 8, false, false, H::UNSAID},
        HeaderCase{"j2k_three_components", j2k(4, 3, {7, 9, 7}, 1), H::JPEG_2000, 4, 3, 3, 10, false, false,
                   H::UNSAID},
        HeaderCase{"jp2_file", jp2(j2k(32, 24, {15}, 0)), H::JPEG_2000, 32, 24, 1, 16, false, true, H::UNSAID},
        HeaderCase{"j2k_without_cod", cut(j2k(32, 24, {11}, 1), 4 + 41), H::NONE, 0, 0, 0, 0, false, false,
                   H::UNSAID},
        HeaderCase{"j2k_siz_cut_short", cut(j2k(32, 24, {11}, 1), 30), H::NONE, 0, 0, 0, 0, false, false, H::UNSAID},
        // Rows before columns in the frame header.
        HeaderCase{"jpeg_lossless", jpeg(0xFFC3, 16, 24, 32, GREY), H::JPEG, 32, 24, 1, 16, false, false, H::UNSAID},
        HeaderCase{"jpeg_baseline_jfif", jpeg(0xFFC0, 8, 24, 32, YCC, JFIF), H::JPEG, 32, 24, 3, 8, false, true,
                   H::YBR},
        HeaderCase{"jpeg_adobe_rgb", jpeg(0xFFC0, 8, 2, 3, YCC, adobe(0)), H::JPEG, 3, 2, 3, 8, false, true, H::RGB},
        HeaderCase{"jpeg_adobe_ycbcr", jpeg(0xFFC1, 12, 2, 3, RGB_IDS, adobe(1)), H::JPEG, 3, 2, 3, 12, false, true,
                   H::YBR},
        HeaderCase{"jpeg_components_named_rgb", jpeg(0xFFC0, 8, 2, 3, RGB_IDS), H::JPEG, 3, 2, 3, 8, false, true,
                   H::RGB},
        HeaderCase{"jpeg_components_numbered", jpeg(0xFFC0, 8, 2, 3, YCC), H::JPEG, 3, 2, 3, 8, false, true,
                   H::UNSAID},
        // JFIF decides before Adobe's flag, as libjpeg does.
        HeaderCase{"jpeg_jfif_and_adobe", jpeg(0xFFC0, 8, 2, 3, RGB_IDS, [] {
                       // Both the Adobe flag and the component names say RGB here, so the expected
                       // YBR can come only from the JFIF segment.
                       Bytes both = JFIF;
                       const Bytes rgb = adobe(0);
                       both.insert(both.end(), rgb.begin(), rgb.end());
                       return both;
                   }()),
                   H::JPEG, 3, 2, 3, 8, false, true, H::YBR},
        HeaderCase{"jpeg_fill_bytes_before_a_marker", jpeg(0xFFC3, 8, 2, 3, GREY, {0xFF, 0xFF}), H::JPEG, 3, 2, 1, 8,
                   false, false, H::UNSAID},
        HeaderCase{"jpeg_ls_lossless", jpeg(0xFFF7, 16, 24, 32, GREY), H::JPEG_LS, 32, 24, 1, 16, false, false,
                   H::UNSAID},
        HeaderCase{"jpeg_ls_near_lossless", jpeg(0xFFF7, 12, 24, 32, GREY, {}, 3), H::JPEG_LS, 32, 24, 1, 12, false,
                   true, H::UNSAID},
        HeaderCase{"jpeg_frame_header_cut_short", cut(jpeg(0xFFC0, 8, 2, 3, GREY), 2 + 11), H::NONE, 0, 0, 0, 0,
                   false, false, H::UNSAID},
        HeaderCase{"jpeg_without_scan", cut(jpeg(0xFFC0, 8, 2, 3, GREY), 2 + 13), H::NONE, 0, 0, 0, 0, false, false,
                   H::UNSAID},
        HeaderCase{"jpeg_two_frame_headers", [] {
                       Bytes twice = jpeg(0xFFC0, 8, 2, 3, GREY);
                       // Bytes 2 to 14 are the marker and its 11-byte segment. They are copied out
                       // first because a vector must not be given a range of its own elements to
                       // insert.
                       const Bytes frame(twice.begin() + 2, twice.begin() + 15);
                       twice.insert(twice.begin() + 2, frame.begin(), frame.end());
                       return twice;
                   }(),
                   H::NONE, 0, 0, 0, 0, false, false, H::UNSAID},
        HeaderCase{"jpeg_segment_past_the_bytes", cut(jpeg(0xFFC0, 8, 2, 3, YCC, JFIF), 10), H::NONE, 0, 0, 0, 0,
                   false, false, H::UNSAID},
        HeaderCase{"no_codestream", Bytes{0, 1, 2, 3}, H::NONE, 0, 0, 0, 0, false, false, H::UNSAID}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

} // namespace
