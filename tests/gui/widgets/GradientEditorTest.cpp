/*
 * Checks how the curves of a gradient editor become lookup tables and gradient stops. Tests set or
 * drag points on a strip of an EditorProbe, whose receiver keeps what the editor sends, and
 * compare the last table with the colours that the strips report. The replaced array new counts
 * arrays of table size, which lets two tests match the tables made against those received. Tests
 * without layout work on strips of the initial 100 pixels, while ShownEditorTest lays them out at
 * 400 pixels and keeps a copy of the starting table to compare with.
 */
#include "EditorProbe.h"
#include "HoverPoints.h"
#include "WidgetEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>

namespace {

// Arrays of the size of a table made in this program: every table the editor
// makes must reach a receiver that frees it.
std::atomic<int> g_tableArrays{0};

} // namespace

// Replaces array new for the whole program, so the counter takes in any array of exactly
// kTableBytes, whoever makes it. Tests therefore compare the counter before and after a step and
// do not rely on its absolute value.
void* operator new[](std::size_t size)
{
    if (size == GradientEditor::kTableBytes) {
        ++g_tableArrays;
    }
    // malloc(0) may return null without having failed; asking for at least one byte makes null
    // mean out of memory.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

// Has to be replaced together with array new: the memory comes from malloc and must go back
// through free.
void operator delete[](void* p) noexcept
{
    std::free(p);
}

// The compiler may call this sized form instead of the plain one, so both must free in the same
// way.
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace zorvtest;

constexpr int kEntries = GradientEditor::kTableEntries;

// The strip column that table entry j reads on strips `width` pixels wide.
int columnOf(int entry, int width)
{
    // Widened before multiplying so that the product cannot overflow an int. Rounds down: on 400
    // pixels entry 2048 reads column 200, and the last entry stays below `width`.
    return static_cast<int>(static_cast<long long>(entry) * width / kEntries);
}

// Checks every entry of `table` against the shades of the probe's curves.
void expectTableReadsTheShades(EditorProbe& probe, const unsigned char* table)
{
    // One width serves all four channels, so the strips must be equally wide.
    const int width = probe.shade(Red)->width();
    int mismatches = 0;
    for (int j = 0; j < kEntries; ++j) {
        const int c = columnOf(j, width);
        const int expected[] = {qRed(probe.shade(Red)->colorAt(c)), qGreen(probe.shade(Green)->colorAt(c)),
                                qBlue(probe.shade(Blue)->colorAt(c)), qAlpha(probe.shade(Alpha)->colorAt(c))};
        for (int ch = 0; ch < 4; ++ch) {
            // The count rises only on a mismatch, because && stops at equal values. Only the first
            // four are reported one by one; the check after the loops catches any number.
            if (EditorProbe::value(table, j, Channel(ch)) != expected[ch] && ++mismatches < 5) {
                ADD_FAILURE() << "entry " << j << " channel " << ch;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The entries and channels in which two tables differ.
std::set<std::pair<int, int>> differences(const unsigned char* a, const unsigned char* b)
{
    std::set<std::pair<int, int>> changed;
    for (int j = 0; j < kEntries; ++j) {
        for (int ch = 0; ch < 4; ++ch) {
            if (a[4 * j + ch] != b[4 * j + ch]) {
                changed.insert({j, ch});
            }
        }
    }
    return changed;
}

// The probe owns its tables and frees them on clear(), so a table needed later has to be copied.
std::vector<unsigned char> copyOf(const unsigned char* table)
{
    return std::vector<unsigned char>(table, table + GradientEditor::kTableBytes);
}

TEST(GradientEditor, ConstructionSendsNothing)
{
    EditorProbe probe;
    EXPECT_TRUE(probe.tables.empty());
    EXPECT_TRUE(probe.stops.empty());
}

TEST(GradientEditor, PresetBeforeLayoutGivesRampsAndFullOpacityAtTheInitialSize)
{
    EditorProbe probe;
    probe.editor.loadFromFile(":/dicom_rmi");

    // One table for each of the four curves that the preset sets.
    ASSERT_EQ(probe.tables.size(), 4u);
    ASSERT_EQ(probe.shade(Red)->width(), 100);
    const unsigned char* table = probe.lastTable();
    expectTableReadsTheShades(probe, table);

    // The opacity curve is flat, so its first column gives the value that the last loop expects in
    // every entry.
    const int topOpacity = qAlpha(probe.shade(Alpha)->colorAt(0));
    EXPECT_GE(topOpacity, 245);
    for (Channel c : {Red, Green, Blue}) {
        EXPECT_EQ(EditorProbe::value(table, 0, c), 0) << c;
        EXPECT_GE(EditorProbe::value(table, kEntries - 1, c), 240) << c;
        for (int j = 1; j < kEntries; ++j) {
            ASSERT_GE(EditorProbe::value(table, j, c), EditorProbe::value(table, j - 1, c)) << c << " at " << j;
        }
    }
    for (int j = 0; j < kEntries; ++j) {
        ASSERT_EQ(EditorProbe::value(table, j, Alpha), topOpacity) << j;
    }
}

TEST(GradientEditor, PresetLoadedBeforeLayoutSpansTheLaidOutStrips)
{
    EditorProbe probe;
    probe.editor.loadFromFile(":/dicom_rmi");
    const size_t beforeLayout = probe.tables.size();

    probe.show(400);

    for (ShadeWidget* shade : probe.shades) {
        const QPolygonF points = shade->points();
        EXPECT_EQ(points.first().x(), 0);
        EXPECT_EQ(points.last().x(), 400);
    }
    // y runs downwards: 40 is the bottom of the strip and gives 0, y 0 is the top and gives the
    // highest value. Red thus rises from left to right.
    EXPECT_EQ(probe.shade(Red)->points(), poly({{0, 40}, {400, 0}}));
    EXPECT_EQ(probe.shade(Alpha)->points(), poly({{0, 0}, {0, 0}, {400, 0}}));
    // The laid-out curves were sent, read at the real width.
    ASSERT_GT(probe.tables.size(), beforeLayout);
    expectTableReadsTheShades(probe, probe.lastTable());
    EXPECT_GE(EditorProbe::value(probe.lastTable(), kEntries - 1, Red), 240);
}

// A flat red curve along the top of the strip, from firstX to lastX. Columns it does not cover
// read 0, so the red channel shows which entries fall under the curve.
struct ColumnCase {
    double firstX;
    double lastX;
    int firstCoveredEntry; // -1: none up to the end
    bool lastEntryCovered;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << "from " << c.firstX << " to " << c.lastX;
}

class GradientEditorColumns : public ::testing::TestWithParam<ColumnCase> {};

// Entries 0 to 40 read column 0 of 100-pixel strips, 41 to 81 column 1, and
// entry 4095 column 99.
TEST_P(GradientEditorColumns, EntriesReadTheirColumn)
{
    const ColumnCase& c = GetParam();
    EditorProbe probe;
    probe.shade(Red)->setPoints(poly({{c.firstX, 0}, {c.lastX, 0}}));
    const unsigned char* table = probe.lastTable();
    ASSERT_NE(table, nullptr);

    for (int j = 0; j < c.firstCoveredEntry; ++j) {
        ASSERT_EQ(EditorProbe::value(table, j, Red), 0) << j;
    }
    EXPECT_GT(EditorProbe::value(table, c.firstCoveredEntry, Red), 0);
    EXPECT_EQ(EditorProbe::value(table, kEntries - 1, Red) > 0, c.lastEntryCovered);
}

INSTANTIATE_TEST_SUITE_P(Strips100, GradientEditorColumns,
                         ::testing::Values(ColumnCase{1, 100, 41, true}, ColumnCase{2, 100, 82, true},
                                           ColumnCase{99, 100, 4056, true}, ColumnCase{0, 99, 0, true},
                                           ColumnCase{0, 98, 0, false}));

class ShownEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe.show(400);
        probe.shade(Red)->setPoints(poly({{0, 40}, {100, 20}, {200, 20}, {300, 20}, {400, 0}}));
        probe.shade(Green)->setPoints(poly({{0, 20}, {100, 20}, {300, 20}, {400, 20}}));
        probe.shade(Blue)->setPoints(poly({{0, 30}, {400, 10}}));
        probe.shade(Alpha)->setPoints(poly({{0, 5}, {400, 5}}));
        // Copied before clear() frees the array. From here on, the probe holds only what the test
        // itself causes.
        before = copyOf(probe.lastTable());
        probe.tables.clear();
    }

    // Every changed entry lies in `channel` with a column strictly between
    // `left` and `right`, and at least one entry changed.
    void expectChangesOnlyIn(Channel channel, int left, int right) const
    {
        // Needs a table sent since SetUp, as lastTable() is null until then. The bounds are strict
        // because the neighbouring points stay put, and so do the values in their columns.
        const auto changed = differences(before.data(), probe.lastTable());
        EXPECT_FALSE(changed.empty());
        for (const auto& [entry, ch] : changed) {
            const int column = columnOf(entry, 400);
            EXPECT_EQ(ch, channel) << "entry " << entry;
            EXPECT_GT(column, left) << "entry " << entry;
            EXPECT_LT(column, right) << "entry " << entry;
        }
    }

    EditorProbe probe;
    std::vector<unsigned char> before;
};

TEST_F(ShownEditorTest, DragSendsOneTablePerStepAndChangesOnlyTheSpanOfThePoint)
{
    ShadeWidget* red = probe.shade(Red);
    zorvtest::press(red, {200, 20});
    EXPECT_TRUE(probe.tables.empty());
    for (int y : {15, 10, 5}) {
        zorvtest::moveHeld(red, {200, double(y)});
    }
    zorvtest::release(red, {200, 5});

    // One table for each of the three moves; the press and the release send none.
    EXPECT_EQ(probe.tables.size(), 3u);
    EXPECT_EQ(red->points().at(2), QPointF(200, 5));
    expectChangesOnlyIn(Red, 100, 300);
    expectTableReadsTheShades(probe, probe.lastTable());
    // Entry 2048 reads column 200, that of the dragged point, which went up from y 20 to y 5.
    EXPECT_GT(EditorProbe::value(probe.lastTable(), 2048, Red), before[4 * 2048 + Red]);
}

TEST_F(ShownEditorTest, AddingAPointChangesOnlyItsSpanAndRemovingItRestoresTheTable)
{
    ShadeWidget* green = probe.shade(Green);
    // 15 pixels below the flat part of the curve between x 100 and 300, away from every point, so
    // the click adds one instead of grabbing one.
    zorvtest::click(green, {200, 35});
    ASSERT_EQ(probe.tables.size(), 1u);
    EXPECT_EQ(green->points().size(), 5);
    expectChangesOnlyIn(Green, 100, 300);

    zorvtest::click(green, {200, 35}, Qt::RightButton);
    ASSERT_EQ(probe.tables.size(), 2u);
    EXPECT_EQ(green->points().size(), 4);
    EXPECT_TRUE(differences(before.data(), probe.lastTable()).empty());
}

TEST_F(ShownEditorTest, RightClickOnAPinnedPointSendsAnUnchangedTable)
{
    ShadeWidget* blue = probe.shade(Blue);
    // Pins the end points, unlike the setPoints() of SetUp, so the right click below leaves both
    // in place. The tables sent by this call are dropped before counting.
    set_shade_points(poly({{0, 30}, {400, 10}}), blue);
    probe.tables.clear();

    zorvtest::click(blue, {0, 30}, Qt::RightButton);

    ASSERT_EQ(probe.tables.size(), 1u);
    EXPECT_EQ(blue->points().size(), 2);
    EXPECT_TRUE(differences(before.data(), probe.lastTable()).empty());
}

TEST_F(ShownEditorTest, ResizeSendsOneTablePerCurve)
{
    // 302 leaves 300 pixels for the strips, by the same 2 pixels that EditorProbe::show adds. The
    // last red point scales from x 400 to 300.
    probe.editor.resize(302, probe.editor.height());
    EXPECT_EQ(probe.tables.size(), 4u);
    EXPECT_EQ(probe.shade(Red)->points().last(), QPointF(300, 0));
    expectTableReadsTheShades(probe, probe.lastTable());
}

TEST_F(ShownEditorTest, EveryTableIsANewArray)
{
    zorvtest::drag(probe.shade(Blue), {200, 20}, {200, 30}, 3);
    // The probe still holds every table, so no address can have been reused: an address seen twice
    // would be one array sent twice, and freed twice by its owners.
    std::set<const unsigned char*> arrays;
    for (const auto& table : probe.tables) {
        arrays.insert(table.get());
    }
    EXPECT_EQ(arrays.size(), probe.tables.size());
}

TEST(GradientEditor, PointBeyondTheOpacityStripSendsNothing)
{
    EditorProbe probe;
    // The red point at x 100 now lies outside the 50 pixel opacity strip, so no opacity can be
    // read for it.
    probe.shade(Alpha)->resize(50, 30);

    probe.shade(Red)->setPoints(poly({{0, 30}, {100, 0}}));

    EXPECT_TRUE(probe.tables.empty());
    EXPECT_TRUE(probe.stops.empty());
}

TEST(GradientEditor, MergedPointsInOneColumnGiveOneStop)
{
    struct Case {
        double greenX;
        int stops;
    };
    // Red has a point at x 12. A green one at 12.0 merges with it, which leaves 0, 12 and 100: 3
    // stops. One at 12.7 stays apart and makes 4, but its position is cut to column 12, so both
    // inner stops lie at 0.12.
    for (const Case& c : {Case{12.0, 3}, Case{12.7, 4}}) {
        EditorProbe probe;
        probe.shade(Red)->setPoints(poly({{0, 0}, {12, 0}, {100, 0}}));
        probe.shade(Blue)->setPoints(poly({{0, 0}, {100, 0}}));
        probe.shade(Alpha)->setPoints(poly({{0, 0}, {100, 0}}));
        probe.shade(Green)->setPoints(poly({{0, 0}, {c.greenX, 0}, {100, 0}}));

        const QGradientStops& stops = probe.stops.back();
        ASSERT_EQ(stops.size(), c.stops) << c.greenX;
        EXPECT_EQ(stops.first().first, 0);
        EXPECT_EQ(stops.last().first, 1);
        for (int i = 1; i + 1 < stops.size(); ++i) {
            EXPECT_DOUBLE_EQ(stops.at(i).first, 12.0 / 100) << c.greenX;
        }
    }
}

TEST(GradientEditor, EveryTableMadeReachesTheReceiver)
{
    EditorProbe probe;
    const int before = g_tableArrays;
    probe.editor.loadFromFile(":/default_rmi");
    probe.shade(Blue)->setPoints(poly({{0, 30}, {100, 0}}));

    // Four from the preset, one per curve, and one from setPoints().
    EXPECT_EQ(g_tableArrays - before, 5);
    EXPECT_EQ(probe.tables.size(), 5u);
}

// A table belongs to whoever receives it, so without a receiver nobody would free it. The curve
// must still take its new points.
TEST(GradientEditor, EditorWithoutReceiverMakesNoTable)
{
    GradientEditor editor;
    ShadeWidget* red = editor.findChildren<ShadeWidget*>().at(0);
    const int before = g_tableArrays;

    editor.loadFromFile(":/default_rmi");
    red->setPoints(poly({{0, 30}, {100, 0}}));

    EXPECT_EQ(red->points().size(), 2);
    EXPECT_EQ(g_tableArrays, before);
}

} // namespace
