// Which series of a folder a load takes, what the listing of a folder's
// series says of each, and, within a series, the images that are no part
// of its stack: localizers, images apart from it, slices sent twice.

#include "AcquisitionTestSupport.h"
#include "LoadProgressRecord.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using zorvtest::load;
using zorvtest::loadError;
using zorvtest::voxels16;

namespace {

const char* const CHOICE_REFUSAL = "zorvDicomProcessor::processDirectory -> ";
const double AXIAL_ROW[3] = {1, 0, 0};
const double AXIAL_COLUMN[3] = {0, 1, 0};
const double SAGITTAL_ROW[3] = {0, 1, 0};
const double CORONAL_COLUMN[3] = {0, 0, -1};

// A series of a folder: how its images are written.
struct SeriesSpec {
    enum Kind {
        // Axial slices 2 mm apart, slice k holding value + k.
        VOLUME,
        // One image whose Image Type says LOCALIZER: a scout.
        SCOUT,
        // One image that gives no place: a screen capture, as a dose report.
        SCREEN,
        // Three images of as many orientations through one point.
        TRIPLANAR,
        // Slices of which the later half lies in another orientation.
        HALVES
    };
    Kind kind;
    const char* uid;
    const char* description;
    // -1 for none.
    int number;
    int slices;
    unsigned columns;
    unsigned rows;
    const char* modality = "CT";
    std::uint16_t value = 100;

    std::string file(int k) const { return std::string(description) + std::to_string(k) + ".dcm"; }

    void write(const ScratchDirectory& dir) const
    {
        const int images = kind == TRIPLANAR ? 3 : kind == SCOUT || kind == SCREEN ? 1 : slices;
        for (int k = 0; k < images; ++k) {
            SyntheticDicom s =
                SyntheticDicom::image(modality, columns, rows, 2.0 * k)
                    .series(uid)
                    .text(0x0008, 0x103E, "LO", description)
                    .text(0x0008, 0x0018, "UI", std::string(uid) + ".1." + std::to_string(k))
                    .text(0x0020, 0x0013, "IS", std::to_string(k + 1))
                    .pixels16(std::vector<std::uint16_t>(std::size_t(columns) * rows, std::uint16_t(value + k)));
            if (number >= 0)
                s.text(0x0020, 0x0011, "IS", std::to_string(number));
            if (kind == SCOUT)
                s.text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\LOCALIZER");
            if (kind == SCREEN)
                s.remove(0x0020, 0x0032).remove(0x0020, 0x0037).text(0x0008, 0x0008, "CS", "DERIVED\\SECONDARY");
            if ((kind == TRIPLANAR && k == 1) || (kind == HALVES && 2 * k >= slices))
                s.orientation(SAGITTAL_ROW, CORONAL_COLUMN);
            if (kind == TRIPLANAR && k == 2)
                s.orientation(AXIAL_ROW, CORONAL_COLUMN);
            if (kind == TRIPLANAR)
                s.position(0, 0, 0);
            s.write(dir.file(file(k)));
        }
    }
};

// A folder of several series, the one a load takes (its index; -1 for a
// refusal) and what it says: the warning naming the series, or the
// refusal ("@" standing for the folder and a slash).
struct ChoiceCase {
    const char* label;
    std::vector<SeriesSpec> series;
    int loaded;
    std::string message;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string inFolder(std::string text, const ScratchDirectory& dir)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.path().size()))
        text.replace(at, 1, dir.path() + "/");
    return text;
}

const SeriesSpec AX{SeriesSpec::VOLUME, "1.2.20", "AX", 2, 3, 4, 3};

