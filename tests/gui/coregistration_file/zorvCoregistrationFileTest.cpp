/*
 * Checks the text file that keeps a co-registration: a 4 x 4 matrix written row by row, then the
 * reference and the floating threshold. The tests pin the exact text that is written, load it back
 * within the precision of that text, and walk through the ways a text can be refused, each with
 * its own status. Parsing fills a record supplied by the caller and must leave it alone unless the
 * status is Ok, so the refusal tests start from a filled record and compare it afterwards.
 */
#include "zorvCoregistrationFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

using File = zorvCoregistrationFile;
using Status = File::Status;

// Table sizes for the reference and the floating threshold, in that order. Thresholds are indexes,
// so the valid ranges are 0 to 255 and 0 to 4095.
const File::Limits kLimits{256, 4096};

File::Contents identity(int reference = 0, int floating = 0)
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, reference, floating};
}

// A rigid motion of the kind the engine returns: a turn about z with a
// translation, in values of more than six significant digits.
File::Contents rigid()
{
    // Cosine and sine of 9 degrees. The two must belong to the same angle, or the matrix would no
    // longer be a pure rotation with a shift.
    const float c = 0.98768834f;
    const float s = 0.15643447f;
    // Row by row, with the translation at the end of each of the first three rows. The thresholds
    // lie inside kLimits, so the record can be loaded back.
    return {{c, -s, 0, 12.3456789f, s, c, 0, -7.0710678f, 0, 0, 1, 0.000123456789f, 0, 0, 0, 1}, 37, 1200};
}

// Each number is followed by a space, the last of a row included, and the comparison is exact, so
// the trailing spaces matter.
const char* const kIdentityText = "1 0 0 0 \n0 1 0 0 \n0 0 1 0 \n0 0 0 1 \n";

