/*
 * Checks the text format that stores four curves, red, green, blue and alpha in that order, and
 * how the editor saves and loads it. Each curve is a count followed by that many pairs of x and y,
 * given as fractions of the strip's width and height, with y growing downwards. The editor tests
 * set curves through a probe, clear the list of tables sent so far, save or load a file, then
 * compare the curves and the new tables. Others call format, parse and load directly. A load
 * either replaces all four curves or changes nothing.
 */
#include "TransferFunctionFile.h"
#include "EditorProbe.h"
#include "QtLogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <sys/stat.h>

namespace {

using namespace zorvtest;

using Curves = TransferFunctionFile::Curves;

class TransferFunctionFileTest : public ::testing::Test {
protected:
    // The file is closed as the function returns, so its bytes are written out before the editor
    // reads them. A second call with the same name replaces the first file.
    QString write(const QByteArray& content, const QString& name = "curves.tff") const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The order matches the file's, so index 0 is red and index 3 is alpha.
    static Curves curvesOf(const EditorProbe& probe)
    {
        return {probe.shade(Red)->points(), probe.shade(Green)->points(), probe.shade(Blue)->points(),
                probe.shade(Alpha)->points()};
    }

    QTemporaryDir dir;
};

struct NumberCase {
    double value;
    const char* text;
};

// googletest finds this by the argument's type and uses it to describe the case in a failure; it
// has to stay in the namespace of NumberCase.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.text;
}

class TransferFunctionNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TransferFunctionNumbers, AreWrittenWithSixSignificantDigits)
{
    const NumberCase& c = GetParam();
    Curves curves;
    // The value is the x of a single red point; the other three curves stay empty and are written
    // as a count of 0.
    curves[0] << QPointF(c.value, 0.5);
    EXPECT_EQ(TransferFunctionFile::format(curves).toStdString(), std::string("1\n") + c.text + " 0.5\n0\n0\n0\n");
}

// The notation changes with size: 0.0001 stays decimal while 1e-5 gets an exponent. Digits past
// the sixth significant one are rounded, as 0.1234567 to 0.123457.
INSTANTIATE_TEST_SUITE_P(GeneralNotation, TransferFunctionNumbers,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{1, "1"}, NumberCase{0.5, "0.5"},
                                           NumberCase{1.0 / 3, "0.333333"}, NumberCase{1e-5, "1e-05"},
                                           NumberCase{0.1234567, "0.123457"}, NumberCase{0.0001, "0.0001"}));

TEST_F(TransferFunctionFileTest, SavedFileHoldsEachCurveAsFractionsOfItsStrip)
{
    EditorProbe probe;
    probe.show(300);
    probe.shade(Red)->setPoints(poly({{0, 40}, {100, 20}, {300, 0}}));
    probe.shade(Green)->setPoints(poly({{0, 10}, {300, 10}}));
    probe.shade(Blue)->setPoints(poly({}));
    probe.shade(Alpha)->setPoints(poly({{0, 0}, {150, 40}, {300, 0}}));
    // Drops any tables sent while the curves were set up, so that the list shows only what saving
    // sends, which must be nothing.
    probe.tables.clear();

    const QString path = dir.filePath("saved.tff");
    probe.editor.saveToFile(path);

    // Red's (100, 20) on a strip of 300 x 40 is 100 / 300 = 0.333333 and 20 / 40 = 0.5. The empty
    // blue curve is a lone 0.
    EXPECT_EQ(read(path).toStdString(), "3\n0 1\n0.333333 0.5\n1 0\n2\n0 0.25\n1 0.25\n0\n3\n0 0\n0.5 1\n1 0\n");
    EXPECT_TRUE(probe.tables.empty());
}

TEST_F(TransferFunctionFileTest, SaveThenLoadGivesTheCurvesBack)
{
    EditorProbe source;
    source.show(377);
    source.shade(Red)->setPoints(poly({{0, 40}, {33.3, 17.77}, {250.125, 3.14159}, {377, 0}}));
    source.shade(Green)->setPoints(poly({{0, 21}, {1.5, 39.999}, {377, 0.001}}));
    source.shade(Blue)->setPoints(poly({{12.5, 12.5}}));
    source.shade(Alpha)->setPoints(poly({{0, 0}, {376.9, 40}}));
    const QString path = dir.filePath("round.tff");
    source.editor.saveToFile(path);

    EditorProbe target;
    target.show(377);
    target.tables.clear();
    target.editor.loadFromFile(path);

    EXPECT_EQ(target.tables.size(), 4u);
    const auto expected = curvesOf(source);
    const auto loaded = curvesOf(target);
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(loaded[c].size(), expected[c].size()) << c;
        for (int i = 0; i < expected[c].size(); ++i) {
            // Fractions up to 1 kept to six digits are off by at most 0.0000005, which on 377
            // pixels is about 0.0002; the tolerance of 0.00377 leaves room above that.
            EXPECT_NEAR(loaded[c][i].x(), expected[c][i].x(), 377 * 1e-5) << c << ", " << i;
            EXPECT_NEAR(loaded[c][i].y(), expected[c][i].y(), 40 * 1e-5) << c << ", " << i;
        }
    }
}

