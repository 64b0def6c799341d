// Folders of several series, and series of several volumes: the series a
// load chooses, the volume it stacks of it, and what it says of the rest.

#include "AcquisitionTestSupport.h"
#include "LoadProgressRecord.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "ValueCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::trueValueOf;
using zorvtest::voxels16;

namespace {

constexpr unsigned SERIES_COLUMNS = 4;
constexpr unsigned SERIES_ROWS = 3;
const char* const FOLDER_REFUSAL = "zorvDicomProcessor::processDirectory -> ";

std::vector<unsigned char> littleEndian(const void* value, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::memcpy(bytes.data(), value, size);
    return bytes;
}

// What tells apart the images of a series at one position: how image t of
// a position writes it, and how a message shows it.
struct Distinction {
    const char* name;
    std::function<void(SyntheticDicom&, int t, int p)> write;
    std::function<std::string(int t, int p)> shown;
};

// Slice p of an interleaved acquisition is taken at this offset (ms).
int sliceTime(int p)
{
    return 40 * (p % 2 ? 2 + p / 2 : p / 2);
}

const Distinction DISTINCTIONS[] = {
    {"Acquisition Number", [](SyntheticDicom& s, int t, int) { s.text(0x0020, 0x0012, "IS", std::to_string(t + 1)); },
     [](int t, int) { return std::to_string(t + 1); }},
    {"Temporal Position Index",
     [](SyntheticDicom& s, int t, int) {
         const std::uint32_t index = std::uint32_t(t + 1);
         s.bytes(0x0020, 0x9128, "UL", littleEndian(&index, 4));
     },
     [](int t, int) { return std::to_string(t + 1); }},
    // Each slice of a phase at its own Trigger Time, as a multiphase
    // acquisition records its slice timing.
    {"Trigger Time",
     [](SyntheticDicom& s, int t, int p) { s.text(0x0018, 0x1060, "DS", std::to_string(1000 * t + sliceTime(p))); },
     [](int t, int p) { return std::to_string(1000 * t + sliceTime(p)); }},
    {"diffusion b-value",
     [](SyntheticDicom& s, int t, int) {
         const double b = 500.0 * t;
         s.bytes(0x0018, 0x9087, "FD", littleEndian(&b, 8));
     },
     [](int t, int) { return std::to_string(500 * t); }},
    {"Echo Number", [](SyntheticDicom& s, int t, int) { s.text(0x0018, 0x0086, "IS", std::to_string(t + 1)); },
     [](int t, int) { return std::to_string(t + 1); }},
};

// A series of `times` images at each of `positions` positions, axial (along
// z) or coronal (along y), stored volume after volume or slice after
// slice; image t at position p holds the value 100 t + 10 p + 1 and is
// numbered in the order it is stored. skipped: the image at position 3,
// time 1 is missing.
struct SeveralCase {
    std::string modality;
    const Distinction* distinction;
    bool sliceAfterSlice;
    bool coronal;
    int times;
    bool skipped;
    int positions = 4;

    std::string label() const
    {
        std::string name = modality + "_" + distinction->name + (sliceAfterSlice ? "_slice_after_slice" : "") +
                           (coronal ? "_coronal" : "") + "_" + std::to_string(times) + "_times" +
                           (skipped ? "_one_missing" : "");
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    }

    static std::string file(int t, int p) { return "t" + std::to_string(t) + "p" + std::to_string(p) + ".dcm"; }

    // Writes the series, and says which image a folder names first.
    void write(const ScratchDirectory& dir) const
    {
        static const double axialRow[3] = {1, 0, 0};
        static const double axialColumn[3] = {0, 1, 0};
        static const double coronalColumn[3] = {0, 0, -1};
        for (int t = 0; t < times; ++t) {
            for (int p = 0; p < positions; ++p) {
                if (skipped && t == 1 && p == 3)
                    continue;
                const int stored = sliceAfterSlice ? p * times + t : t * positions + p;
                SyntheticDicom s = SyntheticDicom::image(modality, SERIES_COLUMNS, SERIES_ROWS)
                                       .pixels16(std::vector<std::uint16_t>(SERIES_COLUMNS * SERIES_ROWS,
                                                                            std::uint16_t(100 * t + 10 * p + 1)))
                                       .text(0x0020, 0x0013, "IS", std::to_string(stored + 1))
                                       .text(0x0008, 0x0018, "UI", "1.2.3.9." + std::to_string(stored));
                if (coronal)
                    s.orientation(axialRow, coronalColumn).position(0, 2.0 * p, 0);
                else
                    s.orientation(axialRow, axialColumn).position(0, 0, 2.0 * p);
                distinction->write(s, t, p);
                s.write(dir.file(file(t, p)));
            }
        }
    }