const ChoiceCase CHOICE_CASES[] = {
    // Pictures beside the study's volume, each holding more voxels than it.
    {"scout_larger_than_the_volume",
     {{SeriesSpec::SCOUT, "1.2.10", "SCOUT", 1, 1, 16, 16}, AX},
     1,
     "This folder holds 2 series. Loaded: the series \"AX\" (3 files). Left out: the series \"SCOUT\" (1 file)."},
    {"dose_report_larger_than_the_volume",
     {{SeriesSpec::SCREEN, "1.2.10", "DOSE", 999, 1, 16, 16}, AX},
     1,
     "This folder holds 2 series. Loaded: the series \"AX\" (3 files). Left out: the series \"DOSE\" (1 file)."},
    {"localizer_scout_and_dose_report_beside_the_volume",
     {{SeriesSpec::TRIPLANAR, "1.2.1", "LOC", 1, 3, 16, 16},
      {SeriesSpec::SCOUT, "1.2.10", "SCOUT", 1, 1, 32, 32},
      AX,
      {SeriesSpec::SCREEN, "1.2.30", "DOSE", 999, 1, 32, 32}},
     2,
     "This folder holds 4 series. Loaded: the series \"AX\" (3 files). Left out: the series \"LOC\" (3 files), the "
     "series \"SCOUT\" (1 file), the series \"DOSE\" (1 file)."},
    // pydicom's MR2: a tri-planar localizer is no one volume.
    {"tri_planar_localizer_beside_one_slice",
     {{SeriesSpec::TRIPLANAR, "1.2.10", "PILOT", 2, 3, 4, 3, "MR"},
      {SeriesSpec::VOLUME, "1.2.20", "ONE", 2, 1, 4, 3, "MR"}},
     1,
     "This folder holds 2 series. Loaded: the series \"ONE\" (1 file). Left out: the series \"PILOT\" (3 files)."},
    {"ties_go_to_the_lower_series_number",
     {{SeriesSpec::VOLUME, "1.2.10", "LATER", 7, 3, 4, 3}, {SeriesSpec::VOLUME, "1.2.20", "EARLIER", 3, 3, 3, 4}},
     1,
     "This folder holds 2 series. Loaded: the series \"EARLIER\" (3 files). Left out: the series \"LATER\" (3 "
     "files)."},
    {"a_series_number_goes_before_none",
     {{SeriesSpec::VOLUME, "1.2.10", "NONE", -1, 3, 4, 3}, {SeriesSpec::VOLUME, "1.2.20", "FIVE", 5, 3, 4, 3}},
     1,
     "This folder holds 2 series. Loaded: the series \"FIVE\" (3 files). Left out: the series \"NONE\" (3 files)."},
    {"ties_of_number_go_to_the_first_uid",
     {{SeriesSpec::VOLUME, "1.2.20", "SECOND", 4, 3, 4, 3}, {SeriesSpec::VOLUME, "1.2.10", "FIRST", 4, 3, 4, 3}},
     1,
     "This folder holds 2 series. Loaded: the series \"FIRST\" (3 files). Left out: the series \"SECOND\" (3 "
     "files)."},
    {"the_largest_does_not_load",
     {{SeriesSpec::HALVES, "1.2.10", "HALF", 1, 4, 8, 8}, AX},
     1,
     "This folder holds 2 series. Loaded: the series \"AX\" (3 files). Left out: the series \"HALF\" (4 files)."},
    {"none_loads",
     {{SeriesSpec::HALVES, "1.2.10", "HALF", 1, 4, 8, 8}, {SeriesSpec::HALVES, "1.2.20", "SMALL", 2, 4, 4, 3}},
     -1,
     std::string(CHOICE_REFUSAL) +
         "The file @HALF2.dcm lies in another orientation than @HALF0.dcm: the series is not one volume! This folder "
         "holds 2 series, none of which is one volume that loads. Taken, as the largest: the series \"HALF\" (4 "
         "files). Left out: the series \"SMALL\" (4 files)."},
    // Another modality is another series.
    {"another_modality_in_another_series",
     {AX, {SeriesSpec::VOLUME, "1.2.30", "MRX", 1, 1, 4, 3, "MR"}},
     0,
     "This folder holds 2 series. Loaded: the series \"AX\" (3 files). Left out: the series \"MRX\" (1 file)."},
};

class SeriesChoice : public testing::TestWithParam<ChoiceCase> {};

// The series loaded holds its own voxels: value + k in slice k.
TEST_P(SeriesChoice, LoadsTheLargestVolumeThatLoads)
{
    const ChoiceCase& c = GetParam();
    ScratchDirectory dir;
    for (const SeriesSpec& series : c.series)
        series.write(dir);
    if (c.loaded < 0) {
        EXPECT_EQ(loadError(dir.path()), inFolder(c.message, dir));
        return;
    }
    const SeriesSpec& truth = c.series[std::size_t(c.loaded)];
    const auto record = load(dir.path());
    EXPECT_EQ(record->getLoadWarnings(), std::vector<std::string>{c.message});
    ASSERT_EQ(record->getDimensions(0), truth.columns);
    ASSERT_EQ(record->getDimensions(1), truth.rows);
    ASSERT_EQ(record->getDimensions(2), unsigned(truth.slices));
    const std::vector<std::uint16_t> v = voxels16(*record);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(zorvtest::trueValueOf(*record, v[i]), truth.value + i / (truth.columns * truth.rows)) << i;
}