TEST_F(TransferFunctionFileTest, FileFromNarrowStripsLoadsIntoWideOnes)
{
    // This editor is never shown, so its strips still have the 100 x 30 that a child widget starts
    // with. That is why y 30 is saved as 1 and becomes 40 on the shown strip, while x 50 is saved
    // as 0.5 and becomes 200.
    EditorProbe narrow;
    narrow.shade(Red)->setPoints(poly({{0, 30}, {50, 15}, {100, 0}}));
    const QString path = dir.filePath("narrow.tff");
    narrow.editor.saveToFile(path);

    EditorProbe wide;
    wide.show(400);
    wide.editor.loadFromFile(path);

    EXPECT_EQ(wide.shade(Red)->points(), poly({{0, 40}, {200, 20}, {400, 0}}));
}

Curves four(const QPolygonF& red = {}, const QPolygonF& green = {}, const QPolygonF& blue = {},
            const QPolygonF& alpha = {})
{
    return {red, green, blue, alpha};
}

struct LoadCase {
    const char* name;
    const char* content;
    Curves points; // on 100 x 40 strips
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferFunctionAccepted : public TransferFunctionFileTest, public ::testing::WithParamInterface<LoadCase> {};

// A file that spells out four curves loads whatever its white space, with
// values outside the strip clamped onto its edges.
TEST_P(TransferFunctionAccepted, LoadsWithClamping)
{
    const LoadCase& c = GetParam();
    EditorProbe probe;
    probe.show(100);
    probe.tables.clear();

    probe.editor.loadFromFile(write(c.content));

    EXPECT_EQ(probe.tables.size(), 4u);
    const auto loaded = curvesOf(probe);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(loaded[ch], c.points[ch]) << c.name << ", curve " << ch;
    }
    // An empty curve must leave its channel at 0 in the whole table. Red is not in the list, as
    // each case gives it at least one point.
    for (int ch : {Green, Blue, Alpha}) {
        if (c.points[ch].isEmpty()) {
            for (int j = 0; j < GradientEditor::kTableEntries; ++j) {
                ASSERT_EQ(EditorProbe::value(probe.lastTable(), j, Channel(ch)), 0) << c.name << " " << j;
            }
        }
    }
}

// In the out of range case (-0.5, 2) is clamped to (0, 1), which is (0, 40) on the strip. Counts
// and points may share a line, the last line needs no newline, and a plus sign is accepted on
// both. The byte order mark is a literal of its own because a hex escape takes in all hex digits
// after it and would swallow the 1 of the count.
INSTANTIATE_TEST_SUITE_P(Files, TransferFunctionAccepted,
                         ::testing::Values(LoadCase{"zero counts", "2\n0 1\n1 0\n0\n2\n0 0\n1 0\n0\n",
                                                    four(poly({{0, 40}, {100, 0}}), {}, poly({{0, 0}, {100, 0}}))},
                                           LoadCase{"out of range", "2\n-0.5 2\n1.5 -1\n1\n0.25 0.25\n0\n0\n",
                                                    four(poly({{0, 40}, {100, 0}}), poly({{25, 10}}))},
                                           LoadCase{
                                               "any white space", "2 0\t1\n\n 1   0 1\n0.5 0.5 0 1\n0.25 0.75",
                                               four(poly({{0, 40}, {100, 0}}), poly({{50, 20}}), {}, poly({{25, 30}}))},
                                           LoadCase{"line ends of another system, byte order mark",
                                                    "\xEF\xBB\xBF"
                                                    "1\r\n0.5 0.5\r\n0\r\n0\r\n+1\r\n1 +1\r\n",
                                                    four(poly({{50, 20}}), {}, {}, poly({{100, 40}}))}));

// One input the loader must refuse. The content is a std::string because one case holds zero
// bytes, at which a plain C string would end.
struct RefusedCase {
    const char* name;
    std::string content; // "<missing>", "<directory>", "<fifo>" or the file's bytes
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferFunctionRefused : public TransferFunctionFileTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    QString pathFor(const RefusedCase& c) const
    {
        if (c.content == "<missing>") {
            return dir.filePath("missing.tff");
        }
        if (c.content == "<directory>") {
            return dir.path();
        }
        if (c.content == "<fifo>") {
            const QString path = dir.filePath("fifo.tff");
            // Opening a FIFO to read normally waits for a writer, and there is none here, so a
            // loader that did not refuse it first could hang the test.
            EXPECT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
            return path;
        }
        return write(QByteArray::fromStdString(c.content));
    }
};