    std::string warning(const ScratchDirectory& dir) const
    {
        const std::string name = distinction->name;
        return "This series holds " + std::to_string(times) + " images at each of its " + std::to_string(positions) +
               " positions (echoes, time points or the like), told apart by their " + name +
               ": loaded is the first at each position in the order of their " + name + ", as " + dir.file(file(0, 0)) +
               " (" + name + " " + distinction->shown(0, 0) + "); left out are the others, as " + dir.file(file(1, 0)) +
               " (" + name + " " + distinction->shown(1, 0) + "; " + std::to_string(positions * (times - 1)) +
               " files).";
    }

    std::string refusal(const ScratchDirectory& dir) const
    {
        return std::string(FOLDER_REFUSAL) + "The files " + dir.file(file(0, 0)) + " and " + dir.file(file(1, 0)) +
               " lie at one position and differ in their " + distinction->name + " (" + distinction->shown(0, 0) +
               " and " + distinction->shown(1, 0) + "), where the file " + dir.file(file(0, 3)) +
               " lies alone at its position: the series holds several images at some positions (echoes, time points "
               "or the like) and is not one volume!";
    }
};

void PrintTo(const SeveralCase& c, std::ostream* os)
{
    *os << c.label();
}

// Every distinction in every modality; the storage orders, orientations
// and counts of images go round them, so that each distinction meets each.
// Two cases miss an image, and one volume of each modality and
// orientation has only its slice timing in its Trigger Times.
std::vector<SeveralCase> severalCases()
{
    std::vector<SeveralCase> cases;
    int k = 0;
    for (const char* modality : {"CT", "MR", "PT"}) {
        for (const Distinction& d : DISTINCTIONS) {
            cases.push_back({modality, &d, k % 2 == 1, k % 4 >= 2, 2 + k % 3 / 2, false});
            ++k;
        }
    }
    cases.push_back({"MR", &DISTINCTIONS[0], false, false, 2, true});
    cases.push_back({"CT", &DISTINCTIONS[2], true, true, 2, true});
    // One volume whose Trigger Times record the slice timing of an
    // interleaved acquisition: they sort against the positions.
    for (const char* modality : {"CT", "MR", "PT"})
        for (const bool coronal : {false, true})
            cases.push_back({modality, &DISTINCTIONS[2], false, coronal, 1, false});
    return cases;
}

class ImagesAtEachPosition : public testing::TestWithParam<SeveralCase> {};

// The first image at each position, in the order of what tells them apart,
// makes the volume; the truth is the case's own: 10 p + 1 along the
// volume's axis of positions, the LPS z of an axial series and y of a
// coronal one.
TEST_P(ImagesAtEachPosition, LoadsTheFirstVolumeOrRefuses)
{
    const SeveralCase& c = GetParam();
    ScratchDirectory dir;
    c.write(dir);
    if (c.skipped) {
        EXPECT_EQ(loadError(dir.path()), c.refusal(dir));
        return;
    }
    const auto record = load(dir.path());
    EXPECT_EQ(record->getLoadWarnings(),
              c.times > 1 ? std::vector<std::string>{c.warning(dir)} : std::vector<std::string>{});
    const unsigned dims[3] = {record->getDimensions(0), record->getDimensions(1), record->getDimensions(2)};
    const unsigned expected[3] = {SERIES_COLUMNS, c.coronal ? unsigned(c.positions) : SERIES_ROWS,
                                  c.coronal ? SERIES_ROWS : unsigned(c.positions)};
    ASSERT_TRUE(std::equal(dims, dims + 3, expected)) << dims[0] << " x " << dims[1] << " x " << dims[2];
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(c.coronal ? 1 : 2), 2.0);
    const std::vector<std::uint16_t> v = voxels16(*record);
    for (unsigned z = 0; z < dims[2]; ++z)
        for (unsigned y = 0; y < dims[1]; ++y)
            for (unsigned x = 0; x < dims[0]; ++x) {
                const unsigned p = c.coronal ? y : z;
                const double value = trueValueOf(*record, v[(z * dims[1] + y) * dims[0] + x]);
                ASSERT_EQ(value, 10.0 * p + 1) << x << ", " << y << ", " << z;
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagesAtEachPosition, testing::ValuesIn(severalCases()),
                         [](const testing::TestParamInfo<SeveralCase>& info) { return info.param.label(); });

// pydicom's study folders hold each series numbered from 1: MR1 three
// localizers of one file each, MR2 beside one two series of three files in
// three orientations (tri-planar localizers), which are no one volume.
TEST(zorvFolderSeriesTest, PydicomStudyFoldersAreSplitBySeries)
{
    const std::string uid = "1.3.6.1.4.1.5962.1.1.0.0.0.1196533885.18148.0.";
    for (const auto& [folder, file, warning] :
         {std::make_tuple("MR1", "4919",
                          "This folder holds 3 series. Loaded: the series \"FAST LOCALIZER\" (" + uid +
                              "134, 1 file). Left out: the series \"FAST LOCALIZER\" (" + uid +
                              "15, 1 file), the series \"FAST LOCALIZER\" (" + uid + "475, 1 file)."),
          std::make_tuple("MR2", "15970",
                          "This folder holds 3 series. Loaded: the series \"FAST LOCALIZER\" (1 file). Left out: the "
                          "series \"T/S/C RF FAST PILOT\" (" +
                              uid + "136, 3 files), the series \"T/S/C RF FAST PILOT\" (" + uid + "17, 3 files).")}) {
        const std::string path = zorvtest::testData(std::string("pydicom/dicomdirtests/98892003/") + folder);
        const auto record = load(path);
        const auto alone = load(path + "/" + file);
        for (unsigned short i = 0; i < 3; ++i)
            EXPECT_EQ(record->getDimensions(i), alone->getDimensions(i)) << folder << " " << i;
        EXPECT_EQ(voxels16(*record), voxels16(*alone)) << folder;
        EXPECT_EQ(record->getLoadWarnings(), std::vector<std::string>{warning});
    }
}

// A file of two frames of 4 x 3, every voxel holding value: enhanced, its
// frames placed by its functional groups, or classic, placed by its Image
// Position and Orientation and its Spacing Between Slices.
struct VolumeFile {
    const char* label;
    const char* modality;
    const char* sopClass;
    bool enhanced;

