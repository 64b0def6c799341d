// Directory series built in code: slice order, series choice, geometry of
// the stack, progress, and the files a series must refuse or pass over.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "StreamCapture.h"
#include "SyntheticDicom.h"
#include "zorvAcquisitionFactory.h"
#include "zorvControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::voxels16;

namespace {

constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;

// An axial MR slice at height z whose voxels all hold value.
SyntheticDicom slice(double z, std::uint16_t value, const std::string& modality = "MR")
{
    return SyntheticDicom::image(modality, COLUMNS, ROWS, z)
        .pixels16(std::vector<std::uint16_t>(COLUMNS * ROWS, value));
}

// The value of the first voxel of every slice, in stacking order.
std::vector<std::uint16_t> sliceValues(const zorvAcquisition& record)
{
    std::vector<std::uint16_t> values;
    const auto v = voxels16(record);
    const std::size_t frame = std::size_t(record.getDimensions(0)) * record.getDimensions(1);
    for (std::size_t k = 0; k < record.getDimensions(2); ++k)
        values.push_back(v[k * frame]);
    return values;
}

// Writes slices under names that list in another order than they stack.
void writeShuffled(const ScratchDirectory& dir, const std::vector<SyntheticDicom>& slices)
{
    const char* names[] = {"m", "c", "x", "a", "q", "f", "k", "b"};
    for (std::size_t i = 0; i < slices.size(); ++i)
        slices[i].write(dir.file(std::string(names[i % 8]) + std::to_string(i) + ".dcm"));
}

// The orders are not monotonic in position: a series that runs along or
// against its normal ends in patient order after the reorientation anyway.
struct SortCase
{
    const char* label;
    // Tags of slice i (at height i, value 10 i) that decide its place.
    std::function<void(SyntheticDicom&, int)> tag;
    std::vector<std::uint16_t> expected;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.label;
}

class SortRule : public testing::TestWithParam<SortCase>
{
};

TEST_P(SortRule, OrdersTheSlices)
{
    ScratchDirectory dir;
    std::vector<SyntheticDicom> slices;
    for (int i = 0; i < 4; ++i) {
        SyntheticDicom s = slice(i, static_cast<std::uint16_t>(10 * i));
        GetParam().tag(s, i);
        slices.push_back(s);
    }
    writeShuffled(dir, slices);
    const auto record = load(dir.path());
    EXPECT_EQ(sliceValues(*record), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SortRule,
    testing::Values(
        SortCase{"position", [](SyntheticDicom&, int) {}, {0, 10, 20, 30}},
        SortCase{"instance_number",
                 [](SyntheticDicom& s, int i) { s.text(0x0020, 0x0013, "IS", std::to_string((i * 3) % 4)); },
                 {0, 30, 20, 10}},
        SortCase{"slice_location_before_instance",
                 [](SyntheticDicom& s, int i) {
                     s.text(0x0020, 0x1041, "DS", std::to_string((i + 2) % 4))
                         .text(0x0020, 0x0013, "IS", std::to_string(i));
                 },
                 {20, 30, 0, 10}},
        SortCase{"trigger_time_first",
                 [](SyntheticDicom& s, int i) {
                     s.text(0x0018, 0x1060, "DS", std::to_string((i * 3) % 4 + 1))
                         .text(0x0020, 0x1041, "DS", std::to_string(i));
                 },
                 {0, 30, 20, 10}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.label); });

TEST(zorvDicomSeriesTest, FilesThatNoRuleOrdersFailTheLoad)
{
    ScratchDirectory dir;
    for (int i = 0; i < 2; ++i) {
        slice(0, 1).series("1.2.3.7").text(0x0008, 0x0018, "UI", "1.2.3.9." + std::to_string(i))
            .write(dir.file("same" + std::to_string(i) + ".dcm"));
    }
    EXPECT_EQ(loadError(dir.path()), "zorvDicomProcessor::sortFunc -> There is no other sorting rule! ");
}

// The stack keeps the patient geometry: the z spacing is the step between
// the first two slices, and slices that sort against the normal are not
// mirrored.
TEST(zorvDicomSeriesTest, SliceSpacingIsTheStepAlongTheNormal)
{
    ScratchDirectory dir;
    writeShuffled(dir, {slice(0, 0), slice(2.5, 1), slice(5, 2)});
    const auto record = load(dir.path());
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2.5);
    EXPECT_EQ(record->getDimensions(2), 3);
    EXPECT_EQ(record->getImageBufferLength(), 3u * COLUMNS * ROWS * 2u);
}

TEST(zorvDicomSeriesTest, SlicesSortedAgainstTheNormalAreNotMirrored)
{
    ScratchDirectory dir;
    std::vector<SyntheticDicom> slices;
    // Slice Location grows downwards, so the stack runs from the top.
    for (int i = 0; i < 4; ++i)
        slices.push_back(slice(2.0 * i, static_cast<std::uint16_t>(100 + i))
                             .text(0x0020, 0x1041, "DS", std::to_string(-2 * i)));
    writeShuffled(dir, slices);
    const auto record = load(dir.path());
    // Voxel z grows towards superior, from the lowest slice.
    EXPECT_EQ(sliceValues(*record), (std::vector<std::uint16_t>{100, 101, 102, 103}));
    EXPECT_DOUBLE_EQ(record->getOrigin(2), 0.0);
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2.0);
    EXPECT_GT(record->getDirCos(2, 2), 0.0);
}