// A file that is not taken whole changes nothing: the curves and the table
// in use stay, and the message says what was wrong.
TEST_P(TransferFunctionRefused, LeavesTheCurvesAsTheyWere)
{
    EditorProbe probe;
    probe.show(100);
    // Starts from a preset with known points, so that a load which emptied or partly replaced the
    // curves would show.
    probe.editor.loadFromFile(":/default_rmi");
    const auto before = curvesOf(probe);
    probe.tables.clear();

    const RefusedCase& c = GetParam();
    const QString path = pathFor(c);
    std::string err;
    {
        const QtLogCapture log("zorv.gui.widgets", QtWarningMsg);
        probe.editor.loadFromFile(path);
        err = log.text();
    }

    const std::string expected =
        "something went wrong\nThe transfer function " + path.toStdString() + " is not loaded: " + c.reason;
    // Only the start is compared: more text may follow the reason, as long as the message ends in
    // a newline.
    EXPECT_EQ(err.substr(0, expected.size()), expected);
    EXPECT_EQ(err.back(), '\n');
    EXPECT_TRUE(probe.tables.empty());
    EXPECT_EQ(curvesOf(probe), before);
}

const std::string kThreeCurves = "2\n0 1\n1 0\n2\n0 1\n1 0\n2\n0 1\n1 0\n";

// 100 is below the 4096 points allowed, yet more than the rest of its file can hold. 1e39 fits a
// double but not a float, whose largest value is about 3.4e38, and 1e400 fits neither. The file
// over a megabyte also starts with too large a count, and its message shows that the size is
// checked first. The binary case passes its length, 16, because its bytes include zeros. In
// messages a byte such as 0x89 is quoted as an escape and a very long word is cut with dots.
INSTANTIATE_TEST_SUITE_P(
    Files, TransferFunctionRefused,
    ::testing::Values(
        RefusedCase{"missing", "<missing>", "it cannot be opened"},
        RefusedCase{"directory", "<directory>", "it is not a regular file"},
        RefusedCase{"fifo", "<fifo>", "it is not a regular file"}, RefusedCase{"empty", "", "the file is empty"},
        RefusedCase{"white space only", " \n\t\n", "the file is empty"},
        RefusedCase{"text", "Transfer function for the head\n",
                    "the red curve's count \"Transfer\" is not a whole number"},
        RefusedCase{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                    "the red curve's count \"\\x89PNG\" is not a whole number"},
        RefusedCase{"count not whole", "2.5\n0 1\n1 0\n", "the red curve's count \"2.5\" is not a whole number"},
        RefusedCase{"negative count", "-3\n1\n0.5 0.5\n", "the red curve's count \"-3\" is negative"},
        RefusedCase{"huge count", "2147483647\n0 1\n1 0\n",
                    "the red curve's count \"2147483647\" is more than 4096 points"},
        RefusedCase{"count beyond 64 bits", "99999999999999999999999\n0 1\n",
                    "the red curve's count \"99999999999999999999...\" is more than 4096 points"},
        RefusedCase{"count beyond the file", "100\n0 1\n1 0\n" + kThreeCurves,
                    "the red curve's count \"100\" is more points than the rest of the file can hold"},
        RefusedCase{"red curve only", "2\n0 1\n1 0\n", "the file ends before the green curve"},
        RefusedCase{"three curves", kThreeCurves, "the file ends before the alpha curve"},
        RefusedCase{"cut inside a point", "2\n0.5 0.5\n0.25", "the file ends inside point 2 of 2 of the red curve"},
        RefusedCase{"not a number", "2\n0.5 zero 1 1\n2\n0 0\n1 0\n0\n0\n",
                    "point 1 of 2 of the red curve holds \"zero\", not a number"},
        RefusedCase{"number run into text", "1\n0.5 0.5x\n0\n0\n0\n",
                    "point 1 of 1 of the red curve holds \"0.5x\", not a number"},
        RefusedCase{"nan", "2\n0 nan\n1 0\n", "point 1 of 2 of the red curve holds \"nan\", not a finite number"},
        RefusedCase{"minus inf", "2\n0 1\n1 0\n1\n-inf 0\n",
                    "point 1 of 1 of the green curve holds \"-inf\", not a finite number"},
        RefusedCase{"beyond single precision", kThreeCurves + "1\n1e39 0\n",
                    "point 1 of 1 of the alpha curve holds \"1e39\", a number out of range"},
        RefusedCase{"beyond double precision", "1\n1e400 0\n0\n0\n0\n",
                    "point 1 of 1 of the red curve holds \"1e400\", a number out of range"},
        RefusedCase{"text after the last curve", kThreeCurves + "1\n0 0\nanything else\n",
                    "the file goes on after the alpha curve with \"anything\""},
        RefusedCase{"larger than a megabyte", "2147483647\n" + std::string(TransferFunctionFile::kMaxBytes, '0'),
                    "it is larger than 1048576 bytes"}));