    SyntheticDicom of(std::uint16_t value, int number) const
    {
        SyntheticDicom file = SyntheticDicom::image(modality, SERIES_COLUMNS, SERIES_ROWS)
                                  .text(0x0008, 0x0016, "UI", sopClass)
                                  .text(0x0008, 0x0018, "UI", "1.2.3.8." + std::to_string(number))
                                  .text(0x0020, 0x0013, "IS", std::to_string(number))
                                  .text(0x0028, 0x0008, "IS", "2")
                                  .pixels16(std::vector<std::uint16_t>(2 * SERIES_COLUMNS * SERIES_ROWS, value));
        // An NM file of several frames is a volume when it is a
        // reconstruction.
        if (std::string(modality) == "NM")
            file.text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\RECON TOMO\\EMISSION");
        if (!enhanced)
            return file.text(0x0018, 0x0088, "DS", "1");
        std::vector<SyntheticDicom> frames;
        for (int k = 0; k < 2; ++k)
            frames.push_back(SyntheticDicom::item().sequence(
                0x0020, 0x9113, {SyntheticDicom::item().text(0x0020, 0x0032, "DS", "0\\0\\" + std::to_string(k))}));
        const SyntheticDicom orientation = SyntheticDicom::item().text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
        const SyntheticDicom spacing = SyntheticDicom::item().text(0x0028, 0x0030, "DS", "1\\1");
        return file.remove(0x0020, 0x0032)
            .remove(0x0020, 0x0037)
            .remove(0x0028, 0x0030)
            .sequence(
                0x5200, 0x9229,
                {SyntheticDicom::item().sequence(0x0020, 0x9116, {orientation}).sequence(0x0028, 0x9110, {spacing})})
            .sequence(0x5200, 0x9230, frames);
    }
};

void PrintTo(const VolumeFile& kind, std::ostream* os)
{
    *os << kind.label;
}

class VolumeFiles : public testing::TestWithParam<VolumeFile> {};

// One vendor stores every volume of a diffusion or functional series as
// an enhanced file of its own: the first by its number loads, the others
// are named.
TEST_P(VolumeFiles, SeriesOfThemLoadsTheFirst)
{
    ScratchDirectory dir;
    // Listed against the order of their numbers.
    GetParam().of(30, 3).write(dir.file("a.dcm"));
    GetParam().of(20, 2).write(dir.file("b.dcm"));
    GetParam().of(10, 1).write(dir.file("c.dcm"));
    GetParam().of(40, 4).write(dir.file("d.dcm"));
    const auto record = load(dir.path());
    EXPECT_EQ(record->getDimensions(2), 2);
    const std::vector<std::uint16_t> v = voxels16(*record);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [&](std::uint16_t x) { return trueValueOf(*record, x) == 10; }));
    EXPECT_EQ(record->getLoadWarnings(),
              std::vector<std::string>{"This series holds 4 files of several frames, each a volume of its own: loaded "
                                       "is the first, " +
                                       dir.file("c.dcm") + " (2 frames); left out are " + dir.file("b.dcm") +
                                       " and 2 files more."});
}

