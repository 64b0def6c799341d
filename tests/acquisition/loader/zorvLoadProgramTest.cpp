// The benchmark loader as a user runs it on a series that loads with
// warnings: each on a line of its own beginning with "Warning:", on the
// standard error stream, and the volume's summary last on the standard
// output; and on a file it refuses.

#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

std::string contentOf(const std::string& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(zorvLoadProgramTest, PrintsEachWarningOnALineOfItsOwn)
{
    ScratchDirectory dir;
    const double heights[] = {0, 1, 3};
    for (int k = 0; k < 3; ++k)
        SyntheticDicom::image("MR", 4, 3, heights[k])
            .text(0x0020, 0x0037, "DS", "2\\0\\0\\0\\2\\0")
            .write(dir.file("s" + std::to_string(k) + ".dcm"));
    const std::string command =
        "'" ZORV_LOAD_PROGRAM "' '" + dir.path() + "' >'" + dir.file("out") + "' 2>'" + dir.file("err") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(contentOf(dir.file("err")),
              "Warning: The Image Orientation of " + dir.file("s0.dcm") +
                  " (2\\0\\0\\0\\2\\0) is not of unit length: it is taken as (1, 0, 0), (0, 1, 0).\n"
                  "Warning: The slices of this series are not evenly spaced: the gaps between them run from 1 to 2 "
                  "mm, the widest between " +
                  dir.file("s1.dcm") + " and " + dir.file("s2.dcm") +
                  ". They are shown 1.5 mm apart, so distances across the slices are not to scale.\n");
    const std::string out = contentOf(dir.file("out"));
    EXPECT_EQ(out.rfind("volume 4x3x3 spacing 1 1 1.5 "), out.rfind('\n', out.size() - 2) + 1) << out;
}

// A refused load: its error on the standard error stream, and what it
// took (time and peaks) as the last line of the standard output.
TEST(zorvLoadProgramTest, ARefusedLoadPrintsWhatItTook)
{
    ScratchDirectory dir;
    std::ofstream(dir.file("text.dcm")) << "no DICOM here\n";
    const std::string command =
        "'" ZORV_LOAD_PROGRAM "' '" + dir.file("text.dcm") + "' >'" + dir.file("out") + "' 2>'" + dir.file("err") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command;
    EXPECT_NE(contentOf(dir.file("err")), "");
    const std::string out = contentOf(dir.file("out"));
    EXPECT_EQ(out.rfind("refused load_ms "), 0u) << out;
    EXPECT_NE(out.find(" peak_mb "), std::string::npos) << out;
}

} // namespace