INSTANTIATE_TEST_SUITE_P(Folders, SeriesChoice, testing::ValuesIn(CHOICE_CASES),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.label); });

zorvAcquisitionParameters ofSeries(const std::string& path, const std::string& uid)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    parameters.seriesUid = uid;
    return parameters;
}

std::string refusalOf(const zorvAcquisitionParameters& parameters)
{
    try {
        delete zorvAcquisitionFactory::createAcquisition(parameters);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    ADD_FAILURE() << parameters.path << " loaded although it must not";
    return std::string();
}

// A load asked for a series takes that one, whatever the choice would be,
// and refuses a UID the folder does not hold.
TEST(zorvSeriesChoiceTest, ALoadTakesTheSeriesAskedFor)
{
    ScratchDirectory dir;
    const SeriesSpec scout{SeriesSpec::SCOUT, "1.2.10", "SCOUT", 1, 1, 16, 16, "CT", 7};
    const SeriesSpec halves{SeriesSpec::HALVES, "1.2.30", "HALF", 3, 4, 8, 8};
    for (const SeriesSpec& series : {scout, AX, halves})
        series.write(dir);
    const std::unique_ptr<zorvAcquisitionAbstract> asked(
        zorvAcquisitionFactory::createAcquisition(ofSeries(dir.path(), "1.2.10")));
    const auto& record = static_cast<const zorvAcquisition&>(*asked);
    EXPECT_EQ(record.getDimensions(0), 16);
    EXPECT_EQ(record.getDimensions(2), 1);
    EXPECT_EQ(zorvtest::trueValueOf(record, voxels16(record).front()), 7);
    EXPECT_EQ(record.getLoadWarnings(),
              std::vector<std::string>{"This folder holds 3 series. Loaded: the series \"SCOUT\" (1 file). Left out: "
                                       "the series \"AX\" (3 files), the series \"HALF\" (4 files)."});

    EXPECT_EQ(refusalOf(ofSeries(dir.path(), "1.2.30")),
              std::string(CHOICE_REFUSAL) + "The file " + dir.file("HALF2.dcm") + " lies in another orientation than " +
                  dir.file("HALF0.dcm") +
                  ": the series is not one volume! This folder holds 3 series. Taken, as asked for: the series "
                  "\"HALF\" (4 files). Left out: the series \"SCOUT\" (1 file), the series \"AX\" (3 files).");
    EXPECT_EQ(refusalOf(ofSeries(dir.path(), "1.2.2")), "zorvDicomReader::importDicomImage -> The directory " +
                                                            dir.path() +
                                                            " holds no series of the Series Instance UID 1.2.2!");

    // A file is loaded as of its own series only.
    EXPECT_EQ(load(dir.file("AX0.dcm"))->getDimensions(2), 1);
    EXPECT_NO_THROW(delete zorvAcquisitionFactory::createAcquisition(ofSeries(dir.file("AX0.dcm"), "1.2.20")));
    EXPECT_EQ(refusalOf(ofSeries(dir.file("AX0.dcm"), "1.2.10")),
              "zorvDicomReader::importDicomImage -> The file " + dir.file("AX0.dcm") +
                  " belongs to the series 1.2.20, not to the series 1.2.10!");
}

// A chooser loads the series it listed from the listing's reading of the
// folder: a slice written after the listing is not part of the load, and
// an index the listing does not hold is refused.
TEST(zorvSeriesChoiceTest, AListedSeriesLoadsFromTheListing)
{
    ScratchDirectory dir;
    const SeriesSpec scout{SeriesSpec::SCOUT, "1.2.10", "SCOUT", 1, 1, 16, 16, "CT", 7};
    for (const SeriesSpec& series : {scout, AX})
        series.write(dir);
    const std::shared_ptr<const zorvSeriesListing> listing = zorvAcquisitionFactory::listSeries(dir.path());
    SeriesSpec{SeriesSpec::VOLUME, "1.2.20", "AXLATE", 2, 5, 4, 3}.write(dir);

    const std::unique_ptr<zorvAcquisitionAbstract> volume(
        zorvAcquisitionFactory::createAcquisition(listing, listing->chosen()));
    EXPECT_EQ(static_cast<const zorvAcquisition&>(*volume).getDimensions(2), 3);
    const std::unique_ptr<zorvAcquisitionAbstract> pictured(
        zorvAcquisitionFactory::createAcquisition(listing, listing->find("1.2.10")));
    const auto& record = static_cast<const zorvAcquisition&>(*pictured);
    EXPECT_EQ(record.getDimensions(0), 16);
    EXPECT_EQ(record.getLoadWarnings(),
              std::vector<std::string>{"This folder holds 2 series. Loaded: the series \"SCOUT\" (1 file). Left out: "
                                       "the series \"AX\" (3 files)."});
    try {
        delete zorvAcquisitionFactory::createAcquisition(listing, 2);
        ADD_FAILURE() << "an index beyond the listing loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "zorvDicomReader::importDicomImage -> The directory " + dir.path() + " holds no such series!");
    }
}

// What a chooser shows of each series: the listing of a study folder, in
// the order of the UIDs, the load's choice marked.
TEST(zorvSeriesChoiceTest, TheListingDescribesEverySeries)
{
    ScratchDirectory dir;
    const SeriesSpec pilot{SeriesSpec::TRIPLANAR, "1.2.1", "PILOT", 1, 3, 16, 16, "MR"};
    const SeriesSpec axial{SeriesSpec::VOLUME, "1.2.5", "T1", 4, 5, 6, 4, "MR"};
    const SeriesSpec screen{SeriesSpec::SCREEN, "1.2.9", "DOSE", -1, 1, 8, 8};
    for (const SeriesSpec& series : {pilot, axial, screen})
        series.write(dir);
    SyntheticDicom::image("MR", 6, 4, 20)
        .series("1.2.5")
        .text(0x0008, 0x103E, "LO", "T1")
        .text(0x0008, 0x0021, "DA", "20240131")
        .text(0x0008, 0x0031, "TM", "093015.5")
        .write(dir.file("late/T1x.dcm"));

    const std::shared_ptr<const zorvSeriesListing> listed = zorvAcquisitionFactory::listSeries(dir.path());
    const zorvSeriesListing& listing = *listed;
    const std::vector<zorvSeriesListing::Series>& series = listing.series();
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(listing.chosen(), 1u);
    EXPECT_EQ(listing.find("1.2.9"), 2u);
    EXPECT_EQ(listing.find("1.2.99"), zorvSeriesListing::NONE);

    const zorvSeriesListing::Series& p = series[0];
    EXPECT_EQ(p.uid, "1.2.1");
    EXPECT_TRUE(p.numbered);
    EXPECT_EQ(p.number, 1);
    EXPECT_EQ(p.description, "PILOT");
    EXPECT_EQ(p.modality, "MR");
    EXPECT_EQ(p.files, 3u);
    EXPECT_EQ(p.frames, 3u);
    EXPECT_FALSE(p.loads);
    EXPECT_EQ(p.whyNot, "The file " + dir.file("PILOT1.dcm") + " lies in another orientation than " +
                            dir.file("PILOT0.dcm") + ": the series is not one volume!");

    const zorvSeriesListing::Series& t1 = series[1];
    EXPECT_EQ(t1.description, "T1");
    EXPECT_EQ(t1.number, 4);
    EXPECT_EQ(t1.date, "20240131");
    EXPECT_EQ(t1.time, "093015.5");
    EXPECT_EQ(t1.files, 6u);
    EXPECT_EQ(std::vector<unsigned>(t1.dimensions, t1.dimensions + 3), (std::vector<unsigned>{6, 4, 6}));
    EXPECT_EQ(t1.voxels(), 144u);
    EXPECT_TRUE(t1.loads);
    EXPECT_EQ(t1.whyNot, "");
    EXPECT_FALSE(t1.picture);

    const zorvSeriesListing::Series& dose = series[2];
    EXPECT_FALSE(dose.numbered);
    EXPECT_EQ(dose.modality, "CT");
    EXPECT_TRUE(dose.loads);
    EXPECT_TRUE(dose.picture);
    EXPECT_EQ(std::vector<unsigned>(dose.dimensions, dose.dimensions + 3), (std::vector<unsigned>{8, 8, 1}));
}

// A folder of 2,000 series of one slice each (and one of three, the
// largest volume) is split, listed and chosen among at a cost that grows
// with its files: the load takes the largest and names the first of the
// rest, counting the others.
TEST(zorvSeriesChoiceTest, AFolderOfTwoThousandSeriesLoadsTheLargest)
{
    constexpr int SERIES = 2000;
    ScratchDirectory dir;
    for (int k = 0; k < SERIES; ++k) {
        const std::string uid = "1.2.40." + std::to_string(100000 + k);
        SyntheticDicom::image("MR", 2, 2, 0)
            .series(uid)
            .text(0x0008, 0x103E, "LO", "single " + std::to_string(k))
            .text(0x0020, 0x0011, "IS", std::to_string(k + 1))
            .write(dir.file("s" + std::to_string(k) + ".dcm"));
    }
    AX.write(dir);
    const auto record = load(dir.path());
    EXPECT_EQ(record->getDimensions(2), 3);
    std::string named;
    for (int k = 0; k < 10; ++k)
        named += (k ? ", " : "") + std::string("the series \"single ") + std::to_string(k) + "\" (1 file)";
    EXPECT_EQ(record->getLoadWarnings(),
              std::vector<std::string>{
                  "This folder holds 2001 series. Loaded: the series \"AX\" (3 files). Left out: " + named +
                  " and 1990 series more."});
    EXPECT_EQ(zorvAcquisitionFactory::listSeries(dir.path())->series().size(), std::size_t(SERIES + 1));
}

// A listener of the load's progress that asks to stop it at a step.
class CancellingListener : public zorvtest::LoadProgressRecord {
public:
    explicit CancellingListener(std::size_t atStep) : atStep(atStep) {}
    bool loadCancelled() override { return steps.size() >= atStep; }

private:
    std::size_t atStep;
};

// A load asked to stop ends at the next slice it reads, with nothing of it
// left and its progress ended; the next load runs to its end.
TEST(zorvSeriesChoiceTest, ACancelledLoadEndsAtItsNextSlice)
{
    ScratchDirectory dir;
    for (const SeriesSpec& series : {AX, SeriesSpec{SeriesSpec::VOLUME, "1.2.30", "OTHER", 4, 2, 4, 3}})
        series.write(dir);
    {
        const CancellingListener listener(3);
        EXPECT_EQ(loadError(dir.path()), std::string(CHOICE_REFUSAL) + "The load was cancelled.");
        EXPECT_EQ(listener.steps.size(), 3u);
        EXPECT_EQ(listener.steps.back().first, dir.file("AX1.dcm"));
        EXPECT_EQ(listener.ends, 1);
    }
    EXPECT_EQ(load(dir.path())->getDimensions(2), 3);
}

// Images of a series that are no part of its stack, each case the series'
// slices and what is written beside them in the same series: what the
// load leaves out, naming it, and the slices it stacks (slice k at 2 k mm
// holding 100 + k).
struct StrayCase {
    const char* label;
    int slices;
    // Writes the images that are no slices of the volume; the slices are
    // s0.dcm, s1.dcm, ...
    std::function<void(const ScratchDirectory&)> beside;
    std::vector<std::string> warnings;
    // The slices stacked, where some of the volume's own are left out.
    std::vector<int> stacked = {};
};

void PrintTo(const StrayCase& c, std::ostream* os)
{
    *os << c.label;
}

SyntheticDicom sliceOfSeries(int k)
{
    return SyntheticDicom::image("MR", 4, 3, 2.0 * k)
        .text(0x0008, 0x0018, "UI", "1.2.3.7." + std::to_string(k))
        .text(0x0020, 0x0013, "IS", std::to_string(k + 1))
        .pixels16(std::vector<std::uint16_t>(12, std::uint16_t(100 + k)));
}

SyntheticDicom localizer(unsigned columns, unsigned rows)
{
    return SyntheticDicom::image("MR", columns, rows, 4)
        .text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\LOCALIZER")
        .text(0x0008, 0x0018, "UI", "1.2.3.8." + std::to_string(columns))
        .pixels16(std::vector<std::uint16_t>(std::size_t(columns) * rows, 9));
}

// A picture a workstation computed from the volume (Image Type DERIVED,
// then what it is), lying in its orientation at height z, numbered after
// the slices.
SyntheticDicom reformat(const std::string& kind, double z, int number)
{
    return SyntheticDicom::image("MR", 4, 3, z)
        .text(0x0008, 0x0008, "CS", "DERIVED\\SECONDARY\\" + kind)
        .text(0x0008, 0x0018, "UI", "1.2.3.6." + std::to_string(number))
        .text(0x0020, 0x0013, "IS", std::to_string(number))
        .pixels16(std::vector<std::uint16_t>(12, 7));
}

const std::string LEFT_OUT = " of this series is a localizer (its Image Type says LOCALIZER): it is left out of the "
                             "volume.";

const StrayCase STRAY_CASES[] = {
    {"localizer_in_another_orientation",
     5,
     [](const ScratchDirectory& dir) {
         localizer(4, 3).orientation(SAGITTAL_ROW, CORONAL_COLUMN).write(dir.file("l.dcm"));
     },
     {"The file @l.dcm" + LEFT_OUT}},
    {"localizer_of_another_size_and_spacing",
     5,
     [](const ScratchDirectory& dir) { localizer(8, 8).text(0x0028, 0x0030, "DS", "3\\3").write(dir.file("l.dcm")); },
     {"The file @l.dcm" + LEFT_OUT}},
    // Beyond the stack, in its orientation: stacked, it would spread the
    // slices apart.
    {"axial_localizer_beyond_the_stack",
     5,
     [](const ScratchDirectory& dir) { localizer(4, 3).position(0, 0, 30).write(dir.file("l.dcm")); },
     {"The file @l.dcm" + LEFT_OUT}},
    {"three_localizers",
     5,
     [](const ScratchDirectory& dir) {
         localizer(4, 3).write(dir.file("l1.dcm"));
         localizer(6, 6).orientation(SAGITTAL_ROW, CORONAL_COLUMN).write(dir.file("l2.dcm"));
         localizer(5, 5).orientation(AXIAL_ROW, CORONAL_COLUMN).write(dir.file("l3.dcm"));
     },
     {"The files @l1.dcm, @l2.dcm and @l3.dcm of this series are localizers (their Image Type says LOCALIZER): "
      "they are left out of the volume."}},
    // Reformats among the slices, in their orientation: between them, on
    // them, of several kinds. A series of reformats alone is a volume.
    {"mpr_reformats_between_the_slices",
     5,
     [](const ScratchDirectory& dir) {
         reformat("MPR", 3, 6).write(dir.file("m0.dcm"));
         reformat("MPR", 5, 7).write(dir.file("m1.dcm"));
     },
     {"The files @m0.dcm and @m1.dcm of this series are derived reformats (their Image Type says DERIVED and MPR): "
      "they are left out of the volume."}},
    {"curved_reformat_on_a_slice",
     5,
     [](const ScratchDirectory& dir) { reformat("CURVED", 4, 6).write(dir.file("m0.dcm")); },
     {"The file @m0.dcm of this series is a derived reformat (its Image Type says DERIVED and CURVED): it is left "
      "out of the volume."}},
    {"reformats_of_two_kinds_numbered_among_the_slices",
     5,
     [](const ScratchDirectory& dir) {
         reformat("REFORMATTED", 1, 2).write(dir.file("m0.dcm"));
         reformat("PROJECTION IMAGE", 7, 4).write(dir.file("m1.dcm"));
     },
     {"The files @m0.dcm and @m1.dcm of this series are derived reformats (their Image Type says DERIVED and "
      "REFORMATTED or PROJECTION IMAGE): they are left out of the volume."}},
    {"series_of_reformats_alone",
     5,
     [](const ScratchDirectory& dir) {
         for (int k = 0; k < 5; ++k)
             sliceOfSeries(k)
                 .text(0x0008, 0x0008, "CS", "DERIVED\\SECONDARY\\MPR")
                 .write(dir.file("s" + std::to_string(k) + ".dcm"));
     },
     {}},
    // Without a word of what they are.
    {"image_in_another_orientation",
     5,
     [](const ScratchDirectory& dir) {
         sliceOfSeries(9).orientation(SAGITTAL_ROW, CORONAL_COLUMN).write(dir.file("o.dcm"));
     },
     {"The file @o.dcm lies in another orientation than the 5 images of this series' stack: it is left out of the "
      "volume."}},
    {"image_far_beyond_the_stack",
     5,
     [](const ScratchDirectory& dir) { sliceOfSeries(9).position(0, 0, 60).write(dir.file("o.dcm")); },
     {"The file @o.dcm lies 52 mm beyond the end of this series' stack, whose slices lie 2 mm apart: it is left "
      "out of the volume."}},
    // A slice of the volume's own in another orientation leaves a gap.
    {"slice_in_another_orientation_in_the_middle",
     5,
     [](const ScratchDirectory& dir) {
         sliceOfSeries(2).orientation(SAGITTAL_ROW, CORONAL_COLUMN).write(dir.file("s2.dcm"));
     },
     {"The file @s2.dcm lies in another orientation than the 4 images of this series' stack: it is left out of the "
      "volume.",
      "The slices of this series are not evenly spaced: the gaps between them run from 2 to 4 mm, the widest "
      "between @s1.dcm and @s3.dcm. They are shown 2.667 mm apart, so distances across the slices are not to "
      "scale."},
     {0, 1, 3, 4}},
    // Slices sent twice: one slice each.
    {"byte_identical_copy_under_another_name",
     5,
     [](const ScratchDirectory& dir) { sliceOfSeries(3).write(dir.file("t3.dcm")); },
     {"The file @t3.dcm of this series is a copy of @s3.dcm (the same image, of one SOP Instance UID): it is passed "
      "over."}},
    {"same_pixels_under_a_new_sop_instance_uid",
     5,
     [](const ScratchDirectory& dir) {
         sliceOfSeries(1)
             .text(0x0008, 0x0018, "UI", "1.2.3.9.1")
             .text(0x0020, 0x0013, "IS", "11")
             .write(dir.file("t1.dcm"));
     },
     {"The file @t1.dcm of this series is a copy of @s1.dcm (the same pixels under another SOP Instance UID): it is "
      "passed over."}},
    {"the_whole_series_sent_twice",
     4,
     [](const ScratchDirectory& dir) {
         for (int k = 0; k < 4; ++k)
             sliceOfSeries(k)
                 .text(0x0008, 0x0018, "UI", "1.2.3.9." + std::to_string(k))
                 .text(0x0020, 0x0013, "IS", std::to_string(k + 5))
                 .write(dir.file("t" + std::to_string(k) + ".dcm"));
     },
     {"The files @t0.dcm, @t1.dcm, @t2.dcm and 1 file more of this series are copies of other images at their "
      "positions (as @t0.dcm is of @s0.dcm, the same pixels under another SOP Instance UID): they are passed over."}},
};

class StrayImages : public testing::TestWithParam<StrayCase> {};

TEST_P(StrayImages, AreLeftOutWithAWarningAndTheRestLoads)
{
    const StrayCase& c = GetParam();
    ScratchDirectory dir;
    for (int k = 0; k < c.slices; ++k)
        sliceOfSeries(k).write(dir.file("s" + std::to_string(k) + ".dcm"));
    c.beside(dir);
    const auto record = load(dir.path());
    std::vector<std::string> warnings;
    for (const std::string& w : c.warnings)
        warnings.push_back(inFolder(w, dir));
    EXPECT_EQ(record->getLoadWarnings(), warnings);
    std::vector<int> stacked = c.stacked;
    if (stacked.empty())
        for (int k = 0; k < c.slices; ++k)
            stacked.push_back(k);
    ASSERT_EQ(record->getDimensions(0), 4);
    ASSERT_EQ(record->getDimensions(1), 3);
    ASSERT_EQ(record->getDimensions(2), stacked.size());
    EXPECT_DOUBLE_EQ(record->getOrigin(2), 0.0);
    const std::vector<std::uint16_t> v = voxels16(*record);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(zorvtest::trueValueOf(*record, v[i]), 100 + stacked[i / 12]) << i;
}

INSTANTIATE_TEST_SUITE_P(Series, StrayImages, testing::ValuesIn(STRAY_CASES),
                         [](const testing::TestParamInfo<StrayCase>& info) { return std::string(info.param.label); });

} // namespace