// Each volume a series of its own: the choice among series takes the first.
TEST_P(VolumeFiles, EachASeriesLoadTheFirstSeries)
{
    ScratchDirectory dir;
    for (int k = 1; k <= 3; ++k)
        GetParam()
            .of(std::uint16_t(10 * k), 1)
            .series("1.2.3.6." + std::to_string(k))
            .write(dir.file("f" + std::to_string(k)));
    const auto record = load(dir.path());
    const std::vector<std::uint16_t> v = voxels16(*record);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [&](std::uint16_t x) { return trueValueOf(*record, x) == 10; }));
    EXPECT_EQ(record->getLoadWarnings(),
              std::vector<std::string>{"This folder holds 3 series. Loaded: the series 1.2.3.6.1 (1 file). Left out: "
                                       "the series 1.2.3.6.2 (1 file), the series 1.2.3.6.3 (1 file)."});
}

INSTANTIATE_TEST_SUITE_P(Kinds, VolumeFiles,
                         testing::Values(VolumeFile{"enhanced_mr", "MR", "1.2.840.10008.5.1.4.1.1.4.1", true},
                                         VolumeFile{"enhanced_ct", "CT", "1.2.840.10008.5.1.4.1.1.2.1", true},
                                         VolumeFile{"classic_pet", "PT", "1.2.840.10008.5.1.4.1.1.128", false},
                                         VolumeFile{"classic_nm", "NM", "1.2.840.10008.5.1.4.1.1.20", false}),
                         [](const testing::TestParamInfo<VolumeFile>& info) { return std::string(info.param.label); });

// Coronal slices whose Image Orientation gives vectors at right angles of
// length 2: normalised, they place the slices along y, as coronal.
TEST(zorvFolderSeriesTest, CosinesOfTwiceUnitLengthAreNormalised)
{
    ScratchDirectory dir;
    static const double row[3] = {2, 0, 0};
    static const double column[3] = {0, 0, -2};
    for (int p = 0; p < 3; ++p)
        SyntheticDicom::image("MR", SERIES_COLUMNS, SERIES_ROWS)
            .orientation(row, column)
            .position(0, 3.0 * p, 0)
            .pixels16(std::vector<std::uint16_t>(SERIES_COLUMNS * SERIES_ROWS, std::uint16_t(p + 1)))
            .write(dir.file("c" + std::to_string(p) + ".dcm"));
    const auto record = load(dir.path());
    EXPECT_EQ(record->getLoadWarnings(),
              std::vector<std::string>{"The Image Orientation of " + dir.file("c0.dcm") +
                                       " (2\\0\\0\\0\\0\\-2) is not of unit length: it is taken as (1, 0, 0), (0, 0, "
                                       "-1)."});
    ASSERT_EQ(record->getDimensions(1), 3);
    EXPECT_EQ(record->getDimensions(2), SERIES_ROWS);
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(1), 3.0);
    for (unsigned short i = 0; i < 3; ++i)
        for (unsigned short j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(record->getDirCos(i, j), i == j ? 1.0 : 0.0) << i << ", " << j;
    const std::vector<std::uint16_t> v = voxels16(*record);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(v[i], i / SERIES_COLUMNS % 3 + 1) << i;
}

// A series whose headers claim more voxels than a volume holds is refused
// before any pixel data is read: the slices here hold a few bytes where
// their headers claim 32 MB each, which any reading of them would find.
TEST(zorvFolderSeriesTest, VolumeTooLargeIsRefusedFromItsHeaders)
{
    ScratchDirectory dir;
    for (int k = 0; k < 130; ++k)
        SyntheticDicom::image("CT", 4, 4, k)
            .us(0x0028, 0x0010, 4096)
            .us(0x0028, 0x0011, 4096)
            .write(dir.file("s" + std::to_string(k) + ".dcm"));
    const zorvtest::LoadProgressRecord progress;
    const std::string error = loadError(dir.path());
    EXPECT_EQ(error, std::string(FOLDER_REFUSAL) +
                         "The 130 files of this series claim 4160 MB of voxels, where a volume holds at most 4096 MB "
                         "in 65535 slices: the volume is too large to be loaded!");
    EXPECT_EQ(progress.fractions(), std::vector<float>{0.0f}) << "no slice was read";

    ScratchDirectory alone;
    SyntheticDicom::image("CT", 4, 4)
        .us(0x0028, 0x0010, 4096)
        .us(0x0028, 0x0011, 4096)
        .text(0x0028, 0x0008, "IS", "130")
        .write(alone.file("frames.dcm"));
    EXPECT_EQ(loadError(alone.path()), std::string(FOLDER_REFUSAL) + "The file " + alone.file("frames.dcm") +
                                           " claims 4160 MB of voxels, where a volume holds at most 4096 MB in 65535 "
                                           "slices: the volume is too large to be loaded!");
}

} // namespace