TEST(zorvDicomSeriesTest, SecondSliceWithoutPositionKeepsTheFirstFilesSpacing)
{
    ScratchDirectory dir;
    slice(0, 0).text(0x0020, 0x0013, "IS", "1").text(0x0018, 0x0050, "DS", "3").write(dir.file("a.dcm"));
    slice(3, 1).text(0x0020, 0x0013, "IS", "2").remove(0x0020, 0x0032).write(dir.file("b.dcm"));
    const auto record = load(dir.path());
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 1.0);
    EXPECT_EQ(record->getDimensions(2), 2);
}

// Of two series the one whose UID sorts first is loaded, and only it: a
// UID that merely starts with the kept one names another series.
TEST(zorvDicomSeriesTest, KeepsTheSeriesWhoseUidSortsFirstAndOnlyIt)
{
    ScratchDirectory dir;
    std::vector<SyntheticDicom> slices;
    for (int i = 0; i < 3; ++i) {
        slices.push_back(slice(i, 1).series("1.2.3.1"));
        slices.push_back(slice(10 + i, 2).series("1.2.3.12"));
    }
    // The same UID padded with a blank instead of a NUL.
    slices.push_back(slice(3, 1).bytes(0x0020, 0x000E, "UI", {'1', '.', '2', '.', '3', '.', '1', ' '}));
    writeShuffled(dir, slices);
    const StreamCapture out(std::cout);
    const auto record = [&] {
        zorvAcquisitionParameters parameters;
        parameters.path = dir.path();
        return std::unique_ptr<zorvAcquisitionAbstract>(zorvAcquisitionFactory::createAcquisition(parameters));
    }();
    const auto& volume = static_cast<const zorvAcquisition&>(*record);
    EXPECT_EQ(volume.getDimensions(2), 4);
    EXPECT_EQ(sliceValues(volume), (std::vector<std::uint16_t>{1, 1, 1, 1}));
    EXPECT_NE(out.text().find("There are 2 different volume data\nSerie: 1.2.3.1\n"), std::string::npos) << out.text();
    EXPECT_EQ(zorvControl::m_progressFactor, 1.0f);
}

TEST(zorvDicomSeriesTest, ProgressEndsAtOneWithTheLastFileName)
{
    ScratchDirectory dir;
    for (int i = 0; i < 5; ++i)
        slice(i, 0).write(dir.file("s" + std::to_string(i) + ".dcm"));
    zorvControl::m_progressFactor = 0.25f;
    load(dir.path());
    EXPECT_EQ(zorvControl::m_progressFactor, 1.0f);
    EXPECT_EQ(zorvControl::m_progressLabel, dir.path() + "/s4.dcm");
}

