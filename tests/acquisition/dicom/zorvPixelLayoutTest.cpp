// Pixel layouts decoded as the standard means them, and valid files the
// loader does not show refused with what they hold or lack: small files and
// folders built in code, each loaded as the viewer loads it. Every corpus
// file of these layouts is also checked against pydicom and dcmtk
// (zorvCorpusTest).

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using zorvtest::endsWith;
using zorvtest::load;
using zorvtest::loadError;
using zorvtest::testData;

namespace {

const char* const RLE = SyntheticDicom::RLE;
const char* const JPEG_LOSSLESS = "1.2.840.10008.1.2.4.70";

// A 2 x 2 MR slice at z of the given samples per pixel and photometric
// interpretation.
SyntheticDicom slice(unsigned samples = 1, const char* photometric = "MONOCHROME2", double z = 0)
{
    return SyntheticDicom::image("MR", 2, 2, z)
        .us(0x0028, 0x0002, std::uint16_t(samples))
        .text(0x0028, 0x0004, "CS", photometric);
}

SyntheticDicom planar(SyntheticDicom file)
{
    return file.us(0x0028, 0x0006, 1);
}

std::vector<std::uint16_t> wordsOf(std::initializer_list<int> values)
{
    return std::vector<std::uint16_t>(values.begin(), values.end());
}

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes one file as a one-file load.
std::function<std::string(const ScratchDirectory&)> file(std::function<SyntheticDicom()> make)
{
    return [make](const ScratchDirectory& d) {
        make().write(d.file("image.dcm"));
        return d.file("image.dcm");
    };
}

// Writes the slices, at z = 0, 1, ..., as a folder load.
std::function<std::string(const ScratchDirectory&)> series(std::function<std::vector<SyntheticDicom>()> make)
{
    return [make](const ScratchDirectory& d) {
        const std::vector<SyntheticDicom> slices = make();
        for (std::size_t k = 0; k < slices.size(); ++k)
            slices[k].write(d.file("series/slice" + std::to_string(k) + ".dcm"));
        return d.path() + "/series";
    };
}

// A 4 x 3 image of 8-bit samples, 6 of them stored, as dcmcjpeg +e1 of
// dcmtk 3.6.7 encodes it (lossless JPEG, first-order prediction, 8-bit
// precision), with the two unused bits set in some samples; its rows are
// 0x3F 0xC1 0x80 0x05 / 1 2 3 4 / 60 61 62 63.
const std::vector<unsigned char>& losslessJpegOfSixBits()
{
    static const std::vector<unsigned char> codestream = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x01, 0x00, 0x00, 0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x03, 0x00, 0x04, 0x01, 0x01, 0x11,
        0x00, 0xFF, 0xC4, 0x00, 0x17, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x07, 0x06, 0x08, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01,
        0x00, 0x01, 0x00, 0x00, 0x9F, 0x74, 0x14, 0xFA, 0x09, 0x81, 0x57, 0x76, 0xAF, 0xFF, 0xFF, 0xD9};
    return codestream;
}

struct LayoutCase {
    const char* label;
    // Prepares the input in the folder and returns the path to load.
    std::function<std::string(const ScratchDirectory&)> prepare;
    // A load: the dimensions, samples per pixel, Bits Stored and High Bit
    // of the record and its voxels (bytes or 16-bit words).
    unsigned dims[3];
    unsigned samples;
    unsigned bitsStored;
    unsigned highBit;
    std::vector<int> voxels;
    // A refusal: how its error ends.
    std::function<std::string(const ScratchDirectory&)> refusal;
};

LayoutCase loads(const char* label, std::function<std::string(const ScratchDirectory&)> prepare,
                 std::initializer_list<unsigned> dims, unsigned samples, unsigned bitsStored, unsigned highBit,
                 std::vector<int> voxels)
{
    LayoutCase c{label, std::move(prepare), {0, 0, 0}, samples, bitsStored, highBit, std::move(voxels), nullptr};
    std::copy(dims.begin(), dims.end(), c.dims);
    return c;
}

LayoutCase refused(const char* label, std::function<std::string(const ScratchDirectory&)> prepare,
                   std::function<std::string(const ScratchDirectory&)> ending)
{
    return LayoutCase{label, std::move(prepare), {0, 0, 0}, 0, 0, 0, {}, std::move(ending)};
}