// Owns a uniquely named file for the length of a test and removes it at the end, also when a fatal
// assertion leaves the test early.
class ScratchFile {
public:
    ScratchFile()
    {
        // mkstemp replaces the X characters in place, so this must be a writable array. It also
        // creates the file, and only the name is needed, hence the descriptor is closed at once.
        char pattern[] = "/tmp/zorv-coregXXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
        }
        path = pattern;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string read() const
    {
        // Binary mode keeps the line ends as they were written.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path;
};

// After the matrix come a blank line, the reference threshold, another blank line and the floating
// threshold, so thresholds 5 and 9 end the text with "\n5\n\n9\n".
TEST(CoregistrationFile, TheIdentityWithZeroThresholdsIsWrittenExactly)
{
    EXPECT_EQ(File::format(identity()), std::string(kIdentityText) + "\n0\n\n0\n");
    ScratchFile file;
    ASSERT_TRUE(File::save(file.path, identity(5, 9)));
    EXPECT_EQ(file.read(), std::string(kIdentityText) + "\n5\n\n9\n");
}

// Digits are counted from the first one that is not zero: 12.3456789 becomes 12.3457, while
// 0.000123456789 keeps nine decimals as 0.000123457.
TEST(CoregistrationFile, NumbersAreWrittenWithSixSignificantDigits)
{
    const std::string text = File::format(rigid());
    EXPECT_EQ(text.substr(0, text.find('\n')), "0.987688 -0.156434 0 12.3457 ");
    EXPECT_NE(text.find("0.000123457 \n"), std::string::npos) << text;
}

TEST(CoregistrationFile, ASavedFileLoadsBackToSixDigitsAndExactThresholds)
{
    ScratchFile file;
    const File::Contents saved = rigid();
    ASSERT_TRUE(File::save(file.path, saved));
    File::Contents loaded{};
    ASSERT_EQ(File::load(file.path, kLimits, &loaded), Status::Ok);
    for (size_t i = 0; i < 16; ++i) {
        const float expected = saved.matrix[i];
        // Rounding to six significant digits changes a number by at most 5e-6 of itself;
        // 12.3456789 read back as 12.3457 is off by about 0.00002 where 0.00006 is allowed. For a
        // zero element the tolerance is zero, so it must come back exactly.
        EXPECT_NEAR(loaded.matrix[i], expected, std::fabs(expected) * 5e-6f) << "element " << i;
    }
    EXPECT_EQ(loaded.thresholdReference, 37);
    EXPECT_EQ(loaded.thresholdFloating, 1200);
}

// Any white space separates the numbers: line ends of another system, tabs,
// or everything on one line.
TEST(CoregistrationFile, AnyWhiteSpaceSeparatesTheNumbers)
{
    const std::string texts[] = {
        "1 0 0 0 \r\n0 1 0 0 \r\n0 0 1 0 \r\n0 0 0 1 \r\n\r\n3\r\n\r\n4\r\n",
        "1\t0\t0\t0\t0\t1\t0\t0\t0\t0\t1\t0\t0\t0\t0\t1\t3\t4",
        "  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 3 4   \n\n",
    };
    for (const std::string& text : texts) {
        File::Contents read{};
        ASSERT_EQ(File::parse(text, kLimits, &read), Status::Ok) << text;
        EXPECT_EQ(read.matrix, identity().matrix);
        EXPECT_EQ(read.thresholdReference, 3);
        EXPECT_EQ(read.thresholdFloating, 4);
    }
}

// Every refused text leaves the caller's record as it was.
TEST(CoregistrationFile, ShortMalformedOrUnusableFilesAreRefusedWhole)
{
    // The trailing space keeps an appended threshold from running into the last 1.
    const std::string matrix = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
    // Malformed means the text does not give eighteen numbers that fit their types and nothing
    // more; the other refusals concern numbers that were read. So -1 is out of range, but
    // 99999999999 does not fit an int and is malformed. Likewise 1e39 exceeds a float, whereas
    // 1e30 fits and is unusable because products of such elements overflow.
    const struct {
        const char* what;
        std::string text;
        Status status;
    } cases[] = {
        {"empty", "", Status::Empty},
        {"white space only", " \n\n\t ", Status::Empty},
        {"text", "hello world", Status::Malformed},
        {"ten numbers", "1 0 0 0 0 1 0 0 0 0", Status::Malformed},
        {"no thresholds", matrix, Status::Malformed},
        {"one threshold", matrix + "7", Status::Malformed},
        {"fractional threshold", matrix + "1.5 2", Status::Malformed},
        {"threshold beyond int", matrix + "99999999999 2", Status::Malformed},
        {"trailing text", matrix + "1 2 extra", Status::Malformed},
        {"a third threshold", matrix + "1 2 3", Status::Malformed},
        {"nan", "nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0", Status::Malformed},
        {"inf", "1 0 0 inf 0 1 0 0 0 0 1 0 0 0 0 1 0 0", Status::Malformed},
        {"beyond float", "1 0 0 1e39 0 1 0 0 0 0 1 0 0 0 0 1 0 0", Status::Malformed},
        {"all zero", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", Status::Unusable},
        {"two equal rows", "1 2 3 4 1 2 3 4 0 0 1 0 0 0 0 1 0 0", Status::Unusable},
        {"nearly singular", "1 0 0 0 0 1e-12 0 0 0 0 1 0 0 0 0 1 0 0", Status::Unusable},
        {"overflows in float", "1e30 0 0 0 0 1e30 0 0 0 0 1e30 0 0 0 0 1 0 0", Status::Unusable},
        {"transposed: the shift in the last row", "1 0 0 0 0 1 0 0 0 0 1 0 5 -3 2 1 0 0", Status::Unusable},
        {"scaled by 0.009", "0.009 0 0 0 0 0.009 0 0 0 0 0.009 0 0 0 0 1 0 0", Status::Unusable},
        {"negative threshold", matrix + "-1 0", Status::ThresholdOutOfRange},
        {"reference past its table", matrix + "256 0", Status::ThresholdOutOfRange},
        {"floating past its table", matrix + "0 4096", Status::ThresholdOutOfRange},
    };
    for (const auto& c : cases) {
        // Filled afresh for each case, so a record overwritten by one case cannot hide or cause a
        // failure in the next.
        File::Contents kept = rigid();
        EXPECT_EQ(File::parse(c.text, kLimits, &kept), c.status) << c.what;
        EXPECT_EQ(kept.matrix, rigid().matrix) << c.what;
        EXPECT_EQ(kept.thresholdReference, 37) << c.what;
    }
    File::Contents last{};
    // The counterpart of the refusals at 256 and 4096: one less is still accepted in both tables.
    EXPECT_EQ(File::parse(matrix + "255 4095", kLimits, &last), Status::Ok) << "the last entries of both tables";
}

TEST(CoregistrationFile, AFileThatCannotBeOpenedOrWrittenIsReported)
{
    File::Contents kept = rigid();
    EXPECT_EQ(File::load("/nonexistent/zorv/matrix.txt", kLimits, &kept), Status::NotOpen);
    // On Linux a directory can be opened for reading and fails only at the first read, yet it has
    // to give the same status as a missing file.
    EXPECT_EQ(File::load("/tmp", kLimits, &kept), Status::NotOpen) << "a directory";
    EXPECT_EQ(kept.matrix, rigid().matrix);
    EXPECT_FALSE(File::save("/nonexistent/zorv/matrix.txt", identity()));
    EXPECT_FALSE(File::save("/tmp", identity())) << "a directory";
    // The device does not exist on every system, so the check is skipped where it cannot be
    // opened. Writes to it fail only once buffered data is flushed, so save has to look at the
    // stream after that point.
    if (std::ifstream("/dev/full")) {
        EXPECT_FALSE(File::save("/dev/full", identity())) << "a device that is full";
    }
}

} // namespace
