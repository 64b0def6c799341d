// Directory series built in code: slice order, series choice, geometry of
// the stack, progress, and the files a series must refuse or pass over.

#include "AcquisitionTestSupport.h"
#include "GeometryCases.h"
#include "LoadProgressRecord.h"
#include "LogCapture.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "UnstartableThreads.h"
#include "ValueCases.h"
#include "zorvAcquisitionFactory.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvFolderSeries.h"
#include "zorvSeriesGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// The value 10 i of every slice i written by writeShuffled, in the order a
// load of the folder stacks them.
std::vector<std::uint16_t> stackingOrder(const ScratchDirectory& dir)
{
    std::vector<std::uint16_t> order;
    const zorvDicomDirectoryScan scan(dir.path());
    const zorvFolderSeries folder(scan.images());
    for (const auto* entry : folder.stack()) {
        const std::string stem = std::filesystem::path(entry->name).stem().string();
        order.push_back(static_cast<std::uint16_t>(10 * std::stoi(stem.substr(1))));
    }
    return order;
}

// The slices give no Image Position, but in the case of the position rule,
// so the order is that of the sort keys alone (positions that make one
// regular grid in another order would stack in theirs).
struct SortCase {
    const char* label;
    // Tags of slice i (value 10 i) that decide its place.
    std::function<void(SyntheticDicom&, int)> tag;
    std::vector<std::uint16_t> expected;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.label;
}

class SortRule : public testing::TestWithParam<SortCase> {};

TEST_P(SortRule, OrdersTheSlices)
{
    ScratchDirectory dir;
    std::vector<SyntheticDicom> slices;
    for (int i = 0; i < 4; ++i) {
        SyntheticDicom s = slice(i, static_cast<std::uint16_t>(10 * i)).remove(0x0020, 0x0032);
        GetParam().tag(s, i);
        slices.push_back(s);
    }
    writeShuffled(dir, slices);
    EXPECT_EQ(stackingOrder(dir), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SortRule,
    testing::Values(
        SortCase{"position", [](SyntheticDicom& s, int i) { s.position(0, 0, (i * 3) % 4); }, {0, 30, 20, 10}},
        SortCase{"instance_number",
                 [](SyntheticDicom& s, int i) { s.text(0x0020, 0x0013, "IS", std::to_string((i * 3) % 4)); },
                 {0, 30, 20, 10}},
        SortCase{
            "slice_location_before_instance",
            [](SyntheticDicom& s, int i) {
                s.text(0x0020, 0x1041, "DS", std::to_string((i + 2) % 4)).text(0x0020, 0x0013, "IS", std::to_string(i));
            },
            {20, 30, 0, 10}},
        SortCase{"trigger_time_first",
                 [](SyntheticDicom& s, int i) {
                     s.text(0x0018, 0x1060, "DS", std::to_string((i * 3) % 4 + 1))
                         .text(0x0020, 0x1041, "DS", std::to_string(i));
                 },
                 {0, 30, 20, 10}}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.label); });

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
        slices.push_back(
            slice(2.0 * i, static_cast<std::uint16_t>(100 + i)).text(0x0020, 0x1041, "DS", std::to_string(-2 * i)));
    writeShuffled(dir, slices);
    const auto record = load(dir.path());
    // Voxel z grows towards superior, from the lowest slice.
    EXPECT_EQ(sliceValues(*record), (std::vector<std::uint16_t>{100, 101, 102, 103}));
    EXPECT_DOUBLE_EQ(record->getOrigin(2), 0.0);
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2.0);
    EXPECT_GT(record->getDirCos(2, 2), 0.0);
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
    const LogCapture out("zorv.acquisition.series", zorvLog::Level::Info);
    const zorvtest::LoadProgressRecord progress;
    const auto record = [&] {
        zorvAcquisitionParameters parameters;
        parameters.path = dir.path();
        return std::unique_ptr<zorvAcquisitionAbstract>(zorvAcquisitionFactory::createAcquisition(parameters));
    }();
    const auto& volume = static_cast<const zorvAcquisition&>(*record);
    EXPECT_EQ(volume.getDimensions(2), 4);
    EXPECT_EQ(sliceValues(volume), (std::vector<std::uint16_t>{1, 1, 1, 1}));
    EXPECT_NE(out.text().find("There are 2 different volume data\nSerie: 1.2.3.1\n"), std::string::npos) << out.text();
    EXPECT_EQ(progress.ends, 1);
}