TEST(zorvDicomSeriesTest, FailedDirectoryLoadStillEndsTheProgress)
{
    ScratchDirectory dir;
    slice(0, 0, "CT").write(dir.file("a.dcm"));
    slice(1, 0, "CT").write(dir.file("b.dcm"));
    SyntheticDicom::image("CT", 5, 5, 2).write(dir.file("c.dcm"));
    zorvControl::m_progressFactor = 0;
    loadError(dir.path());
    EXPECT_EQ(zorvControl::m_progressFactor, 1.0f);
    EXPECT_EQ(zorvControl::m_progressLabel, dir.path() + "/b.dcm");
}

TEST(zorvDicomSeriesTest, FileOfAnotherModalityFailsTheLoadAndUsesUpTheId)
{
    ScratchDirectory dir;
    slice(0, 0, "CT").write(dir.file("a.dcm"));
    slice(1, 0, "CT").write(dir.file("b.dcm"));
    slice(2, 0, "MR").series("9.9.9").write(dir.file("c.dcm"));
    const auto before = load(zorvtest::testData("pydicom/CT_small.dcm"));
    EXPECT_EQ(loadError(dir.path()), "zorvDicomProcessor::processDirectory -> A file of modality MR was found in this "
                                     "directory!");
    const auto after = load(zorvtest::testData("pydicom/CT_small.dcm"));
    EXPECT_EQ(after->id, before->id + 2);
}

TEST(zorvDicomSeriesTest, FileWithoutModalityJoinsTheSeries)
{
    ScratchDirectory dir;
    slice(0, 0, "CT").write(dir.file("a.dcm"));
    slice(1, 0, "CT").remove(0x0008, 0x0060).write(dir.file("b.dcm"));
    EXPECT_EQ(load(dir.path())->getDimensions(2), 2);
}

TEST(zorvDicomSeriesTest, StrayFilesThatAreNotDicomArePassedOver)
{
    ScratchDirectory dir;
    for (int i = 0; i < 3; ++i)
        slice(i, static_cast<std::uint16_t>(i)).write(dir.file("series/IM" + std::to_string(i)));
    for (const char* name : {"AUTORUN.INF", "series/README.TXT", "zz.txt"})
        std::ofstream(dir.file(name)) << "This CD holds images of a patient.\n";
    std::ofstream(dir.file("series/empty"));
    const auto record = load(dir.path());
    EXPECT_EQ(sliceValues(*record), (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST(zorvDicomSeriesTest, MultiFrameLaterSliceAddsAllItsFramesAsOneSlice)
{
    ScratchDirectory dir;
    slice(0, 1).write(dir.file("a.dcm"));
    slice(1, 2)
        .text(0x0028, 0x0008, "IS", "2")
        .pixels16(std::vector<std::uint16_t>(2 * COLUMNS * ROWS, 2))
        .write(dir.file("b.dcm"));
    slice(2, 3).write(dir.file("c.dcm"));
    const auto record = load(dir.path());
    EXPECT_EQ(record->getDimensions(2), 3);
    EXPECT_EQ(record->getImageBufferLength(), 4u * COLUMNS * ROWS * 2u);
}

TEST(zorvDicomSeriesTest, StackHoldsEverySliceAfterTheOther)
{
    ScratchDirectory dir;
    std::vector<std::uint16_t> first(COLUMNS * ROWS);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<std::uint16_t>(i);
    slice(0, 0).pixels16(first).write(dir.file("a.dcm"));
    slice(1, 7).write(dir.file("b.dcm"));
    const auto v = voxels16(*load(dir.path()));
    ASSERT_EQ(v.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), v.begin()));
    EXPECT_EQ(v.back(), 7);
}

} // namespace
