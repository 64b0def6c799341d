/*
 * Checks how transfer function curves travel between the gradient editor and their text form: four
 * curves in the order red, green, blue, alpha, each a point count followed by x y pairs given as
 * fractions of the strip. Some tests call the format, parse and load functions directly; others
 * drive an editor through a probe that collects the tables it publishes. Those tests empty the
 * probe's list after setting up the curves, so that what is counted afterwards comes from the load
 * or save under test. Malformed text is either repaired or refused whole, and separate
 * parameterised suites cover the two outcomes.
 */
#include "EditorProbe.h"
#include "TransferFunctionFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using namespace zorvtest;

using Curves = TransferFunctionFile::Curves;

// GoogleTest builds a new fixture for each test, so files written under the same name by different
// tests never meet.
class TransferFunctionFileTest : public ::testing::Test {
protected:
    // The QFile is closed when it goes out of scope, so the content has been flushed by the time
    // the caller opens the returned path. A second call with the same name replaces the first
    // file.
    QString write(const QByteArray& content, const QString& name = "curves.tff") const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Opened without the Text flag, so the bytes are compared as they lie on disk, with no line
    // end translation.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The order here must match the curve order of the file, because the tests compare the results
    // index by index and also index them with the channel constants.
    static Curves curvesOf(const EditorProbe& probe)
    {
        return {probe.shade(Red)->points(), probe.shade(Green)->points(), probe.shade(Blue)->points(),
                probe.shade(Alpha)->points()};
    }

    // Removes the directory and what was written into it when the fixture is destroyed.
    QTemporaryDir dir;
};

// The text is what the value must become in the file. 1e-5 and 0.0001 sit on either side of the
// switch between exponent and plain notation.
struct NumberCase {
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.text;
}

class TransferFunctionNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TransferFunctionNumbers, AreWrittenWithSixSignificantDigits)
{
    const NumberCase& c = GetParam();
    Curves curves;
    curves[0] << QPointF(c.value, 0.5);
    EXPECT_EQ(TransferFunctionFile::format(curves).toStdString(), std::string("1\n") + c.text + " 0.5\n0\n0\n0\n");
}

INSTANTIATE_TEST_SUITE_P(GeneralNotation, TransferFunctionNumbers,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{1, "1"}, NumberCase{0.5, "0.5"},
                                           NumberCase{1.0 / 3, "0.333333"}, NumberCase{1e-5, "1e-05"},
                                           NumberCase{0.1234567, "0.123457"}, NumberCase{0.0001, "0.0001"}));

// With strips 300 wide and 40 high, the red point (100, 20) becomes 100/300 = 0.333333 and 20/40 =
// 0.5. The empty blue curve still writes its 0, since a reader finds the alpha curve only by
// counting through those before it. Saving must publish no table.
TEST_F(TransferFunctionFileTest, SavedFileHoldsEachCurveAsFractionsOfItsStrip)
{
    EditorProbe probe;
    probe.show(300);
    probe.shade(Red)->setPoints(poly({{0, 40}, {100, 20}, {300, 0}}));
    probe.shade(Green)->setPoints(poly({{0, 10}, {300, 10}}));
    probe.shade(Blue)->setPoints(poly({}));
    probe.shade(Alpha)->setPoints(poly({{0, 0}, {150, 40}, {300, 0}}));
    probe.tables.clear();

    const QString path = dir.filePath("saved.tff");
    probe.editor.saveToFile(path);

    EXPECT_EQ(read(path).toStdString(), "3\n0 1\n0.333333 0.5\n1 0\n2\n0 0.25\n1 0.25\n0\n3\n0 0\n0.5 1\n1 0\n");
    EXPECT_TRUE(probe.tables.empty());
}

// Both editors use the same width, so the points can be compared in strip units. Six significant
// digits leave an error of at most 5e-7 in a fraction up to 1, about 0.0002 on a strip of 377,
// well inside the tolerance of 377 * 1e-5, about 0.0038.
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

    // One load publishes four tables, as many as there are curves.
    EXPECT_EQ(target.tables.size(), 4u);
    const auto expected = curvesOf(source);
    const auto loaded = curvesOf(target);
    for (int c = 0; c < 4; ++c) {
        // A fatal check, because the loop below indexes both curves by the expected size.
        ASSERT_EQ(loaded[c].size(), expected[c].size()) << c;
        for (int i = 0; i < expected[c].size(); ++i) {
            EXPECT_NEAR(loaded[c][i].x(), expected[c][i].x(), 377 * 1e-5) << c << ", " << i;
            EXPECT_NEAR(loaded[c][i].y(), expected[c][i].y(), 40 * 1e-5) << c << ", " << i;
        }
    }
}