// What the load publishes while it runs: the directory first, then every
// stacked file in order with a fraction that grows to 1 at the last one.
TEST(zorvDicomSeriesTest, ProgressRisesFileByFileDuringTheLoad)
{
    ScratchDirectory dir;
    for (int i = 0; i < 5; ++i)
        slice(i, 0).write(dir.file("s" + std::to_string(i) + ".dcm"));
    const zorvtest::LoadProgressRecord progress;
    load(dir.path());
    const std::vector<std::pair<std::string, float>>& seen = progress.steps;
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], std::make_pair("loading all files in current directory: " + dir.path(), 0.0f));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i + 1].first, dir.file("s" + std::to_string(i) + ".dcm"));
        EXPECT_FLOAT_EQ(seen[i + 1].second, (i + 1) / 5.0f);
    }
    EXPECT_EQ(progress.ends, 1);
}

TEST(zorvDicomSeriesTest, FailedDirectoryLoadStillEndsTheProgress)
{
    ScratchDirectory dir;
    slice(0, 0, "CT").write(dir.file("a.dcm"));
    slice(1, 0, "CT").write(dir.file("b.dcm"));
    SyntheticDicom::image("CT", 5, 5, 2).write(dir.file("c.dcm"));
    const zorvtest::LoadProgressRecord progress;
    loadError(dir.path());
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_LT(progress.steps.back().second, 1.0f) << "the failing file is not counted";
    EXPECT_EQ(progress.steps.back().first, dir.path() + "/b.dcm");
    EXPECT_EQ(progress.ends, 1);
}