// A curve of kMaxPoints points is taken, one of a point more is not.
TEST(TransferFunctionCounts, AreBoundedByTheMostPointsACurveShows)
{
    // Builds a file whose red curve has count points at (0, 0) and whose other three curves are
    // empty; a count of 1 gives "1 0 0 0 0 0".
    const auto pointsText = [](int count) {
        std::string text = std::to_string(count);
        for (int i = 0; i < count; ++i) {
            text += " 0 0";
        }
        return text + " 0 0 0";
    };
    std::string why;
    const auto most =
        TransferFunctionFile::parse(QByteArray::fromStdString(pointsText(TransferFunctionFile::kMaxPoints)), &why);
    ASSERT_TRUE(most.has_value()) << why;
    EXPECT_EQ((*most)[0].size(), TransferFunctionFile::kMaxPoints);
    EXPECT_FALSE(
        TransferFunctionFile::parse(QByteArray::fromStdString(pointsText(TransferFunctionFile::kMaxPoints + 1))));
}

TEST_F(TransferFunctionFileTest, FailedSaveIsReportedAndWritesNothing)
{
    EditorProbe probe;
    // Two ways to fail: the first path cannot be opened, as its directory is missing; /dev/full
    // opens but fails writes as if the disk were full.
    for (const QString& path : {dir.filePath("no/such/dir/x.tff"), QString("/dev/full")}) {
        const QtLogCapture log("zorv.gui.widgets", QtWarningMsg);
        probe.editor.saveToFile(path);
        EXPECT_EQ(log.text(), "something went wrong\n") << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/dir/x.tff")));
    EXPECT_TRUE(probe.tables.empty());
}

TEST(TransferFunctionPresets, HoldTheirCurves)
{
    struct Preset {
        const char* name;
        std::array<int, 4> counts;
    };
    for (const Preset& p :
         {Preset{":/dicom_rmi", {2, 3, 2, 3}}, Preset{":/dicom_rmi_initial", {2, 2, 2, 2}},
          Preset{":/default_rmi", {5, 5, 5, 3}}, Preset{":/dicom_pet", {4, 7, 7, 4}},
          Preset{":/dicom_pet_hot_meta_blue", {4, 3, 5, 2}}, Preset{":/dicom_pet_20_step", {20, 24, 22, 2}}}) {
        const auto curves = TransferFunctionFile::load(p.name);
        ASSERT_TRUE(curves.has_value()) << p.name;
        for (int c = 0; c < 4; ++c) {
            const QPolygonF& curve = (*curves)[c];
            EXPECT_EQ(curve.size(), p.counts[c]) << p.name << " curve " << c;
            for (const QPointF& point : curve) {
                EXPECT_TRUE(point.x() >= 0 && point.x() <= 1 && point.y() >= 0 && point.y() <= 1) << p.name;
            }
            // Every preset spans the whole strip.
            if (p.name != std::string(":/dicom_rmi_initial")) {
                // The initial preset is left out because its points all lie at x 0.
                EXPECT_EQ(curve.first().x(), 0) << p.name;
                EXPECT_EQ(curve.last().x(), 1) << p.name;
            }
        }
    }
}

TEST(TransferFunctionPresets, GivenPresetsHoldExactlyTheirPoints)
{
    // Repeated points, such as the two at (0, 1) in the green curve, are kept and not merged.
    const Curves rmi = {poly({{0, 1}, {1, 0}}), poly({{0, 1}, {0, 1}, {1, 0}}), poly({{0, 1}, {1, 0}}),
                        poly({{0, 0}, {0, 0}, {1, 0}})};
    const QPolygonF zeros = poly({{0, 0}, {0, 0}});
    const Curves initial = {zeros, zeros, zeros, zeros};
    // The literals are floats because the loaded values have single precision: 0.24f differs from
    // 0.24 in the ninth decimal, which the comparison would notice.
    const QPolygonF colour = poly({{0, 1}, {0.24f, 1}, {0.8f, 0.4f}, {0.9f, 0.225f}, {1, 0}});
    const Curves defaults = {colour, colour, colour, poly({{0, 1}, {0.02f, 0.15f}, {1, 0}})};

    EXPECT_EQ(TransferFunctionFile::load(":/dicom_rmi"), rmi);
    EXPECT_EQ(TransferFunctionFile::load(":/dicom_rmi_initial"), initial);
    EXPECT_EQ(TransferFunctionFile::load(":/default_rmi"), defaults);
}

} // namespace
