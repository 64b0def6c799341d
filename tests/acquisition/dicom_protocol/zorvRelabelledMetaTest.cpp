// A data set written in another syntax than its meta information names
// (explicit VR under implicit, or the reverse): the walk reads it as
// written, and what GDCM is given names the syntax it is written in.

#include "zorvRelabelledMeta.h"
#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvSyntaxUid.h"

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

std::string implicitElement(std::uint16_t group, std::uint16_t number, const std::string& value)
{
    const std::string tag{char(group & 0xFF), char(group >> 8), char(number & 0xFF), char(number >> 8)};
    const std::uint32_t n = std::uint32_t(value.size());
    return tag + std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)} + value;
}

const std::string EXPLICIT_DATA_SET =
    element(0x0008, 0x0060, "CS", "MR") + element(0x0028, 0x0010, "US", {4, 0}) + element(0x0028, 0x0011, "US", {3, 0});

// A file of a preamble, a meta information naming syntax (its group
// length first, where given) and a data set.
std::string fileNaming(const std::string& syntax, bool groupLength, const std::string& dataSet = EXPLICIT_DATA_SET)
{
    const std::string meta = element(0x0002, 0x0002, "UI", std::string("1.2.840.10008.5.1.4.1.1.4\0", 26)) +
                             element(0x0002, 0x0010, "UI", syntax);
    const std::string length = element(0x0002, 0x0000, "UL", std::string{char(meta.size()), 0, 0, 0});
    return std::string(128, '\0') + "DICM" + (groupLength ? length : "") + meta + dataSet;
}

const std::string IMPLICIT("1.2.840.10008.1.2\0", 18);
const std::string EXPLICIT("1.2.840.10008.1.2.1\0", 20);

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

// Under a meta information naming Explicit VR Little Endian, a data set
// whose first element has no VR is read as implicit VR only where it walks
// so from its start; else as GDCM reads it, a mix of the two, whose pixel
// data is not where the walk found it.
TEST(ImplicitUnderExplicitMeta, TheWalkReadsAsImplicitOnlyADataSetThatWalksSo)
{
    const std::string pixels(24, '\x11');
    const struct {
        const char* name;
        std::string dataSet;
        bool startsWithoutVR;
        bool implicit;
    } cases[] = {
        {"implicit",
         implicitElement(0x0008, 0x0060, "MR") + implicitElement(0x0028, 0x0010, {4, 0}) +
             implicitElement(0x0028, 0x0011, {3, 0}) + implicitElement(0x7FE0, 0x0010, pixels),
         true, true},
        {"mixed",
         implicitElement(0x0008, 0x0060, "MR") + element(0x0028, 0x0010, "US", {4, 0}) +
             element(0x0028, 0x0011, "US", {3, 0}) + element(0x7FE0, 0x0010, "OB", "") +
             implicitElement(0x7FE0, 0x0010, pixels).substr(4),
         true, false},
        {"explicit",
         EXPLICIT_DATA_SET + element(0x7FE0, 0x0010, "OB", "") + implicitElement(0x7FE0, 0x0010, pixels).substr(4),
         false, false},
    };
    for (const auto& c : cases) {
        const std::string file = fileNaming(EXPLICIT, true, c.dataSet);
        zorvDicomFileFacts facts;
        ASSERT_EQ(zorvDicomFileCheck::scan(reinterpret_cast<const unsigned char*>(file.data()), file.size(), facts),
                  zorvDicomFileCheck::READABLE)
            << c.name;
        EXPECT_EQ(facts.dataSetStartsWithoutVR, c.startsWithoutVR) << c.name;
        EXPECT_EQ(facts.implicitUnderExplicitMeta, c.implicit) << c.name;
        EXPECT_EQ(facts.rows, 4) << c.name;
        EXPECT_EQ(facts.columns, 3) << c.name;
        EXPECT_EQ(facts.pixelDataInPlace, c.implicit || !c.startsWithoutVR) << c.name;
        EXPECT_EQ(facts.pixelDataOffset, file.size() - pixels.size()) << c.name;
        EXPECT_EQ(facts.contentLength, file.size()) << c.name;
    }
}

TEST(RelabelledMeta, GdcmIsGivenTheSyntaxItIsWrittenIn)
{
    const struct {
        std::string named;
        const char* writtenIn;
        std::string relabelled;
    } cases[] = {
        {IMPLICIT, zorvSyntaxUid::EXPLICIT_LITTLE, EXPLICIT},
        {EXPLICIT, zorvSyntaxUid::IMPLICIT_LITTLE, IMPLICIT},
    };
    for (const auto& c : cases) {
        for (const bool groupLength : {true, false}) {
            EXPECT_EQ(zorvRelabelledMeta::naming(fileNaming(c.named, groupLength), c.writtenIn),
                      fileNaming(c.relabelled, groupLength))
                << c.writtenIn << ", group length " << groupLength;
        }
    }
    EXPECT_EQ(zorvRelabelledMeta::naming(std::string(132, '\0'), zorvSyntaxUid::IMPLICIT_LITTLE), "");
}

} // namespace
