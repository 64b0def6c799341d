// A data set written in explicit VR under a meta information that names
// implicit VR: the walk reads it as written, and what GDCM is given names
// the syntax it is written in.

#include "zorvRelabelledMeta.h"
#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string element(std::uint16_t group, std::uint16_t number, const char* vr, const std::string& value)
{
    std::string bytes{
        char(group & 0xFF),        char(group >> 8),       char(number & 0xFF), char(number >> 8), vr[0], vr[1],
        char(value.size() & 0xFF), char(value.size() >> 8)};
    return bytes + value;
}

// A file of a preamble, a meta information naming syntax (its group
// length first, where given) and an explicit VR data set.
std::string fileNaming(const std::string& syntax, bool groupLength)
{
    const std::string meta = element(0x0002, 0x0002, "UI", std::string("1.2.840.10008.5.1.4.1.1.4\0", 26)) +
                             element(0x0002, 0x0010, "UI", syntax);
    const std::string length = element(0x0002, 0x0000, "UL", std::string{char(meta.size()), 0, 0, 0});
    const std::string dataSet = element(0x0008, 0x0060, "CS", "MR") + element(0x0028, 0x0010, "US", {4, 0}) +
                                element(0x0028, 0x0011, "US", {3, 0});
    return std::string(128, '\0') + "DICM" + (groupLength ? length : "") + meta + dataSet;
}

const std::string IMPLICIT("1.2.840.10008.1.2\0", 18);

TEST(ExplicitUnderImplicitMeta, TheWalkReadsItAsWritten)
{
    const std::string file = fileNaming(IMPLICIT, true);
    zorvDicomFileFacts facts;
    ASSERT_EQ(zorvDicomFileCheck::scan(reinterpret_cast<const unsigned char*>(file.data()), file.size(), facts),
              zorvDicomFileCheck::READABLE);
    EXPECT_TRUE(facts.explicitUnderImplicitMeta);
    EXPECT_EQ(facts.rows, 4);
    EXPECT_EQ(facts.columns, 3);
}

TEST(ExplicitUnderImplicitMeta, GdcmIsGivenTheSyntaxItIsWrittenIn)
{
    for (const bool groupLength : {true, false}) {
        const std::string relabelled = zorvRelabelledMeta::explicitLittleEndian(fileNaming(IMPLICIT, groupLength));
        EXPECT_EQ(relabelled, fileNaming(std::string("1.2.840.10008.1.2.1\0", 20), groupLength))
            << "group length " << groupLength;
    }
    EXPECT_EQ(zorvRelabelledMeta::explicitLittleEndian(std::string(132, '\0')), "");
}

} // namespace