// The error ends with the input's name, a colon and why.
std::function<std::string(const ScratchDirectory&)> because(const std::string& why)
{
    return [why](const ScratchDirectory& d) { return d.file("image.dcm") + ": " + why; };
}

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.label;
}

class PixelLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PixelLayout, LoadsAsTheStandardMeansOrIsRefusedWithTheReason)
{
    const LayoutCase& c = GetParam();
    ScratchDirectory dir;
    const std::string path = c.prepare(dir);
    if (c.refusal) {
        const std::string error = loadError(path);
        const std::string ending = c.refusal(dir);
        EXPECT_TRUE(endsWith(error, ending)) << error << "\ndoes not end with\n" << ending;
        return;
    }
    const auto record = load(path);
    for (unsigned short i = 0; i < 3; ++i)
        EXPECT_EQ(record->getDimensions(i), c.dims[i]) << i;
    EXPECT_EQ(record->getSamplesPerPixel(), c.samples);
    EXPECT_EQ(record->getBitsStored(), c.bitsStored);
    EXPECT_EQ(record->getHighBit(), c.highBit);
    std::vector<int> voxels;
    const auto* buffer = reinterpret_cast<const unsigned char*>(record->getImageBuffer());
    if (record->getBitsAllocated() == 8)
        voxels.assign(buffer, buffer + record->getImageBufferLength());
    else
        for (const std::uint16_t v : zorvtest::voxels16(*record))
            voxels.push_back(v);
    EXPECT_EQ(voxels, c.voxels);
}

