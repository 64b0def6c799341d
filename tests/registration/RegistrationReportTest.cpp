/*
 * Checks the text files that a registration leaves behind: the report of one run, its shape after
 * a finished or a cancelled run, and the optional log that gathers several runs.
 * RegistrationReport goes through the bridge and compares the written matrix with the one returned
 * to the caller, while RegistrationLog drives the framework itself so that it can change the
 * options. Both fixtures enter a scratch directory before the test body starts, and the tests then
 * read the files by their plain names. The small text helpers split and count what was read.
 */
#include "LogCapture.h"
#include "RegistrationConfig.h"
#include "RegistrationFramework.h"
#include "ScratchDirectory.h"
#include "TestListener.h"
#include "TestVolume.h"
#include "zorvRegistration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, so a missing report fails the checks on its
// contents.
std::string readFile(const std::string& name)
{
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line ends are dropped. A last line without one is still returned, and a final line end adds no
// empty line, so the size is the number of lines written.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

int count(const std::string& text, const std::string& what)
{
    int found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// The sixteen numbers of the "M_fwd = [...];" line.
std::vector<double> reportedMatrix(const std::string& line)
{
    // Without a bracket, find returns npos and adding 1 wraps to 0, so the whole line is kept.
    // Reading then stops at the first word, and the tests' check for sixteen values fails.
    std::string numbers = line.substr(line.find('[') + 1);
    // Commas, semicolons and the closing bracket become blanks, because reading doubles from the
    // stream would stop at them. The values come out row by row.
    for (char& c : numbers)
        if (c == ',' || c == ';' || c == ']')
            c = ' ';
    std::istringstream in(numbers);
    std::vector<double> values;
    for (double value; in >> value;)
        values.push_back(value);
    return values;
}

class RegistrationReport : public testing::Test {
protected:
    // Registers the phantom onto itself through the bridge; the floating copy
    // is mirrored along x when asked.
    void registerPhantom(int cancelAtReport, bool mirrored = false)
    {
        TestVolume reference = phantomReference();
        TestVolume floating = phantomFloating();
        if (mirrored) {
            // The direction is turned round before the phantom is sampled again, so that voxels
            // and direction describe the same mirrored volume.
            floating.dirCos[0][0] = -1.0;
            samplePhantom(floating);
        }
        ImgFormat r = reference.format();
        ImgFormat f = floating.format();
        // With 0 the run goes to its end; a positive number makes the listener cancel at that
        // report.
        TestListener listener(cancelAtReport);
        zorvRegistration().registering(&r, &f, forward, inverse, &listener);
    }

    double forward[4][4];
    double inverse[4][4];

private:
    // A new fixture is built for each test, so no test finds an output.txt left by another.
    const ScratchDirectory m_scratch{ScratchDirectory::WorkingDirectory::Enter};
};

TEST_F(RegistrationReport, OfAFinishedRunIsInFixedNotation)
{
    registerPhantom(0);
    const std::string report = readFile("output.txt");
    const auto line = lines(report);
    ASSERT_GE(line.size(), 12u) << report;
    // regex_match has to cover the whole line, so an exponent, or more or fewer than six decimals,
    // fails.
    const std::regex centre("cx = -?[0-9]+\\.[0-9]{6}; cy = -?[0-9]+\\.[0-9]{6}; cz = -?[0-9]+\\.[0-9]{6};");
    const std::regex shift("dx = -?[0-9]+\\.[0-9]{6}; dy = -?[0-9]+\\.[0-9]{6}; dz = -?[0-9]+\\.[0-9]{6};");
    const std::regex angles(
        "thetax = -?[0-9]+\\.[0-9]{6}; thetay = -?[0-9]+\\.[0-9]{6}; thetaz = -?[0-9]+\\.[0-9]{6};");
    EXPECT_TRUE(std::regex_match(line[0], centre)) << line[0];
    EXPECT_TRUE(std::regex_match(line[1], shift)) << line[1];
    EXPECT_TRUE(std::regex_match(line[2], angles)) << line[2];
    EXPECT_EQ(line[3], "floatingPermuteAxes = 'xyz'; floatingFlipAxes = '';");

    const std::string value = "-?[0-9]+\\.[0-9]{6}";
    const std::string row = value + ", " + value + ", " + value + ", " + value;
    EXPECT_TRUE(
        std::regex_match(line[4], std::regex("M_fwd = \\[" + row + "; " + row + "; " + row + "; " + row + "\\];")))
        << line[4];
    const std::vector<double> matrix = reportedMatrix(line[4]);
    ASSERT_EQ(matrix.size(), 16u);
    // Rounding to six decimals moves a value by at most half a unit of the last one, 5e-7. Entry 7
    // is row 1, column 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix[i], forward[i / 4][i % 4], 5e-7);

    EXPECT_EQ(line[5].rfind("% iteracoes: ", 0), 0u) << line[5];
    EXPECT_TRUE(std::regex_search(line[5], std::regex("max MI: " + value + "$"))) << line[5];
    const char* labels[] = {"I1fR = [", "I1rF = [", "I2fR = [", "I2rF = [", "I3fR = [", "I3rF = ["};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(line[6 + i].rfind(labels[i], 0), 0u) << line[6 + i].substr(0, 20);
    EXPECT_EQ(report.substr(report.size() - 2), "];") << "the last line has no line end";
    EXPECT_NE(report.back(), '\n');
}

TEST_F(RegistrationReport, OfARunCancelledInTheFirstLevelHasItsTransformInDefaultNotation)
{
    registerPhantom(5);
    const auto line = lines(readFile("output.txt"));
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line[0].rfind("cx = ", 0), 0u) << line[0];
    EXPECT_TRUE(std::regex_match(line[1], std::regex("dx = [^;]+; dy = [^;]+; dz = [^;]+; thetaz = [^;]+;")))
        << line[1];
    EXPECT_EQ(line[2], "floatingPermuteAxes = 'xyz'; floatingFlipAxes = '';");
    // The last row, as the stream writes 0 and 1 by default.
    EXPECT_NE(line[3].find("; 0, 0, 0, 1];"), std::string::npos) << line[3];
    const std::vector<double> matrix = reportedMatrix(line[3]);
    ASSERT_EQ(matrix.size(), 16u);
    // Default notation keeps six significant digits, so the rounding error grows with the value
    // and the tolerance has to grow too: 123.456789 is written as 123.457, off by 0.0002, with
    // about 0.0012 allowed.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix[i], forward[i / 4][i % 4], 1e-5 * (1 + std::abs(forward[i / 4][i % 4])));
}

TEST_F(RegistrationReport, IsRewrittenByEveryRun)
{
    // The mirrored run goes first, so its 'x' would still be found if the second run appended to
    // the file. Cancelling at the first report keeps both runs short, and a cancelled run still
    // writes its report.
    registerPhantom(1, true);
    EXPECT_NE(readFile("output.txt").find("floatingFlipAxes = 'x';"), std::string::npos);
    registerPhantom(1, false);
    const std::string report = readFile("output.txt");
    EXPECT_EQ(count(report, "M_fwd = ["), 1);
    EXPECT_NE(report.find("floatingFlipAxes = '';"), std::string::npos);
}

class RegistrationLog : public testing::Test {
protected:
    static void runFramework(const RegistrationConfig& config)
    {
        TestVolume reference = phantomReference();
        TestVolume floating = reference;
        ImgFormat r = reference.format();
        ImgFormat f = floating.format();
        // The framework is local, so it has been destroyed by the time a test reads the files.
        RegistrationFramework framework(config);
        std::vector<double> preAlign = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        framework.loadImages(16, r.dimensions, r.pixelSpacing, reference.dirCos, 19.5, 17.5, 14.5, r.workingBuffer, 16,
                             f.dimensions, f.pixelSpacing, floating.dirCos, f.workingBuffer, preAlign);
        framework.run(preAlign);
        delete[] r.workingBuffer;
        delete[] f.workingBuffer;
    }

    static RegistrationConfig quickConfig()
    {
        RegistrationConfig config;
        config.verbose(false);
        // Twenty evaluations for each of the two levels are enough here, since these tests look at
        // the text and not at the accuracy.
        config.optimizerMaxCallsPyramid("20 20");
        return config;
    }

private:
    const ScratchDirectory m_scratch{ScratchDirectory::WorkingDirectory::Enter};
};

TEST_F(RegistrationLog, CollectsTheSummaryOfEveryRun)
{
    RegistrationConfig config = quickConfig();
    // Unlike output.txt, the log is appended to: two runs of five lines each give the ten lines
    // expected below. The matrix is left out of it.
    config.saveLog(true);
    runFramework(config);
    runFramework(config);
    const std::string log = readFile("log.txt");
    EXPECT_EQ(count(log, "thetax = "), 2);
    EXPECT_EQ(count(log, "floatingPermuteAxes = 'xyz'; floatingFlipAxes = '';\n"), 2);
    EXPECT_EQ(count(log, "% iteracoes: "), 2);
    EXPECT_EQ(count(log, "M_fwd"), 0);
    EXPECT_EQ(lines(log).size(), 10u);
}

TEST_F(RegistrationLog, IsNotWrittenByTheBuiltInOptions)
{
    runFramework(quickConfig());
    EXPECT_FALSE(std::ifstream("log.txt").good());
    EXPECT_TRUE(std::ifstream("output.txt").good());
}

TEST_F(RegistrationLog, AReportThatCannotBeOpenedIsNamedOnTheErrorStream)
{
    RegistrationConfig config = quickConfig();
    // The scratch directory starts empty and opening a file does not create its folder, so both
    // files fail to open. The run must still finish without throwing, and the expected text also
    // fixes the order, the log before the report.
    config.outputFileName("no-such-folder/output.txt");
    config.saveLog(true);
    config.logFileName("no-such-folder/log.txt");
    const LogCapture log("zorv.registration", zorvLog::Level::Warning);
    runFramework(config);
    EXPECT_EQ(
        log.text(),
        "nao foi possivel escrever no-such-folder/log.txt\nnao foi possivel escrever no-such-folder/output.txt\n");
}

} // namespace