// The source probe is never given a size with show, and its strips are 100 x 30. The point (50,
// 15) is therefore saved as 0.5 0.5 and lands at (200, 20) on the 400 x 40 strips, so width and
// height scale independently.
TEST_F(TransferFunctionFileTest, FileFromNarrowStripsLoadsIntoWideOnes)
{
    EditorProbe narrow;
    narrow.shade(Red)->setPoints(poly({{0, 30}, {50, 15}, {100, 0}}));
    const QString path = dir.filePath("narrow.tff");
    narrow.editor.saveToFile(path);

    EditorProbe wide;
    wide.show(400);
    wide.editor.loadFromFile(path);

    EXPECT_EQ(wide.shade(Red)->points(), poly({{0, 40}, {200, 20}, {400, 0}}));
}

// Lets a case name only its leading curves; those left out are expected to be empty.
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

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class TransferFunctionTolerance : public TransferFunctionFileTest,
                                  public ::testing::WithParamInterface<LoadCase> {};

// Short, non-numeric and out-of-range content loads as the reader always
// read it: missing numbers are 0, values are clamped onto the strip.
TEST_P(TransferFunctionTolerance, LoadsAsReadWithZeroFillAndClamping)
{
    // In "short", three points are announced but only 0.5 0.5 is present, so two points at 0 0 are
    // added, and the editor holds them before (50, 20), in order of x. In "not a number" reading
    // stops for good at the word: the rest of red is zero and the green curve that follows is not
    // read.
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
    // A curve without points must leave its channel at 0 throughout the table, not at values from
    // an earlier curve.
    for (int ch : {Green, Blue, Alpha}) {
        if (c.points[ch].isEmpty()) {
            for (int j = 0; j < GradientEditor::kTableEntries; ++j) {
                ASSERT_EQ(EditorProbe::value(probe.lastTable(), j, Channel(ch)), 0) << c.name << " " << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TransferFunctionTolerance,
    ::testing::Values(
        LoadCase{"red only", "2\n0 1\n1 0\n", four(poly({{0, 40}, {100, 0}}))},
        LoadCase{"zero count", "2\n0 1\n1 0\n0\n2\n0 0\n1 0\n0\n",
                 four(poly({{0, 40}, {100, 0}}), {}, poly({{0, 0}, {100, 0}}))},
        LoadCase{"negative count", "-3\n1\n0.5 0.5\n", four({}, poly({{50, 20}}))},
        LoadCase{"short", "3\n0.5 0.5\n", four(poly({{0, 0}, {0, 0}, {50, 20}}))},
        LoadCase{"not a number", "2\n0.5 zero 1 1\n2\n0 0\n1 0\n", four(poly({{0, 0}, {50, 0}}))},
        LoadCase{"out of range", "2\n-0.5 2\n1.5 -1\n1\n0.25 0.25\n",
                 four(poly({{0, 40}, {100, 0}}), poly({{25, 10}}))},
        LoadCase{"any white space", "2 0\t1\n\n 1   0 1\n0.5 0.5 0 1\n0.25 0.75",
                 four(poly({{0, 40}, {100, 0}}), poly({{50, 20}}), {}, poly({{25, 30}}))},
        LoadCase{"trailing text", "1\n0 0\n1\n0 0\n1\n0 0\n1\n0 0\nanything else\n",
                 four(poly({{0, 0}}), poly({{0, 0}}), poly({{0, 0}}), poly({{0, 0}}))},
        LoadCase{"empty", "", four()}));

// The content also selects the kind of path, so an empty regular file cannot be expressed here;
// the tolerant suite covers that, as it loads as four empty curves.
struct RefusedCase {
    const char* name;
    const char* content; // nullptr: no such file; "": a directory
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferFunctionRefused : public TransferFunctionFileTest,
                                public ::testing::WithParamInterface<RefusedCase> {};

// A file that does not give four curves of finite points changes nothing:
// the curves and the table in use stay.
TEST_P(TransferFunctionRefused, LeavesTheCurvesAsTheyWere)
{
    EditorProbe probe;
    probe.show(100);
    // Starts from a preset with points in all four curves, so an unwanted reset to empty curves
    // would show up in the comparison.
    probe.editor.loadFromFile(":/default_rmi");
    const auto before = curvesOf(probe);
    probe.tables.clear();

    const RefusedCase& c = GetParam();
    QString path = dir.filePath("missing.tff");
    // The null pointer has to be ruled out before the first character is read; a null content
    // falls through both branches and keeps the missing path.
    if (c.content && !*c.content) {
        path = dir.path();
    } else if (c.content) {
        path = write(c.content);
    }
    // The capture encloses only the load under test, so the text must be exactly one message.
    testing::internal::CaptureStderr();
    probe.editor.loadFromFile(path);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "something went wrong\n");
    EXPECT_TRUE(probe.tables.empty());
    EXPECT_EQ(curvesOf(probe), before);
}

// The last case has three good curves before the bad one, so applying curves as they are read,
// without waiting for the fourth, would fail it.
INSTANTIATE_TEST_SUITE_P(
    Files, TransferFunctionRefused,
    ::testing::Values(RefusedCase{"missing", nullptr}, RefusedCase{"directory", ""},
                      RefusedCase{"nan", "2\n0 nan\n1 0\n"}, RefusedCase{"inf", "2\n0 1\ninf 0\n"},
                      RefusedCase{"minus inf", "2\n0 1\n1 0\n1\n-inf 0\n"},
                      RefusedCase{"NaN in the last curve", "2\n0 1\n1 0\n2\n0 1\n1 0\n2\n0 1\n1 0\n1\nNaN 0\n"}));

// The text is 19 bytes long, so red may hold at most 19 points although two billion are announced.
// Parsing keeps the file's order: the two real points come first and the zero fill after them.
TEST_F(TransferFunctionFileTest, CorruptCountIsBoundedByTheTextLeft)
{
    const QByteArray text = "2000000000\n0 1\n1 0\n";
    const auto curves = TransferFunctionFile::parse(text);

    ASSERT_TRUE(curves.has_value());
    const QPolygonF& red = (*curves)[0];
    EXPECT_LE(red.size(), text.size());
    ASSERT_GE(red.size(), 2);
    EXPECT_EQ(red.at(0), QPointF(0, 1));
    EXPECT_EQ(red.at(1), QPointF(1, 0));
    for (int i = 2; i < red.size(); ++i) {
        EXPECT_EQ(red.at(i), QPointF(0, 0));
    }
    for (int c = 1; c < 4; ++c) {
        EXPECT_TRUE((*curves)[c].isEmpty());
    }
}

// The text is 29 bytes, so a curve bounded by its length stays below the 32 allowed here.
TEST_F(TransferFunctionFileTest, CorruptCountLoadsIntoTheEditor)
{
    EditorProbe probe;
    probe.show(100);
    probe.tables.clear();

    probe.editor.loadFromFile(write("2000000000\n0 1\n1 0\n2\n0 1\n1 0\n"));

    EXPECT_EQ(probe.tables.size(), 4u);
    EXPECT_LE(probe.shade(Red)->points().size(), 32);
}

// The first path cannot be opened at all. /dev/full opens normally and refuses the data, so this
// failure shows only if the result of writing or flushing is checked.
TEST_F(TransferFunctionFileTest, FailedSaveIsReportedAndWritesNothing)
{
    EditorProbe probe;
    for (const QString& path : {dir.filePath("no/such/dir/x.tff"), QString("/dev/full")}) {
        testing::internal::CaptureStderr();
        probe.editor.saveToFile(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "something went wrong\n") << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/dir/x.tff")));
    EXPECT_TRUE(probe.tables.empty());
}

// The paths starting with ":/" are Qt resources built into the program. The counts are in the
// order red, green, blue, alpha.
TEST(TransferFunctionPresets, HoldTheirCurves)
{
    struct Preset {
        const char* name;
        std::array<int, 4> counts;
    };
    for (const Preset& p : {Preset{":/dicom_rmi", {2, 3, 2, 3}}, Preset{":/dicom_rmi_initial", {2, 2, 2, 2}},
                            Preset{":/default_rmi", {5, 5, 5, 3}}, Preset{":/dicom_pet", {4, 7, 7, 4}},
                            Preset{":/dicom_pet_hot_meta_blue", {4, 3, 5, 2}},
                            Preset{":/dicom_pet_20_step", {20, 24, 22, 2}}}) {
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
                EXPECT_EQ(curve.first().x(), 0) << p.name;
                EXPECT_EQ(curve.last().x(), 1) << p.name;
            }
        }
    }
}

// Compares for equality, so the expected fractions carry the f suffix: 0.24f widened to double is
// about 5e-9 away from 0.24, more than the tolerance of QPointF's comparison.
TEST(TransferFunctionPresets, GivenPresetsHoldExactlyTheirPoints)
{
    const Curves rmi = {poly({{0, 1}, {1, 0}}), poly({{0, 1}, {0, 1}, {1, 0}}),
                        poly({{0, 1}, {1, 0}}), poly({{0, 0}, {0, 0}, {1, 0}})};
    // Both points lie at x 0, which is why the span check in the test above leaves this preset
    // out.
    const QPolygonF zeros = poly({{0, 0}, {0, 0}});
    const Curves initial = {zeros, zeros, zeros, zeros};
    const QPolygonF colour = poly({{0, 1}, {0.24f, 1}, {0.8f, 0.4f}, {0.9f, 0.225f}, {1, 0}});
    const Curves defaults = {colour, colour, colour, poly({{0, 1}, {0.02f, 0.15f}, {1, 0}})};

    EXPECT_EQ(TransferFunctionFile::load(":/dicom_rmi"), rmi);
    EXPECT_EQ(TransferFunctionFile::load(":/dicom_rmi_initial"), initial);
    EXPECT_EQ(TransferFunctionFile::load(":/default_rmi"), defaults);
}

} // namespace