const std::vector<int> RGB8 = {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
const std::vector<int> RGB16 = {0x1234, 0x5678, 0x9ABC, 0x0102, 0x0304, 0x0506,
                                0xF00D, 0x0FF0, 0x00FF, 0xFF00, 0x8001, 0x7FFE};

std::vector<std::uint16_t> asWords(const std::vector<int>& values)
{
    return std::vector<std::uint16_t>(values.begin(), values.end());
}

std::vector<std::uint8_t> asBytes(const std::vector<int>& values)
{
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

// The samples of pixels side by side, as one colour's plane after the
// other.
template <class T>
std::vector<T> planesOf(const std::vector<T>& pixels, std::size_t frames = 1)
{
    std::vector<T> planes(pixels.size());
    const std::size_t perFrame = pixels.size() / frames / 3;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t p = 0; p < perFrame; ++p)
            for (std::size_t s = 0; s < 3; ++s)
                planes[f * 3 * perFrame + s * perFrame + p] = pixels[(f * perFrame + p) * 3 + s];
    return planes;
}

SyntheticDicom rgb8(const std::vector<int>& pixels, bool planes, double z = 0)
{
    SyntheticDicom f = slice(3, "RGB", z).bits(8, 8, false);
    f.pixels8(planes ? planesOf(asBytes(pixels)) : asBytes(pixels));
    return planes ? planar(f) : f;
}

SyntheticDicom rle16(const std::vector<int>& pixels, unsigned samples, const char* photometric, double z = 0)
{
    return slice(samples, photometric, z)
        .bits(16, 16, false)
        .encapsulated(RLE, SyntheticDicom::rleFrameOf(asWords(pixels), samples, 2));
}

// A slice of 8-bit samples with bits stored ending at high bit.
SyntheticDicom bits8(unsigned stored, unsigned high, bool isSigned, const std::vector<int>& pixels)
{
    return slice().bits(8, stored, isSigned).us(0x0028, 0x0102, std::uint16_t(high)).pixels8(asBytes(pixels));
}

SyntheticDicom bits16(unsigned stored, unsigned high, const std::vector<int>& pixels, double z = 0)
{
    return slice(1, "MONOCHROME2", z)
        .bits(16, stored, false)
        .us(0x0028, 0x0102, std::uint16_t(high))
        .pixels16(asWords(pixels));
}

// YBR_FULL of grey 200 (any luminance with no chroma), and of the red
// RGB (255, 0, 0) as JPEG's equations give it, (76, 85, 255), which they
// turn back into (254, 0, 0) once rounded and clipped.
const std::vector<int> YBR = {200, 128, 128, 76, 85, 255, 0, 128, 128, 255, 128, 128};
const std::vector<int> YBR_AS_RGB = {200, 200, 200, 254, 0, 0, 0, 0, 0, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelLayout,
    testing::Values(
        // Colour planes one after the other are interleaved, frame by frame.
        loads("planar_configuration_1_of_8_bits", file([] { return rgb8(RGB8, true); }), {2, 2, 1}, 3, 8, 7, RGB8),
        loads("planar_configuration_1_of_16_bits",
              file([] { return planar(slice(3, "RGB").pixels16(planesOf(asWords(RGB16)))); }), {2, 2, 1}, 3, 16, 15,
              RGB16),
        loads("planar_configuration_1_of_two_frames", file([] {
                  const std::vector<int> frames = concat(RGB8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
                  return planar(slice(3, "RGB")
                                    .bits(8, 8, false)
                                    .text(0x0028, 0x0008, "IS", "2")
                                    .pixels8(planesOf(asBytes(frames), 2)));
              }),
              {2, 2, 2}, 3, 8, 7, concat(RGB8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
        loads("planar_configuration_1_in_a_series", series([] {
                  return std::vector<SyntheticDicom>{rgb8(RGB8, true, 0), rgb8(RGB8, true, 1)};
              }),
              {2, 2, 2}, 3, 8, 7, concat(RGB8, RGB8)),
        loads("planar_and_interleaved_slices_in_a_series", series([] {
                  return std::vector<SyntheticDicom>{rgb8(RGB8, false, 0), rgb8(RGB8, true, 1)};
              }),
              {2, 2, 2}, 3, 8, 7, concat(RGB8, RGB8)),
        // RLE: a segment for each byte of each sample, most significant
        // first, decoded into whole samples.
        loads("rle_of_16_bit_colour", file([] { return rle16(RGB16, 3, "RGB"); }), {2, 2, 1}, 3, 16, 15, RGB16),
        loads("rle_of_16_bit_colour_in_a_series", series([] {
                  return std::vector<SyntheticDicom>{rle16(RGB16, 3, "RGB", 0), rle16(RGB16, 3, "RGB", 1)};
              }),
              {2, 2, 2}, 3, 16, 15, concat(RGB16, RGB16)),
        loads("rle_of_16_bit_grey", file([] {
                  return rle16({0x0102, 0xFF00, 0x00FF, 0x8080}, 1, "MONOCHROME2");
              }),
              {2, 2, 1}, 1, 16, 15, {0x0102, 0xFF00, 0x00FF, 0x8080}),
        // Each slice's own Bits Stored: neither masks the other's samples.
        loads("series_of_8_then_12_bits_stored", series([] {
                  return std::vector<SyntheticDicom>{bits16(8, 7, {0, 100, 200, 255}, 0),
                                                     bits16(12, 11, {0xF000 | 4095, 256, 1000, 4000}, 1)};
              }),
              {2, 2, 2}, 1, 12, 11, {0, 100, 200, 255, 4095, 256, 1000, 4000}),
        loads("series_of_12_then_8_bits_stored", series([] {
                  return std::vector<SyntheticDicom>{bits16(12, 11, {4000, 3000, 2000, 1000}, 0),
                                                     bits16(8, 7, {0xF0AB, 0x0100, 255, 7}, 1)};
              }),
              {2, 2, 2}, 1, 12, 11, {4000, 3000, 2000, 1000, 0xAB, 0, 255, 7}),
        loads("series_of_high_bits_11_and_15", series([] {
                  return std::vector<SyntheticDicom>{bits16(8, 11, {0xF00F | 17 << 4, 0, 255 << 4, 0xFFFF}, 0),
                                                     bits16(8, 15, {17 << 8, 0x00FF, 0xFF00, 0x0100}, 1)};
              }),
              {2, 2, 2}, 1, 8, 11, {17, 0, 255, 255, 17, 0, 255, 1}),
        // Stored bits masked and shifted down in every sample size.
        loads("8_bits_of_6_stored", file([] {
                  return bits8(6, 5, false, {0xFF, 0xC1, 0x40, 0x3F});
              }),
              {2, 2, 1}, 1, 6, 5, {63, 1, 0, 63}),
        loads("8_bits_of_4_stored_at_high_bit_6", file([] {
                  return bits8(4, 6, false, {0xFF, 0x08, 0x78, 0x87});
              }),
              {2, 2, 1}, 1, 4, 6, {15, 1, 15, 0}),
        // Signed values -1, -32, 31 and 1, moved as one into the unsigned
        // range.
        loads("signed_8_bits_of_6_stored", file([] {
                  return bits8(6, 5, true, {0x3F, 0xE0, 0x1F, 0xC1});
              }),
              {2, 2, 1}, 1, 6, 5, {31, 0, 63, 33}),
        loads("16_bits_of_8_stored_at_high_bit_11", file([] {
                  return bits16(8, 11, {0xF00F, 0xF00F | 20 << 4, 0x0FF0, 0x0010});
              }),
              {2, 2, 1}, 1, 8, 11, {0, 20, 255, 1}),
        // Low values shown bright are inverted within their stored bits.
        loads("monochrome1_of_12_bits", file([] {
                  return slice(1, "MONOCHROME1").bits(16, 12, false).pixels16(wordsOf({0, 100, 4095, 2000}));
              }),
              {2, 2, 1}, 1, 12, 11, {4095, 3995, 0, 2095}),
        loads("monochrome1_of_8_bits", file([] {
                  return slice(1, "MONOCHROME1").bits(8, 8, false).pixels8(bytesOf({0, 255, 10, 200}));
              }),
              {2, 2, 1}, 1, 8, 7, {255, 0, 245, 55}),
        loads("series_mixing_monochrome1_and_monochrome2", series([] {
                  return std::vector<SyntheticDicom>{
                      slice(1, "MONOCHROME2", 0).bits(16, 12, false).pixels16(wordsOf({0, 1000, 2000, 4095})),
                      slice(1, "MONOCHROME1", 1).bits(16, 12, false).pixels16(wordsOf({4095, 3095, 2095, 0}))};
              }),
              {2, 2, 2}, 1, 12, 11, {0, 1000, 2000, 4095, 0, 1000, 2000, 4095}),
        // Luminance and chroma are shown as the colours they stand for.
        loads("ybr_full", file([] { return slice(3, "YBR_FULL").bits(8, 8, false).pixels8(asBytes(YBR)); }), {2, 2, 1},
              3, 8, 7, YBR_AS_RGB),
        loads("ybr_full_of_planes",
              file([] { return planar(slice(3, "YBR_FULL").bits(8, 8, false).pixels8(planesOf(asBytes(YBR)))); }),
              {2, 2, 1}, 3, 8, 7, YBR_AS_RGB),
        loads("ybr_full_of_rle", file([] {
                  return slice(3, "YBR_FULL")
                      .bits(8, 8, false)
                      .encapsulated(RLE, SyntheticDicom::rleFrameOf(asWords(YBR), 3, 1));
              }),
              {2, 2, 1}, 3, 8, 7, YBR_AS_RGB),
        // GDCM's codecs take 8-bit samples of 8 stored bits only: the
        // samples are decoded whole and masked.
        loads("rle_of_8_bits_of_6_stored", file([] {
                  return slice()
                      .bits(8, 6, false)
                      .encapsulated(RLE, SyntheticDicom::rleFrameOf(wordsOf({0xFF, 0xC1, 0x40, 0x3F}), 1, 1));
              }),
              {2, 2, 1}, 1, 6, 5, {63, 1, 0, 63}),
        loads("lossless_jpeg_of_8_bits_of_6_stored", file([] {
                  return SyntheticDicom::image("MR", 4, 3)
                      .bits(8, 6, false)
                      .encapsulated(JPEG_LOSSLESS, losslessJpegOfSixBits());
              }),
              {4, 3, 1}, 1, 6, 5, {63, 1, 0, 5, 1, 2, 3, 4, 60, 61, 62, 63}),
        // Valid files of what the viewer does not show, or lacking what it
        // needs, are refused with what they hold or lack.
        refused("float_pixel_data", file([] {
                    return slice()
                        .bits(32, 32, false)
                        .remove(0x7FE0, 0x0010)
                        .bytes(0x7FE0, 0x0008, "OF", std::vector<unsigned char>(16, 0));
                }),
                because("it holds Float Pixel Data, samples of 32-bit floating point; the viewer shows images of 8- or "
                        "16-bit integer samples")),
        refused("double_float_pixel_data", file([] {
                    return slice()
                        .bits(64, 64, false)
                        .remove(0x7FE0, 0x0010)
                        .bytes(0x7FE0, 0x0009, "OD", std::vector<unsigned char>(32, 0));
                }),
                because("it holds Double Float Pixel Data, samples of 64-bit floating point; the viewer shows images "
                        "of 8- or 16-bit integer samples")),
        refused("little_endian_labelled_big_endian",
                file([] { return SyntheticDicom::image("MR", 16, 16).labelledAs("1.2.840.10008.1.2.2"); }),
                because("its transfer syntax gives big endian, but its elements are stored little endian")),
        refused(
            "big_endian_labelled_little_endian",
            [](const ScratchDirectory& d) {
                std::vector<unsigned char> bigEndian = zorvtest::fileBytes(testData("pydicom/MR_small_bigendian.dcm"));
                const std::string syntax = "1.2.840.10008.1.2.2";
                const auto at = std::search(bigEndian.begin(), bigEndian.end(), syntax.begin(), syntax.end());
                at[syntax.size() - 1] = '1';
                zorvtest::writeBytes(d.file("image.dcm"), bigEndian);
                return d.file("image.dcm");
            },
            because("its transfer syntax gives little endian, but its elements are stored big endian")),
        refused("palette_colour_without_its_tables", file([] {
                    return slice(1, "PALETTE COLOR").bits(8, 8, false).pixels8(bytesOf({0, 1, 2, 3}));
                }),
                because("it is a PALETTE COLOR image without the lookup table (descriptor and data) of its red, "
                        "green, blue values")),
        refused("palette_colour_without_blue_data", file([] {
                    SyntheticDicom f = slice(1, "PALETTE COLOR").bits(8, 8, false).pixels8(bytesOf({0, 1, 2, 3}));
                    for (std::uint16_t colour = 0; colour < 3; ++colour) {
                        f.bytes(0x0028, std::uint16_t(0x1101 + colour), "US", {0, 1, 0, 0, 16, 0});
                        if (colour < 2)
                            f.bytes(0x0028, std::uint16_t(0x1201 + colour), "OW", std::vector<unsigned char>(512, 1));
                    }
                    return f;
                }),
                because("it is a PALETTE COLOR image without the lookup table (descriptor and data) of its blue "
                        "values")),
        refused(
            "fifo_given_as_the_path",
            [](const ScratchDirectory& d) {
                ::mkfifo(d.file("image.dcm").c_str(), 0600);
                return d.file("image.dcm");
            },
            because("it is not a regular file but a FIFO")),
        refused(
            "device_given_as_the_path", [](const ScratchDirectory&) { return std::string("/dev/null"); },
            [](const ScratchDirectory&) { return std::string("/dev/null: it is not a regular file but a device"); })),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.label); });

#ifndef ZORV_UNDER_A_SANITIZER
// Loads path with room for the loader's code and a little more, not for a
// volume of 14 MB and its threads' stacks; writes the error and ends the
// process with 0 when the load fails as it must.
[[noreturn]] void loadUnderAnAddressSpaceLimit(const std::string& path)
{
    std::ifstream status("/proc/self/status");
    std::size_t used = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            used = std::stoul(line.substr(7)) * 1024;
    rlimit space{};
    ::getrlimit(RLIMIT_AS, &space);
    space.rlim_cur = used + (8u << 20);
    ::setrlimit(RLIMIT_AS, &space);
    try {
        load(path);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(0);
    }
    std::_Exit(1);
}
#endif

// Under a small address-space limit the load is refused with the path and
// the step it was at. It runs in a process of its own, whose heap holds no
// memory earlier tests freed; the sanitizers reserve more address space
// than the limit leaves, so it runs in the plain tree only.
TEST(zorvPixelLayoutTest, AnAddressSpaceTooSmallEndsTheLoadNamingThePathAndTheStep)
{
#ifdef ZORV_UNDER_A_SANITIZER
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = testData("ch2/axial");
    EXPECT_EXIT(loadUnderAnAddressSpaceLimit(path), testing::ExitedWithCode(0),
                "zorvDicomReader::importDicomImage -> Can't load .*/ch2/axial while [a-z].*: there is not enough "
                "memory");
#endif
}

} // namespace
