// What a file's first bytes say it is: a DICOM file is left to the DICOM
// reader whatever its preamble holds, a NIfTI header is known by its size
// and magic, and another format is named.

#include "zorvFileFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A start of `size` bytes with `bytes` written at `at`.
std::string startWith(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> parts)
{
    std::string start(size, '\0');
    for (const auto& [at, bytes] : parts)
        start.replace(at, bytes.size(), bytes);
    return start;
}

const std::string TIFF("II*\0", 4);

struct FormatCase {
    const char* name;
    std::string start;
    zorvFileFormat::Kind kind;
    const char* reason;
};

TEST(zorvFileFormatTest, TellsDicomNiftiAndOtherFormatsApart)
{
    const FormatCase cases[] = {
        // The standard lets a preamble begin as another format's header.
        {"dicom_with_a_tiff_preamble", startWith(540, {{0, TIFF}, {128, "DICM"}}), zorvFileFormat::UNKNOWN, ""},
        {"dicom", startWith(540, {{128, "DICM"}}), zorvFileFormat::UNKNOWN, ""},
        {"tiff", startWith(540, {{0, TIFF}}), zorvFileFormat::FOREIGN,
         "it is a TIFF picture, which the viewer does not open (it opens DICOM and NIfTI-1 and -2 files)"},
        {"nifti1", startWith(540, {{0, std::string("\x5c\x01\0\0", 4)}, {344, std::string("n+1\0", 4)}}),
         zorvFileFormat::NIFTI, ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const zorvFileFormat format = zorvFileFormat::ofStart(c.start, false, "file");
        EXPECT_EQ(format.kind, c.kind);
        EXPECT_EQ(format.reason, c.reason);
    }
}

} // namespace
