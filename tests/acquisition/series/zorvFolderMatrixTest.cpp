// Folders as they come from a disc or a transfer, generated from a few
// parameters, each case's truth computed from those parameters alone: one
// Series Instance UID given to two patients or studies, damaged files
// beside a series and inside it, files without a Series Instance UID,
// symbolic links to files, folders, the folder itself, its parent and
// nothing, and derived reformats among the slices of an acquisition.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using zorvtest::voxels16;
using zorvtest::writeBytes;

// Named apart from the other files of the test program, with which it may
// be built as one source.
namespace folder_matrix {
namespace {

constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;

// Slices of one group of files: their identity and where they lie. Slice
// k lies at z0 + step * k and holds value + k.
struct Group {
    const char* prefix;
    std::string patient;
    std::string study;
    // Empty for none.
    std::string uid;
    int number;
    int slices;
    double z0;
    double step;
    std::uint16_t value;

    SyntheticDicom slice(int k) const
    {
        SyntheticDicom s =
            SyntheticDicom::image("MR", COLUMNS, ROWS, z0 + step * k)
                .text(0x0010, 0x0020, "LO", patient)
                .text(0x0020, 0x000D, "UI", study)
                .text(0x0008, 0x0018, "UI", study + "." + std::to_string(value) + "." + std::to_string(k))
                .text(0x0020, 0x0011, "IS", std::to_string(number))
                .text(0x0020, 0x0013, "IS", std::to_string(k + 1))
                .pixels16(std::vector<std::uint16_t>(COLUMNS * ROWS, std::uint16_t(value + k)));
        if (uid.empty())
            s.remove(0x0020, 0x000E);
        else
            s.series(uid);
        return s;
    }
    std::string file(int k) const { return prefix + std::to_string(k) + ".dcm"; }
    void write(const ScratchDirectory& dir, const std::string& folder = "") const
    {
        for (int k = 0; k < slices; ++k)
            slice(k).write(dir.file(folder + file(k)));
    }
};

zorvAcquisitionParameters ofSeries(const std::string& path, const std::string& key)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    parameters.seriesUid = key;
    return parameters;
}

std::unique_ptr<zorvAcquisition> loadOf(const zorvAcquisitionParameters& parameters)
{
    return std::unique_ptr<zorvAcquisition>(
        static_cast<zorvAcquisition*>(zorvAcquisitionFactory::createAcquisition(parameters)));
}

// The slices' values in stacking order, one a slice, as the first voxel
// of each gives it (every voxel of a slice holds the same).
std::vector<std::uint16_t> sliceValues(const zorvAcquisition& record)
{
    const std::vector<std::uint16_t> v = voxels16(record);
    std::vector<std::uint16_t> values;
    for (std::size_t i = 0; i < v.size(); i += COLUMNS * ROWS)
        values.push_back(v[i]);
    return values;
}

// The values of the slices of groups, ordered by their z.
std::vector<std::uint16_t> trueValues(const std::vector<Group>& groups)
{
    std::vector<std::pair<double, std::uint16_t>> placed;
    for (const Group& g : groups)
        for (int k = 0; k < g.slices; ++k)
            placed.emplace_back(g.z0 + g.step * k, std::uint16_t(g.value + k));
    std::sort(placed.begin(), placed.end());
    std::vector<std::uint16_t> values;
    for (const auto& p : placed)
        values.push_back(p.second);
    return values;
}

std::string allOf(const std::vector<std::string>& warnings)
{
    std::string text;
    for (const std::string& w : warnings)
        text += w + "\n";
    return text;
}

bool mentions(const std::vector<std::string>& warnings, const std::string& part)
{
    return allOf(warnings).find(part) != std::string::npos;
}

// Patient ID x Study UID x Series UID x positions. Group A (four slices
// 2 mm apart from z 0) and group B (three slices) differ in the patient,
// the study, the Series UID or in none of them; B lies apart from A,
// between its slices or on them. Files that differ in any of the three
// are two series, A the larger; files that share all three are one.
TEST(zorvFolderMatrixTest, SeriesAreOfOnePatientStudyAndSeriesUid)
{
    const struct {
        const char* name;
        double z0;
        double step;
    } layouts[] = {{"disjoint", 20, 2}, {"interleaved", 1, 2}, {"equal", 0, 2}};
    int cases = 0;
    for (const bool otherPatient : {false, true})
        for (const bool otherStudy : {false, true})
            for (const bool sharedUid : {true, false})
                for (const auto& layout : layouts) {
                    const std::string label = std::string(otherPatient ? "two patients, " : "one patient, ") +
                                              (otherStudy ? "two studies, " : "one study, ") +
                                              (sharedUid ? "one Series UID, " : "two Series UIDs, ") + layout.name;
                    SCOPED_TRACE(label);
                    ++cases;
                    const Group a{"a", "PA", "1.9.1", "1.9.1.1", 4, 4, 0, 2, 100};
                    const Group b{"b",
                                  otherPatient ? "PB" : "PA",
                                  otherStudy ? "1.9.2" : "1.9.1",
                                  sharedUid ? "1.9.1.1" : "1.9.2.1",
                                  5,
                                  3,
                                  layout.z0,
                                  layout.step,
                                  200};
                    ScratchDirectory dir;
                    a.write(dir);
                    b.write(dir);
                    const bool apart = otherPatient || otherStudy || !sharedUid;
                    const bool collide = sharedUid && apart;

                    const std::shared_ptr<const zorvSeriesListing> listed =
                        zorvAcquisitionFactory::listSeries(dir.path());

                    const zorvSeriesListing& listing = *listed;
                    ASSERT_EQ(listing.series().size(), apart ? 2u : 1u);
                    if (!apart) {
                        EXPECT_EQ(listing.series().front().files, 7u);
                        continue;
                    }
                    std::vector<std::string> keys;
                    for (const auto& series : listing.series())
                        keys.push_back(series.key);
                    EXPECT_NE(keys[0], keys[1]);
                    EXPECT_EQ(listing.series()[listing.chosen()].files, 4u);

                    const auto loaded = zorvtest::load(dir.path());
                    EXPECT_EQ(sliceValues(*loaded), trueValues({a}));
                    const auto& warnings = loaded->getLoadWarnings();
                    EXPECT_TRUE(mentions(warnings, "This folder holds 2 series.")) << allOf(warnings);
                    EXPECT_EQ(mentions(warnings, "The Series Instance UID 1.9.1.1 is given to the files of 2 "
                                                 "patients or studies"),
                              collide)
                        << allOf(warnings);
                    EXPECT_FALSE(mentions(warnings, "echoes")) << allOf(warnings);

                    // The other series, asked for by its key.
                    const std::size_t other = 1 - listing.chosen();
                    const auto asked = loadOf(ofSeries(dir.path(), listing.series()[other].key));
                    EXPECT_EQ(sliceValues(*asked), trueValues({b}));
                    // The shared UID alone names no one series.
                    if (collide) {
                        try {
                            loadOf(ofSeries(dir.path(), "1.9.1.1"));
                            ADD_FAILURE() << "the shared UID alone loaded";
                        } catch (const std::runtime_error& error) {
                            EXPECT_EQ(std::string(error.what()),
                                      "zorvDicomReader::importDicomImage -> The directory " + dir.path() +
                                          " holds 2 series of the Series Instance UID 1.9.1.1, of other patients or "
                                          "studies: ask for one with its patient and study!");
                        }
                    }
                }
    EXPECT_EQ(cases, 24);
}

// A damaged file of each kind an interrupted transfer leaves, written
// from a sound slice.
enum class Damage { PREAMBLE_ONLY, FIRST_300_BYTES, CUT_IN_PIXEL_DATA };

std::vector<unsigned char> damagedOf(const SyntheticDicom& slice, Damage damage)
{
    std::vector<unsigned char> bytes = slice.encode();
    switch (damage) {
    case Damage::PREAMBLE_ONLY:
        bytes.assign(128, 0);
        bytes.insert(bytes.end(), {'D', 'I', 'C', 'M'});
        break;
    case Damage::FIRST_300_BYTES:
        bytes.resize(300);
        break;
    case Damage::CUT_IN_PIXEL_DATA:
        bytes.resize(bytes.size() - COLUMNS * ROWS);
        break;
    }
    return bytes;
}

// Six sound slices (or seven, one of which only a damaged file holds)
// beside damaged files of each kind, alone or all together with a text
// file and random bytes. A damaged copy of a slice a sound file holds is
// passed over; the damaged file of a slice no sound file holds leaves a
// gap, which is no regular volume: refused, or loaded with a warning of
// the gap. Either way every damaged file is named.
TEST(zorvFolderMatrixTest, DamagedFilesAreLeftOutWithTheirNames)
{
    const Damage kinds[] = {Damage::PREAMBLE_ONLY, Damage::FIRST_300_BYTES, Damage::CUT_IN_PIXEL_DATA};
    const char* const kindNames[] = {"preamble only", "first 300 bytes", "cut in its pixel data"};
    for (const bool inside : {false, true})
        for (int which = 0; which <= 3; ++which) {
            const bool all = which == 3;
            SCOPED_TRACE(std::string(inside ? "inside, " : "beside, ") + (all ? "all kinds" : kindNames[which]));
            ScratchDirectory dir;
            // Inside: the series has seven slices, and the fourth's only
            // file is damaged.
            const Group series{"s", "P", "1.9.1", "1.9.1.1", 3, inside ? 7 : 6, 0, 2, 100};
            std::vector<std::string> damagedNames;
            for (int k = 0; k < series.slices; ++k)
                if (!inside || k != 3)
                    series.slice(k).write(dir.file(series.file(k)));
            for (int kind = all ? 0 : which; kind <= (all ? 2 : which); ++kind) {
                const std::string name = dir.file("z-damaged-" + std::to_string(kind) + ".dcm");
                writeBytes(name, damagedOf(series.slice(inside ? 3 : 2), kinds[kind]));
                damagedNames.push_back(name);
            }
            if (all) {
                std::ofstream(dir.file("readme.txt")) << "Disc 1 of 2\n";
                std::mt19937 random(58);
                std::vector<unsigned char> junk(700);
                for (unsigned char& byte : junk)
                    byte = static_cast<unsigned char>(random());
                writeBytes(dir.file("junk.bin"), junk);
            }

            std::string said;
            std::unique_ptr<zorvAcquisition> loaded;
            try {
                loaded = zorvtest::load(dir.path());
                said = allOf(loaded->getLoadWarnings());
            } catch (const std::runtime_error& error) {
                said = error.what();
            }
            for (const std::string& name : damagedNames)
                EXPECT_NE(said.find(name), std::string::npos) << name << " is not named in: " << said;
            if (!inside) {
                ASSERT_TRUE(loaded) << said;
                std::vector<Group> truth{series};
                EXPECT_EQ(sliceValues(*loaded), trueValues(truth));
                EXPECT_NE(said.find("could not be read"), std::string::npos) << said;
                // The damaged copy that gives its SOP Instance UID is named
                // as one.
                if (all || kinds[which] == Damage::CUT_IN_PIXEL_DATA)
                    EXPECT_NE(said.find("a damaged copy of " + dir.file(series.file(2))), std::string::npos) << said;
            } else if (loaded) {
                // Six slices of a series of seven: loaded only with a word
                // on the gap beside the one on the damaged files.
                EXPECT_GE(loaded->getLoadWarnings().size(), 2u) << said;
                EXPECT_NE(said.find("not evenly spaced"), std::string::npos) << said;
            }
        }
}

// Files without a Series Instance UID: a lone file, a folder of them, and
// beside a series with a UID, of its Series Number (taken into it) or of
// another (a series of their own).
TEST(zorvFolderMatrixTest, FilesWithoutASeriesUidFormASeries)
{
    {
        SCOPED_TRACE("a lone file");
        ScratchDirectory dir;
        const Group lone{"u", "P", "1.9.1", "", 3, 1, 0, 2, 300};
        lone.write(dir);
        const auto loaded = zorvtest::load(dir.file(lone.file(0)));
        EXPECT_EQ(sliceValues(*loaded), trueValues({lone}));
    }
    for (const int slices : {1, 4}) {
        SCOPED_TRACE("a folder of " + std::to_string(slices));
        ScratchDirectory dir;
        const Group loose{"u", "P", "1.9.1", "", 3, slices, 0, 2, 300};
        loose.write(dir);
        const auto loaded = zorvtest::load(dir.path());
        EXPECT_EQ(sliceValues(*loaded), trueValues({loose}));
        EXPECT_TRUE(mentions(loaded->getLoadWarnings(), "no Series Instance UID"));
    }
    for (const bool sameNumber : {true, false}) {
        SCOPED_TRACE(sameNumber ? "beside a series of their number" : "beside a series of another number");
        ScratchDirectory dir;
        const Group series{"s", "P", "1.9.1", "1.9.1.1", 3, 4, 0, 2, 100};
        const Group loose{"u", "P", "1.9.1", "", sameNumber ? 3 : 8, 2, 8, 2, 104};
        series.write(dir);
        loose.write(dir);
        const std::shared_ptr<const zorvSeriesListing> listed = zorvAcquisitionFactory::listSeries(dir.path());
        const zorvSeriesListing& listing = *listed;
        ASSERT_EQ(listing.series().size(), sameNumber ? 1u : 2u);
        const auto loaded = zorvtest::load(dir.path());
        const std::vector<Group> truth = sameNumber ? std::vector<Group>{series, loose} : std::vector<Group>{series};
        EXPECT_EQ(sliceValues(*loaded), trueValues(truth));
        EXPECT_EQ(mentions(loaded->getLoadWarnings(), "no Series Instance UID"), sameNumber)
            << allOf(loaded->getLoadWarnings());
    }
}

// Links beside a series of five slices, whose folder lies beside another
// series: to a file inside and outside, to a folder inside and outside, to
// the folder itself, to its parent and to nothing. The walk never leaves
// the folder, so the load is of the five slices alone, whatever the links.
TEST(zorvFolderMatrixTest, LinksNeverLeadOutOfTheFolder)
{
    const struct {
        const char* name;
        const char* target;
    } links[] = {{"file inside", "s0.dcm"},  {"file outside", "../other/o0.dcm"},
                 {"folder inside", "inner"}, {"folder outside", "../other"},
                 {"the folder itself", "."}, {"its parent", ".."},
                 {"nothing", "gone.dcm"},    {"a loop", "loop"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        ScratchDirectory dir;
        const Group series{"s", "P", "1.9.1", "1.9.1.1", 3, 5, 0, 2, 100};
        const Group other{"o", "Q", "1.9.2", "1.9.2.1", 4, 6, 0, 2, 200};
        series.write(dir, "series/");
        other.write(dir, "other/");
        std::filesystem::create_directories(dir.file("series/inner"));
        const bool loop = std::string(link.target) == "loop";
        std::filesystem::create_symlink(link.target, dir.file(loop ? "series/loop" : "series/link"));
        const std::string folder = dir.path() + "/series";
        const std::shared_ptr<const zorvSeriesListing> listed = zorvAcquisitionFactory::listSeries(folder);
        const zorvSeriesListing& listing = *listed;
        EXPECT_EQ(listing.series().size(), 1u);
        const auto loaded = zorvtest::load(folder);
        EXPECT_EQ(sliceValues(*loaded), trueValues({series}));
        EXPECT_FALSE(mentions(loaded->getLoadWarnings(), "This folder holds")) << allOf(loaded->getLoadWarnings());
    }
}

// Image Type of the acquired slices x kind of reformat x where the
// reformats lie (between the slices, on them, beyond an end) x how they are
// numbered (after the slices, or as the slice they lie nearest) x how
// many. The acquired slices (group A: five, 2 mm apart from z 0) load
// alone, the reformats named; a series of reformats alone loads whole.
TEST(zorvFolderMatrixTest, DerivedReformatsAmongTheSlicesAreLeftOut)
{
    const char* const acquired[] = {"ORIGINAL\\PRIMARY\\AXIAL", "ORIGINAL\\PRIMARY", ""};
    const char* const kinds[] = {"MPR", "REFORMATTED", "CURVED", "PROJECTION IMAGE", "MIP"};
    const struct {
        const char* name;
        double z0;
        double step;
    } places[] = {{"between", 1, 4}, {"on", 2, 4}, {"beyond", 9, 1}};
    const Group a{"a", "P", "1.9.1", "1.9.1.1", 4, 5, 0, 2, 100};
    for (const char* type : acquired)
        for (const char* kind : kinds)
            for (const auto& place : places)
                for (const bool numberedAmong : {false, true})
                    for (const int count : {1, 2}) {
                        SCOPED_TRACE(std::string(type) + ", " + kind + ", " + place.name +
                                     (numberedAmong ? ", numbered among, " : ", numbered after, ") +
                                     std::to_string(count));
                        ScratchDirectory dir;
                        for (int k = 0; k < a.slices; ++k) {
                            SyntheticDicom s = a.slice(k);
                            if (*type)
                                s.text(0x0008, 0x0008, "CS", type);
                            s.write(dir.file(a.file(k)));
                        }
                        std::vector<std::string> names;
                        for (int r = 0; r < count; ++r) {
                            const double z = place.z0 + place.step * r;
                            const int number = numberedAmong ? int(std::lround(z / a.step)) + 1 : a.slices + r + 1;
                            SyntheticDicom m = a.slice(0);
                            m.position(0, 0, z)
                                .text(0x0008, 0x0008, "CS", std::string("DERIVED\\SECONDARY\\") + kind)
                                .text(0x0008, 0x0018, "UI", "1.9.1.9." + std::to_string(r))
                                .text(0x0020, 0x0013, "IS", std::to_string(number))
                                .pixels16(std::vector<std::uint16_t>(COLUMNS * ROWS, 999));
                            names.push_back(dir.file("r" + std::to_string(r) + ".dcm"));
                            m.write(names.back());
                        }
                        const auto loaded = zorvtest::load(dir.path());
                        EXPECT_EQ(sliceValues(*loaded), trueValues({a}));
                        const std::string warning =
                            count == 1 ? "The file " + names[0] +
                                             " of this series is a derived reformat (its Image Type says DERIVED and " +
                                             kind + "): it is left out of the volume."
                                       : "The files " + names[0] + " and " + names[1] +
                                             " of this series are derived reformats (their Image Type says DERIVED "
                                             "and " +
                                             kind + "): they are left out of the volume.";
                        EXPECT_EQ(loaded->getLoadWarnings(), std::vector<std::string>{warning});
                    }
    // The reformats of a workstation, sent as a series of their own.
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        ScratchDirectory dir;
        for (int k = 0; k < a.slices; ++k)
            a.slice(k)
                .text(0x0008, 0x0008, "CS", std::string("DERIVED\\SECONDARY\\") + kind)
                .write(dir.file(a.file(k)));
        const auto loaded = zorvtest::load(dir.path());
        EXPECT_EQ(sliceValues(*loaded), trueValues({a}));
        EXPECT_EQ(loaded->getLoadWarnings(), std::vector<std::string>());
    }
}

} // namespace
} // namespace folder_matrix