TEST(zorvDicomSeriesTest, FileOfAnotherModalityFailsTheLoadAndUsesUpTheId)
{
    ScratchDirectory dir;
    slice(0, 0, "CT").write(dir.file("a.dcm"));
    slice(1, 0, "CT").write(dir.file("b.dcm"));
    slice(2, 0, "MR").write(dir.file("c.dcm"));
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

// Beside the series, a folder may hold what is no DICOM image at all, or
// images of modalities the viewer does not take, listed before the series
// or after it: the load passes over all of them.
TEST(zorvDicomSeriesTest, FilesThatAreNoImageOfAHandledModalityArePassedOver)
{
    ScratchDirectory dir;
    for (int i = 0; i < 3; ++i)
        slice(i, static_cast<std::uint16_t>(i)).series("1.2.3.9").write(dir.file("series/IM" + std::to_string(i)));
    // A font, an icon and a zero-filled file start with small words that
    // look like a DICOM element without preamble.
    const std::vector<std::vector<unsigned char>> strays = {
        {0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x80, 0x00, 0x03, 0x00, 0x70, 'F', 'F', 'T', 'M', 0x12, 0x34},
        {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x10, 0x10, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x68, 0x04},
        std::vector<unsigned char>(4096, 0)};
    for (std::size_t i = 0; i < strays.size(); ++i)
        std::ofstream(dir.file("extras/stray" + std::to_string(i)), std::ios::binary)
            .write(reinterpret_cast<const char*>(strays[i].data()), std::streamsize(strays[i].size()));
    std::filesystem::copy_file(zorvtest::testData("pydicom/dicomdirtests/DICOMDIR"), dir.file("DICOMDIR"));
    std::filesystem::copy_file(zorvtest::testData("pydicom/test-SR.dcm"), dir.file("extras/report.dcm"));
    // Ultrasound pictures, which give no place in the patient, and
    // photographs, in their own series, some of them likely to be listed
    // first.
    for (int i = 0; i < 4; ++i)
        SyntheticDicom::image(i % 2 ? "US" : "XC", COLUMNS, ROWS, i)
            .remove(0x0020, 0x0032)
            .remove(0x0020, 0x0037)
            .series("1.2.3.1")
            .write(dir.file("us" + std::to_string(i)));
    const auto record = load(dir.path());
    EXPECT_EQ(record->type, MRI_T1_T2_ACQUISITION);
    EXPECT_EQ(sliceValues(*record), (std::vector<std::uint16_t>{0, 1, 2}));
}

// Slices that carry a key and slices that lack it, mixed: the order must be
// one order (a strict weak one), so the files that have Slice Location come
// first, by it, and those without it after them, by Instance Number.
// Files of a class or modality the viewer does not show are passed over
// whatever their state: a dose grid GDCM would assert on, one cut short
// and a DICOMDIR without its offsets beside a series leave it to load.
TEST(zorvDicomSeriesTest, FilesNotShownArePassedOverWhateverTheirState)
{
    ScratchDirectory dir;
    slice(0, 1).write(dir.file("a.dcm"));
    slice(1, 2).write(dir.file("b.dcm"));
    std::filesystem::copy_file(zorvtest::testData("pydicom/rtdose_1frame.dcm"), dir.file("dose/1frame.dcm"));
    std::filesystem::copy_file(zorvtest::testData("pydicom/rtdose.dcm"), dir.file("dose/all.dcm"));
    std::vector<unsigned char> cut = zorvtest::fileBytes(zorvtest::testData("pydicom/rtdose.dcm"));
    cut.resize(cut.size() / 2);
    zorvtest::writeBytes(dir.file("dose/cut.dcm"), cut);
    std::filesystem::copy_file(zorvtest::testData("pydicom/dicomdirtests/DICOMDIR-nooffset"), dir.file("DICOMDIR"));
    const auto record = load(dir.path());
    EXPECT_EQ(record->getDimensions(2), 2);
    EXPECT_EQ(sliceValues(*record), (std::vector<std::uint16_t>{1, 2}));
}

// Colour slices are stacked one after the other, each with its three
// samples a pixel.
TEST(zorvDicomSeriesTest, ColourSlicesStackWithTheirSamples)
{
    ScratchDirectory dir;
    for (int k = 0; k < 3; ++k)
        slice(k, 0)
            .us(0x0028, 0x0002, 3)
            .text(0x0028, 0x0004, "CS", "RGB")
            .bits(8, 8, false)
            .pixels8(std::vector<std::uint8_t>(3 * COLUMNS * ROWS, std::uint8_t(10 + k)))
            .write(dir.file("c" + std::to_string(k) + ".dcm"));
    const auto record = load(dir.path());
    ASSERT_EQ(record->getDimensions(2), 3);
    ASSERT_EQ(record->getImageBufferLength(), 3u * 3u * COLUMNS * ROWS);
    const char* voxels = record->getImageBuffer();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(voxels[k * 3 * COLUMNS * ROWS], 10 + k) << k;
}

// A slice whose pixel data GDCM decodes, one run of 12 bytes of 7 in each
// byte plane: every voxel 0x0707.
SyntheticDicom rleSlice(double z, std::uint32_t declaredSegments = 2)
{
    return slice(z, 0).encapsulated(SyntheticDicom::RLE, SyntheticDicom::rleFrame(declaredSegments, 2, 12));
}

// Compressed slices are decoded several at a time; each lands in its
// place.
TEST(zorvDicomSeriesTest, CompressedSlicesAreDecodedInPlace)
{
    ScratchDirectory dir;
    slice(0, 5).write(dir.file("a.dcm"));
    for (int k = 1; k < 12; ++k)
        rleSlice(k).write(dir.file("s" + std::to_string(k) + ".dcm"));
    const auto record = load(dir.path());
    ASSERT_EQ(record->getDimensions(2), 12);
    const std::vector<std::uint16_t> v = voxels16(*record);
    EXPECT_TRUE(std::all_of(v.begin(), v.begin() + COLUMNS * ROWS, [](std::uint16_t x) { return x == 5; }));
    EXPECT_TRUE(std::all_of(v.begin() + COLUMNS * ROWS, v.end(), [](std::uint16_t x) { return x == 0x0707; }));
}

// A later slice whose RLE header claims more segments than its table
// holds (on which GDCM would crash the helper) fails the load with that
// file's name and what the loader's own decoder found.
TEST(zorvDicomSeriesTest, SliceOfBrokenRleDataFailsTheLoadByName)
{
    ScratchDirectory dir;
    slice(0, 5).write(dir.file("a.dcm"));
    for (int k = 1; k < 6; ++k)
        rleSlice(k, k == 3 ? 1000000 : 2).write(dir.file("s" + std::to_string(k) + ".dcm"));
    const std::string error = loadError(dir.path());
    EXPECT_EQ(error.rfind("zorvDicomProcessor::", 0), 0u) << error;
    EXPECT_NE(
        error.find(dir.file("s3.dcm") + ": its RLE data holds frames of 1000000 segments where its samples need 2"),
        std::string::npos)
        << error;
}

TEST(zorvDicomSeriesTest, SlicesWithoutSliceLocationComeAfterThoseWithIt)
{
    ScratchDirectory dir;
    // Pairwise these three form a cycle under rules that fall through to
    // the next key whenever one file lacks the current one. Without Image
    // Position, the keys alone place them.
    const auto unplaced = [](std::uint16_t value) { return slice(0, value).remove(0x0020, 0x0032); };
    writeShuffled(dir, {unplaced(0).text(0x0020, 0x1041, "DS", "1").text(0x0020, 0x0013, "IS", "3"),
                        unplaced(10).text(0x0020, 0x0013, "IS", "2"),
                        unplaced(20).text(0x0020, 0x1041, "DS", "2").text(0x0020, 0x0013, "IS", "1")});
    EXPECT_EQ(stackingOrder(dir), (std::vector<std::uint16_t>{0, 20, 10}));
}

// A multi-frame file among single-frame slices cannot be one slice of the
// stack: it holds a volume of its own. Alone in its folder it loads with
// all its frames, as the file does.
TEST(zorvDicomSeriesTest, MultiFrameFileStacksOnlyAlone)
{
    ScratchDirectory dir;
    const SyntheticDicom twoFrames =
        slice(1, 2).text(0x0028, 0x0008, "IS", "2").pixels16(std::vector<std::uint16_t>(2 * COLUMNS * ROWS, 2));
    twoFrames.write(dir.file("alone/b.dcm"));
    const auto alone = load(dir.file("alone"));
    EXPECT_EQ(alone->getDimensions(2), 2);
    EXPECT_EQ(alone->getImageBufferLength(), 2u * COLUMNS * ROWS * 2u);

    slice(0, 1).write(dir.file("series/a.dcm"));
    twoFrames.write(dir.file("series/b.dcm"));
    slice(2, 3).write(dir.file("series/c.dcm"));
    EXPECT_EQ(loadError(dir.file("series")),
              "zorvDicomProcessor::processDirectory -> The file " + dir.file("series/b.dcm") +
                  " holds 2 frames where " + dir.file("series/a.dcm") +
                  " holds one image: the series mixes single images with files of several frames and is not one "
                  "volume!");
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

#ifndef ZORV_UNDER_A_SANITIZER
// The volume buffer is filled ahead on a thread of its own while the first
// header is read; where the system refuses that thread the load reads its
// slices itself, and stacks the same voxels.
TEST_F(UnstartableThreads, ASeriesStacksTheSameWhereNoThreadStarts)
{
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    ScratchDirectory dir;
    for (int k = 0; k < 6; ++k)
        slice(k, static_cast<std::uint16_t>(100 + k)).write(dir.file("s" + std::to_string(k) + ".dcm"));
    const auto started = withStartableThreads([&] { return voxels16(*load(dir.path())); });
    ASSERT_EQ(started.size(), 6u * COLUMNS * ROWS);
    EXPECT_EQ(voxels16(*load(dir.path())), started);
}
#endif

// A series is stacked only as one regular grid, and an orientation is used
// only when it is one: each case loads as the files describe it, loads with
// the warning that says what is shown instead, or is refused with the
// reason and the files it concerns.
class GeometryTable : public testing::TestWithParam<zorvtest::GeometryCase> {};

TEST_P(GeometryTable, LoadsWarnsOrRefusesWithTheReason)
{
    const zorvtest::GeometryCase& c = GetParam();
    ScratchDirectory dir;
    std::vector<std::string> slices;
    const std::string path = c.write(dir, slices);
    const std::string message = zorvtest::inFolder(c.message, dir);
    if (c.outcome == zorvtest::GeometryCase::REFUSED) {
        EXPECT_EQ(loadError(path), c.refusedBy + message);
        return;
    }
    const auto record = load(path);
    EXPECT_EQ(record->getLoadWarnings(), c.outcome == zorvtest::GeometryCase::WARNS ? std::vector<std::string>{message}
                                                                                    : std::vector<std::string>{});
    ASSERT_EQ(record->getDimensions(2), c.sliceValues.size());
    std::vector<std::uint16_t> expected;
    for (std::uint16_t value : c.sliceValues)
        expected.insert(expected.end(), COLUMNS * ROWS, value);
    EXPECT_EQ(voxels16(*record), expected);
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), c.spacing);
    for (unsigned short i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(record->getOrigin(i), 0.0) << i;
        EXPECT_DOUBLE_EQ(record->getDirCos(0, i), c.row[i]) << i;
        EXPECT_NEAR(record->getDirCos(1, i), c.column[i], 1e-12) << i;
        EXPECT_NEAR(record->getDirCos(2, i), i == 2 ? 1.0 : 0.0, 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GeometryTable, testing::ValuesIn(zorvtest::geometryCases()),
                         [](const testing::TestParamInfo<zorvtest::GeometryCase>& info) {
                             return std::string(info.param.label);
                         });

// Every voxel stands for the value its file gives it, whatever scale each
// slice is stored at, or the load says what it shows instead, or refuses
// the files with the reason.
class ValueTable : public testing::TestWithParam<zorvtest::ValueCase> {};

TEST_P(ValueTable, LoadsWarnsOrRefusesWithTheReason)
{
    const zorvtest::ValueCase& c = GetParam();
    ScratchDirectory dir;
    std::vector<std::string> files;
    const std::string path = c.write(dir, files);
    const std::string message = zorvtest::inFolder(c.message, dir);
    if (c.outcome == zorvtest::GeometryCase::REFUSED) {
        EXPECT_EQ(loadError(path), message);
        return;
    }
    const auto record = load(path);
    EXPECT_EQ(record->getLoadWarnings(), c.outcome == zorvtest::GeometryCase::WARNS ? std::vector<std::string>{message}
                                                                                    : std::vector<std::string>{});
    ASSERT_EQ(record->getDimensions(2), c.sliceValues.size());
    const std::vector<std::uint16_t> v = zorvtest::voxelsOf(*record);
    const std::size_t perSlice = std::size_t(record->getDimensions(0)) * record->getDimensions(1);
    ASSERT_EQ(v.size(), perSlice * c.sliceValues.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_TRUE(zorvtest::sameValue(zorvtest::trueValueOf(*record, v[i]), c.sliceValues[i / perSlice]))
            << "voxel " << i << ": " << zorvtest::trueValueOf(*record, v[i]) << " for " << c.sliceValues[i / perSlice];
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), c.spacing);
    for (unsigned short i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(record->getOrigin(i), 0.0) << i;
        EXPECT_NEAR(record->getDirCos(2, i), i == 2 ? 1.0 : 0.0, 1e-6) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueTable, testing::ValuesIn(zorvtest::valueCases()),
                         [](const testing::TestParamInfo<zorvtest::ValueCase>& info) {
                             return std::string(info.param.label);
                         });

// Where the tolerance lies: slices within 0.1 mm of their places on the
// evenly spaced grid fitted to them all (1 % of the spacing where that is
// more, 10 % where that is less) are one grid, at its step; beyond it they
// are shown at their mean spacing, with a warning.
struct ToleranceCase {
    const char* label;
    std::vector<double> heights;
    bool even;
    double spacing;
    // How near the spacing must come to the case's.
    double within = 1e-12;
};

void PrintTo(const ToleranceCase& c, std::ostream* os)
{
    *os << c.label;
}

class GapTolerance : public testing::TestWithParam<ToleranceCase> {};

TEST_P(GapTolerance, DecidesWhetherTheSlicesAreOneGrid)
{
    std::vector<zorvSeriesGeometry::Slice> stack;
    for (double z : GetParam().heights) {
        zorvSeriesGeometry::Slice s;
        s.name = "z" + std::to_string(z);
        s.position = {true, "10\\-20\\" + std::to_string(z)};
        s.orientation = {true, "1\\0\\0\\0\\1\\0"};
        stack.push_back(s);
    }
    const double normal[3] = {0, 0, 1};
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(stack, normal, 1, {});
    EXPECT_TRUE(verdict.refusal.empty()) << verdict.refusal;
    EXPECT_EQ(verdict.warnings.empty(), GetParam().even);
    EXPECT_NEAR(verdict.spacing, GetParam().spacing, GetParam().within);
}

// count heights step apart, each written to a tenth of a millimetre.
std::vector<double> toATenth(double step, unsigned count)
{
    std::vector<double> heights;
    for (unsigned k = 0; k < count; ++k)
        heights.push_back(std::round(10 * step * k) / 10);
    return heights;
}

// Of the four slices 0, 2, 4, 6 mm apart with the third one d mm off, the
// fitted grid lies 0.7 d from it: 0.15 mm off is beyond 0.1 mm.
INSTANTIATE_TEST_SUITE_P(
    Gaps, GapTolerance,
    testing::Values(ToleranceCase{"even", {0, 2, 4, 6}, true, 2},
                    ToleranceCase{"off_by_0_09_mm", {0, 2, 4.09, 6}, true, 2.009},
                    // Not the first gap, 2.09 mm: the whole stack's step.
                    ToleranceCase{"second_slice_off_by_0_09_mm", {0, 2.09, 4, 6}, true, 1.991},
                    ToleranceCase{"off_by_0_15_mm", {0, 2, 4.15, 6}, false, 2},
                    ToleranceCase{"thick_slices_off_by_0_28_mm", {0, 20, 40.28, 60}, true, 20.028},
                    ToleranceCase{"thick_slices_off_by_0_3_mm", {0, 20, 40.3, 60}, false, 20},
                    ToleranceCase{"thin_slices_off_by_0_06_mm", {0, 0.5, 1.06, 1.5}, true, 0.506},
                    ToleranceCase{"thin_slices_off_by_0_09_mm", {0, 0.5, 1.09, 1.5}, false, 0.5},
                    ToleranceCase{"drifting_gaps", {0, 2, 4.2, 6.5, 9.0}, false, 2.25},
                    // 1.25 mm written 0, 1.2, 2.5, 3.8, 5, 6.2 ...: the first
                    // gap, 1.2 mm, would put the last slice 5 mm off.
                    ToleranceCase{"positions_to_a_tenth", toATenth(1.25, 100), true, 1.25, 1e-4},
                    ToleranceCase{"thin_positions_to_a_tenth", toATenth(0.625, 100), true, 0.625, 1e-4}),
    [](const testing::TestParamInfo<ToleranceCase>& info) { return std::string(info.param.label); });

} // namespace
