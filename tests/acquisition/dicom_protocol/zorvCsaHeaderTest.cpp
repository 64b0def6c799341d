// The CSA header reader: both forms read element by element, and every
// header whose counts or lengths run past its bytes refused without a read
// beyond them (this suite also runs under AddressSanitizer, each header in
// a buffer of its exact size).

#include "zorvCsaHeader.h"
#include "AcquisitionTestSupport.h"
#include "MosaicCases.h"

#include <gtest/gtest.h>

#include <cstring>

using zorvtest::CsaElement;
using zorvtest::csaHeader;

namespace {

const std::vector<CsaElement> ELEMENTS = {
    {"EchoLinePosition", "IS", {"64"}},
    // Items past the value multiplicity are padding; 0 keeps them all.
    {"SliceNormalVector", "FD", {"0.00000000", " -0.34202014 ", "0.93969262", "7"}, 3},
    {"MosaicRefAcqTimes", "FD", {"0", "62.5", "125", "187.5", "250", "312.5", "375"}, 0},
    {"Empty", "IS", {}}};

zorvCsaHeader readOf(const std::vector<unsigned char>& bytes)
{
    return zorvCsaHeader::read(bytes.data(), bytes.size());
}

class BothForms : public testing::TestWithParam<bool> {};

TEST_P(BothForms, ReadEveryElementWithItsValues)
{
    const zorvCsaHeader header = readOf(csaHeader(ELEMENTS, GetParam()));
    ASSERT_EQ(header.fault(), "");
    ASSERT_EQ(header.elements().size(), 4u);
    EXPECT_EQ(header.elements()[0].name, "EchoLinePosition");
    EXPECT_EQ(header.elements()[0].vr, "IS");
    EXPECT_EQ(header.elements()[0].values, std::vector<std::string>{"64"});
    const zorvCsaHeader::Element* normal = header.find("SliceNormalVector");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->values, (std::vector<std::string>{"0.00000000", "-0.34202014", "0.93969262"}));
    EXPECT_EQ(header.find("MosaicRefAcqTimes")->values.size(), 7u);
    EXPECT_EQ(header.find("Empty")->values.size(), 0u);
    EXPECT_EQ(header.find("NumberOfImagesInMosaic"), nullptr);
}

// Each cut of a header short of its end ends within something it claims.
TEST_P(BothForms, EveryCutOfAHeaderIsRefused)
{
    const std::vector<unsigned char> whole = csaHeader(ELEMENTS, GetParam());
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + long(length));
        EXPECT_NE(readOf(cut).fault(), "") << length << " of " << whole.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BothForms, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "sv10" : "older"; });

void putWord(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(word >> (8 * i));
}

struct Malformed {
    const char* label;
    std::vector<unsigned char> bytes;
    const char* fault;
};

void PrintTo(const Malformed& c, std::ostream* os)
{
    *os << c.label;
}

// A header of one element of one value ("10"): the element count at 8,
// the item count at 8 + 8 + 76, the first item's length at 8 + 8 + 84 + 4.
std::vector<unsigned char> changed(std::size_t at, std::uint32_t word)
{
    std::vector<unsigned char> bytes = csaHeader({{"NumberOfImagesInMosaic", "US", {"10"}}});
    putWord(bytes, at, word);
    return bytes;
}

class MalformedHeader : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedHeader, IsRefusedWithTheReason)
{
    EXPECT_EQ(readOf(GetParam().bytes).fault(), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MalformedHeader,
    testing::Values(Malformed{"empty", {}, "is too short to hold a CSA header"},
                    Malformed{"signature_alone", {'S', 'V', '1', '0', 4, 3, 2, 1}, "is too short to hold a CSA header"},
                    Malformed{"zeros", std::vector<unsigned char>(64, 0), "is neither form of the CSA header"},
                    // The start of an implicit VR data set.
                    Malformed{"data_set",
                              {0x08, 0, 0x05, 0, 10, 0, 0, 0, 'I', 'S', 'O', '_', 'I', 'R', ' ', '1'},
                              "is neither form of the CSA header"},
                    Malformed{"element_count_beyond_its_bytes", changed(8, 0xFFFFFFFFu),
                              "claims 4294967295 elements, more than its 200 bytes hold"},
                    Malformed{"item_count_beyond_its_bytes", changed(92, 1000),
                              "claims 1000 items for its element 1, more than its bytes hold"},
                    Malformed{"item_length_beyond_its_bytes", changed(104, 0x7FFFFFFFu),
                              "ends within item 1 of its element 1"}),
    [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.label); });

// One vendor's CSA Image Header Info of a diffusion mosaic of 48 slices.
TEST(zorvCsaHeaderTest, ReadsARealHeader)
{
    const zorvCsaHeader header = readOf(zorvtest::fileBytes(zorvtest::testData("nibabel/csa2_b0.bin")));
    ASSERT_EQ(header.fault(), "");
    EXPECT_EQ(header.elements().size(), 83u);
    ASSERT_NE(header.find("NumberOfImagesInMosaic"), nullptr);
    EXPECT_EQ(header.find("NumberOfImagesInMosaic")->values, std::vector<std::string>{"48"});
    EXPECT_EQ(header.find("SliceNormalVector")->values,
              (std::vector<std::string>{"0.00000000", "0.00523632", "0.99998629"}));
}

} // namespace
