// Deflated data sets, mutated to inflate far beyond what their own sizes
// need: the loader, which inflates them in the viewer's own process, stops
// where their elements before the Pixel Data and the image their header
// describes end (and a small margin), and refuses the file for it; the
// sound ones, and those a little longer, load as they did.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "zorvInflateBound.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::writeBytes;

namespace {

const char* const DEFLATED = "1.2.840.10008.1.2.1.99";
constexpr std::size_t MIB = std::size_t(1) << 20;

std::vector<unsigned char> rawDeflate(const std::vector<unsigned char>& in)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The file with its data set (all after the meta information) followed by
// trailing bytes, and deflated.
std::vector<unsigned char> deflated(const SyntheticDicom& file, std::size_t trailing)
{
    const std::vector<unsigned char> plain = SyntheticDicom(file).labelledAs(DEFLATED).encode();
    const std::size_t groupLength = std::size_t(plain[140]) | std::size_t(plain[141]) << 8 |
                                    std::size_t(plain[142]) << 16 | std::size_t(plain[143]) << 24;
    const std::size_t metaEnd = 144 + groupLength;
    std::vector<unsigned char> dataSet(plain.begin() + long(metaEnd), plain.end());
    dataSet.resize(dataSet.size() + trailing, 0);
    std::vector<unsigned char> out(plain.begin(), plain.begin() + long(metaEnd));
    const std::vector<unsigned char> packed = rawDeflate(dataSet);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<std::uint16_t> ramp(std::size_t count)
{
    std::vector<std::uint16_t> values(count);
    for (std::size_t k = 0; k < count; ++k)
        values[k] = std::uint16_t(7 * k);
    return values;
}

// An MR slice of 64 x 48 voxels.
SyntheticDicom slice()
{
    return SyntheticDicom::image("MR", 64, 48).pixels16(ramp(64 * 48));
}

// The same with a Data Set Trailing Padding of length bytes.
SyntheticDicom padded(std::size_t length)
{
    return slice().bytes(0xFFFC, 0xFFFC, "OB", std::vector<unsigned char>(length, 0));
}

struct Mutation {
    const char* name;
    SyntheticDicom (*written)();
    std::size_t trailing;
    // Refused for inflating beyond its sizes, or loaded as the plain file.
    bool refused;
};

void PrintTo(const Mutation& c, std::ostream* os)
{
    *os << c.name;
}

class DeflatedDataSet : public testing::TestWithParam<Mutation> {
protected:
    ScratchDirectory dir;
};

TEST_P(DeflatedDataSet, InflatesOnlyAsFarAsItsOwnSizesNeed)
{
    const Mutation& row = GetParam();
    const std::string path = dir.file("deflated.dcm");
    writeBytes(path, deflated(row.written(), row.trailing));
    if (row.refused) {
        EXPECT_NE(loadError(path).find(zorvInflateBound::REFUSAL), std::string::npos) << loadError(path);
        return;
    }
    const std::string plain = dir.file("plain.dcm");
    row.written().write(plain);
    const auto loaded = load(path);
    EXPECT_EQ(zorvtest::voxels16(*loaded), zorvtest::voxels16(*load(plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Mutations, DeflatedDataSet,
    testing::Values(
        Mutation{"sound", slice, 0, false},
        // Trailing padding after the image, within the margin and beyond
        // it, as an element and as zeros after the last one.
        Mutation{"padded_within_the_margin", [] { return padded(4096); }, 0, false},
        Mutation{"padded_beyond_the_margin", [] { return padded(zorvInflateBound::MARGIN + 2 * MIB); }, 0, true},
        Mutation{"zeros_beyond_the_margin", slice, zorvInflateBound::MARGIN + 2 * MIB, true},
        // A private value before the Pixel Data larger than any data set's.
        Mutation{"a_private_value_beyond_the_data_set_bound",
                 [] {
                     return slice().bytes(
                         0x0009, 0x1010, "OB",
                         std::vector<unsigned char>(std::size_t(zorvInflateBound::BEFORE_PIXEL_DATA) + MIB, 0));
                 },
                 0, true},
        // Pixel Data far longer than its Rows and Columns need.
        Mutation{"pixel_data_beyond_the_image",
                 [] { return SyntheticDicom::image("MR", 4, 3).pixels16(std::vector<std::uint16_t>(2 * MIB, 0)); }, 0,
                 true},
        // An icon's Rows and Columns inside a sequence size nothing: the
        // image's own do.
        Mutation{"icon_claiming_a_large_image",
                 [] {
                     SyntheticDicom icon = SyntheticDicom::item();
                     icon.us(0x0028, 0x0010, 4096).us(0x0028, 0x0011, 4096);
                     return SyntheticDicom::image("MR", 4, 3)
                         .sequence(0x0088, 0x0200, {icon})
                         .pixels16(std::vector<std::uint16_t>(2 * MIB, 0));
                 },
                 0, true},
        // Many frames claimed: what they would hold may be inflated.
        Mutation{"frames_claimed_and_held",
                 [] {
                     return SyntheticDicom::image("MR", 64, 48)
                         .text(0x0028, 0x0008, "IS", "40")
                         .pixels16(ramp(64 * 48 * 40));
                 },
                 0, false}),
    [](const testing::TestParamInfo<Mutation>& info) { return std::string(info.param.name); });

} // namespace
