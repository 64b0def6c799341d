// Files stored in a transfer syntax the viewer does not decode are refused
// naming the syntax and its UID, alone or in a series, before GDCM sees
// them.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

using zorvtest::endsWith;
using zorvtest::loadError;

namespace {

// One row of the table at the end. The uid goes both into the file written and into the expected
// message; the label becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Undecoded {
    const char* label;
    const char* uid;
    // How the refusal names it.
    const char* stored;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the label.
void PrintTo(const Undecoded& c, std::ostream* os)
{
    *os << c.label;
}

// For the jpeg_xl row: "it is stored as JPEG XL (1.2.840.10008.1.2.4.112), which this viewer does
// not decode". Both tests compare this text exactly, so it must change together with the loader's
// wording.
std::string refusal(const Undecoded& c)
{
    return "it is stored as " + std::string(c.stored) + " (" + c.uid + "), which this viewer does not decode";
}

SyntheticDicom storedAs(const Undecoded& c, double z = 0)
{
    // The same eight bytes serve every syntax, so the rows' files differ only in the UID.
    return SyntheticDicom::image("MR", 4, 3, z).encapsulated(c.uid, {0xFF, 0x4F, 0xFF, 0x51, 0, 0, 0, 0});
}

class UndecodedSyntax : public testing::TestWithParam<Undecoded> {};

TEST_P(UndecodedSyntax, RefusesTheFileNamingIt)
{
    ScratchDirectory dir;
    const std::string name = dir.file("image.dcm");
    storedAs(GetParam()).write(name);
    const std::string error = loadError(name);
    // Text may come before the file's name, but none may follow the refusal.
    EXPECT_TRUE(endsWith(error, name + ": " + refusal(GetParam()))) << error;
}

// The middle slice of three refuses the series, naming it.
TEST_P(UndecodedSyntax, RefusesASeriesHoldingIt)
{
    ScratchDirectory dir;
    for (int k = 0; k < 3; ++k) {
        SyntheticDicom slice = k == 1 ? storedAs(GetParam(), k) : SyntheticDicom::image("MR", 4, 3, k);
        // Instance Numbers run from 1 while names and positions run from 0: s1.dcm, the undecoded
        // one, is number 2 at z 1.
        slice.text(0x0020, 0x0013, "IS", std::to_string(k + 1)).write(dir.file("s" + std::to_string(k) + ".dcm"));
    }
    const std::string error = loadError(dir.path());
    EXPECT_NE(error.find(dir.file("s1.dcm") + ": " + refusal(GetParam())), std::string::npos) << error;
}

// Each row runs through both tests.
INSTANTIATE_TEST_SUITE_P(
    Syntaxes, UndecodedSyntax,
    testing::Values(Undecoded{"htj2k_lossless", "1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless"},
                    Undecoded{"htj2k", "1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000"},
                    Undecoded{"jpeg_xl", "1.2.840.10008.1.2.4.112", "JPEG XL"},
                    Undecoded{"encapsulated_uncompressed", "1.2.840.10008.1.2.1.98",
                              "Encapsulated Uncompressed Explicit VR Little Endian"},
                    Undecoded{"mpeg2", "1.2.840.10008.1.2.4.100", "MPEG2 Main Profile / Main Level"},
                    Undecoded{"h264", "1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile / Level 4.1"},
                    Undecoded{"hevc", "1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile / Level 5.1"},
                    Undecoded{"jpip", "1.2.840.10008.1.2.4.94", "JPIP Referenced"},
                    Undecoded{"private", "1.3.6.1.4.1.99999.7.1", "an unknown transfer syntax"}),
    [](const testing::TestParamInfo<Undecoded>& info) { return std::string(info.param.label); });

} // namespace
