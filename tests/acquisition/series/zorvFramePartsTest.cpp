// Volumes whose frames are split over several enhanced files: the parts of
// a concatenation, and folders of enhanced files that each hold a few
// slices of one stack. Each case is generated from a few parameters, its
// truth computed from them alone.

#include "AcquisitionTestSupport.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "zorvAcquisitionFactory.h"
#include "zorvSeriesListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

using zorvtest::loadError;
using zorvtest::trueValueOf;
using zorvtest::voxels16;

namespace frame_parts {
namespace {

constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;
constexpr double STEP = 2;
const char* const CONCATENATION_UID = "1.2.3.77";
const char* const PREFIX = "zorvDicomProcessor::processDirectory -> ";

std::vector<unsigned char> ul(std::uint32_t value)
{
    std::vector<unsigned char> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A frame of the volume: where it lies and the value its voxels hold.
struct Frame {
    double z;
    std::uint16_t value;
};

// What a part says of its place in a concatenation; -1 leaves it out.
struct Concatenation {
    int number = -1;
    int total = -1;
    long offset = -1;
};

// An enhanced MR file of the given frames, each placed by its Plane
// Position, orientation and spacing shared, its pixel data native or RLE
// coded; a part of the concatenation CONCATENATION_UID where
// concatenation says so.
SyntheticDicom partOf(const std::vector<Frame>& frames, int instance, const Concatenation* concatenation,
                      bool rle = false, const std::string& pixelSpacing = "1\\1")
{
    std::vector<std::uint16_t> voxels;
    std::vector<SyntheticDicom> perFrame;
    for (const Frame& frame : frames) {
        voxels.insert(voxels.end(), COLUMNS * ROWS, frame.value);
        perFrame.push_back(SyntheticDicom::item().sequence(
            0x0020, 0x9113, {SyntheticDicom::item().text(0x0020, 0x0032, "DS", "0\\0\\" + std::to_string(frame.z))}));
    }
    SyntheticDicom file =
        SyntheticDicom::image("MR", COLUMNS, ROWS)
            .remove(0x0020, 0x0032)
            .remove(0x0020, 0x0037)
            .remove(0x0028, 0x0030)
            .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.4.1")
            .text(0x0008, 0x0018, "UI", "1.2.3.78." + std::to_string(instance))
            .text(0x0020, 0x0013, "IS", std::to_string(instance))
            .text(0x0028, 0x0008, "IS", std::to_string(frames.size()))
            .pixels16(voxels)
            .sequence(
                0x5200, 0x9229,
                {SyntheticDicom::item()
                     .sequence(0x0020, 0x9116, {SyntheticDicom::item().text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0")})
                     .sequence(0x0028, 0x9110, {SyntheticDicom::item().text(0x0028, 0x0030, "DS", pixelSpacing)})})
            .sequence(0x5200, 0x9230, perFrame);
    if (rle) {
        std::vector<std::vector<unsigned char>> codestreams;
        for (const Frame& frame : frames)
            codestreams.push_back(
                SyntheticDicom::rleFrameOf(std::vector<std::uint16_t>(COLUMNS * ROWS, frame.value), 1, 2));
        file.encapsulatedFrames(SyntheticDicom::RLE, codestreams);
    }
    if (!concatenation)
        return file;
    file.text(0x0020, 0x9161, "UI", CONCATENATION_UID);
    if (concatenation->number >= 0)
        file.us(0x0020, 0x9162, std::uint16_t(concatenation->number));
    if (concatenation->total >= 0)
        file.us(0x0020, 0x9163, std::uint16_t(concatenation->total));
    if (concatenation->offset >= 0)
        file.bytes(0x0020, 0x9228, "UL", ul(std::uint32_t(concatenation->offset)));
    return file;
}

// A stack of `parts` x `perPart` frames STEP apart from z 0 (frame g of
// the concatenation at g STEP, or the other way round where `downwards`),
// storing 10 + g; part p holds frames p perPart to (p + 1) perPart - 1,
// in order or reversed within it, native or RLE coded, on a rescale of
// its own or none. The files are named so that a folder lists them in
// part order, reversed, or shuffled; `missing` (-1 for none) is not
// written.
struct PartsCase {
    bool concatenated;
    int parts;
    int perPart;
    enum Listing { IN_ORDER, REVERSED, SHUFFLED } listing;
    bool reversedWithin;
    bool downwards;
    int missing;
    bool rle = false;
    // Part p gives the Rescale Slope 2^p and Intercept -8 p: whole
    // multiples of the smallest slope, intercepts whole steps of it apart,
    // so that the volume holds every true value exactly.
    bool rescaled = false;

    std::string label() const
    {
        static const char* const LISTINGS[] = {"listed_in_order", "listed_reversed", "listed_shuffled"};
        return std::string(concatenated ? "concatenation" : "enhanced_files") + "_of_" + std::to_string(parts) + "x" +
               std::to_string(perPart) + "_" + LISTINGS[listing] + (reversedWithin ? "_reversed_within" : "") +
               (downwards ? "_downwards" : "") + (rle ? "_rle" : "") + (rescaled ? "_rescaled" : "") +
               (missing < 0 ? std::string() : "_part_" + std::to_string(missing + 1) + "_missing");
    }

    double zOf(int g) const { return (downwards ? parts * perPart - 1 - g : g) * STEP; }

    std::string fileOf(int p) const
    {
        const int shuffled[] = {1, 3, 0, 2};
        const int place = listing == IN_ORDER ? p : listing == REVERSED ? parts - 1 - p : shuffled[p % 4] + 4 * (p / 4);
        return "part" + std::to_string(place) + ".dcm";
    }

    void write(const ScratchDirectory& dir) const
    {
        for (int p = 0; p < parts; ++p) {
            if (p == missing)
                continue;
            std::vector<Frame> frames;
            for (int k = 0; k < perPart; ++k) {
                const int g = p * perPart + (reversedWithin ? perPart - 1 - k : k);
                frames.push_back({zOf(g), std::uint16_t(10 + g)});
            }
            const Concatenation concatenation{p + 1, parts, long(p * perPart)};
            SyntheticDicom file = partOf(frames, p + 1, concatenated ? &concatenation : nullptr, rle);
            if (rescaled)
                file.text(0x0028, 0x1053, "DS", std::to_string(1 << p))
                    .text(0x0028, 0x1052, "DS", std::to_string(-8 * p));
            file.write(dir.file(fileOf(p)));
        }
    }

    // The frames there are, in the order of z, as the record holds them.
    std::vector<Frame> present() const
    {
        std::vector<Frame> frames;
        for (int g = 0; g < parts * perPart; ++g)
            if (g / perPart != missing)
                frames.push_back(
                    {zOf(g), std::uint16_t(rescaled ? (1 << (g / perPart)) * (10 + g) - 8 * (g / perPart) : 10 + g)});
        std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.z < b.z; });
        return frames;
    }

    // The warning that names the missing part: only a concatenation knows
    // of one; a folder's stack only shows a gap where its middle is missing.
    std::string missingWarning() const
    {
        if (!concatenated || missing < 0)
            return std::string();
        const int first = missing * perPart + 1;
        const std::string frames =
            " (frames " + std::to_string(first) + " to " + std::to_string(first + perPart - 1) + ")";
        return "The concatenation " + std::string(CONCATENATION_UID) + " of this series lacks part " +
               std::to_string(missing + 1) + (missing == parts - 1 ? std::string() : frames) + ": loaded are the " +
               std::to_string((parts - 1) * perPart) + " frames of the " + std::to_string(parts - 1) +
               " parts there are, without the missing ones.";
    }
    bool gapInside() const { return missing > 0 && missing < parts - 1; }
};

void PrintTo(const PartsCase& c, std::ostream* os)
{
    *os << c.label();
}

std::vector<PartsCase> partsCases()
{
    std::vector<PartsCase> cases;
    for (const bool concatenated : {true, false})
        for (const int parts : {2, 3, 4})
            for (const PartsCase::Listing listing : {PartsCase::IN_ORDER, PartsCase::REVERSED, PartsCase::SHUFFLED}) {
                if (listing == PartsCase::SHUFFLED && parts < 4)
                    continue;
                std::vector<int> missing = {-1, 0, 1, parts - 1};
                missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
                for (const int m : missing) {
                    // A folder of two files that lacks one holds one file,
                    // which nothing tells is a part.
                    if (parts == 2 && m >= 0 && !concatenated)
                        continue;
                    const bool variant = (parts + int(listing) + m) % 2 == 0;
                    cases.push_back({concatenated, parts, 3, listing, variant, !variant && parts == 3, m,
                                     parts == 3 && variant, parts == 4 && variant});
                }
            }
    return cases;
}

class Parts : public testing::TestWithParam<PartsCase> {};

// The frames of every part there is load in their places along z, one
// volume, the missing part named where the files say it is missing.
TEST_P(Parts, LoadAsOneVolume)
{
    const PartsCase& c = GetParam();
    ScratchDirectory dir;
    c.write(dir);
    const std::vector<Frame> truth = c.present();
    const auto record = zorvtest::load(dir.path());
    ASSERT_EQ(record->getDimensions(0), COLUMNS);
    ASSERT_EQ(record->getDimensions(1), ROWS);
    ASSERT_EQ(record->getDimensions(2), truth.size());
    const std::vector<std::uint16_t> v = voxels16(*record);
    for (std::size_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(trueValueOf(*record, v[i]), truth[i / (COLUMNS * ROWS)].value) << i;
    EXPECT_NEAR(record->getOrigin(2), truth.front().z, 1e-6);
    EXPECT_NEAR(record->getPixelSpacing(2), (truth.back().z - truth.front().z) / double(truth.size() - 1), 1e-6);

    std::vector<std::string> warnings = record->getLoadWarnings();
    const std::string missing = c.missingWarning();
    if (!missing.empty()) {
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings.front(), missing);
        warnings.erase(warnings.begin());
    }
    if (c.gapInside()) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings.front().rfind("The frames of this series are not evenly spaced", 0), 0u) << warnings.front();
    } else {
        EXPECT_EQ(warnings, std::vector<std::string>());
    }

    // A chooser lists the parts as one series, of the volume the load gives.
    const std::shared_ptr<const zorvSeriesListing> listing = zorvAcquisitionFactory::listSeries(dir.path());
    ASSERT_EQ(listing->series().size(), 1u);
    const zorvSeriesListing::Series& series = listing->series().front();
    EXPECT_TRUE(series.loads) << series.whyNot;
    EXPECT_EQ(series.dimensions[2], truth.size());
}

INSTANTIATE_TEST_SUITE_P(Matrix, Parts, testing::ValuesIn(partsCases()),
                         [](const testing::TestParamInfo<PartsCase>& info) { return info.param.label(); });

// Parts whose numbers or offsets contradict each other are no volume
// whose frames are known; "@" stands for the folder and a slash.
struct Contradiction {
    const char* label;
    Concatenation first;
    Concatenation second;
    std::string refusal;
};

void PrintTo(const Contradiction& c, std::ostream* os)
{
    *os << c.label;
}

class ContradictingParts : public testing::TestWithParam<Contradiction> {};

TEST_P(ContradictingParts, AreRefused)
{
    const Contradiction& c = GetParam();
    ScratchDirectory dir;
    partOf({{0, 10}, {2, 11}}, 1, &c.first).write(dir.file("a.dcm"));
    partOf({{4, 12}, {6, 13}}, 2, &c.second).write(dir.file("b.dcm"));
    std::string refusal = PREFIX + c.refusal;
    for (std::size_t at = refusal.find('@'); at != std::string::npos; at = refusal.find('@', at))
        refusal.replace(at, 1, dir.path() + "/");
    EXPECT_EQ(loadError(dir.path()), refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Concatenations, ContradictingParts,
    testing::Values(
        Contradiction{"one_number_twice",
                      {1, 2, 0},
                      {1, 2, 2},
                      "The files @a.dcm and @b.dcm are both part 1 of the concatenation 1.2.3.77: which frames make "
                      "its volume is not known!"},
        Contradiction{"number_beyond_the_total",
                      {1, 2, 0},
                      {3, 2, 2},
                      "The file @b.dcm is part 3 of the concatenation 1.2.3.77, of 2 parts: which frames make its "
                      "volume is not known!"},
        Contradiction{"totals_differ",
                      {1, 2, 0},
                      {2, 3, 2},
                      "The files @a.dcm and @b.dcm of the concatenation 1.2.3.77 give different In-concatenation "
                      "Total Numbers (2 and 3): which parts make its volume is not known!"},
        Contradiction{"offsets_overlap",
                      {1, 2, 0},
                      {2, 2, 1},
                      "The Concatenation Frame Offset Number of @b.dcm (1) places its frames among those of @a.dcm, "
                      "the part before it in the concatenation 1.2.3.77: which frames make its volume is not "
                      "known!"}),
    [](const testing::TestParamInfo<Contradiction>& info) { return std::string(info.param.label); });

// Parts whose frames are no one grid are refused, by the load and by the
// listing a chooser shows alike.
TEST(zorvFramePartsTest, PartsOfAnotherPixelSpacingAreRefused)
{
    ScratchDirectory dir;
    const Concatenation first{1, 2, 0};
    const Concatenation second{2, 2, 2};
    partOf({{0, 10}, {2, 11}}, 1, &first).write(dir.file("a.dcm"));
    partOf({{4, 12}, {6, 13}}, 2, &second, false, "2\\2").write(dir.file("b.dcm"));
    const std::string reason = "The frame 1 of " + dir.file("b.dcm") +
                               " has a Pixel Spacing of 2 x 2 mm where frame 1 of " + dir.file("a.dcm") +
                               " has 1 x 1 mm: the series is not one volume!";
    EXPECT_EQ(loadError(dir.path()), PREFIX + reason);
    const std::shared_ptr<const zorvSeriesListing> listing = zorvAcquisitionFactory::listSeries(dir.path());
    ASSERT_EQ(listing->series().size(), 1u);
    EXPECT_FALSE(listing->series().front().loads);
    EXPECT_EQ(listing->series().front().whyNot, reason);
}

// Enhanced files whose frames lie at the same positions are volumes of
// their own (time points), however their numbers run: the first loads.
TEST(zorvFramePartsTest, FilesAtTheSamePositionsAreNoParts)
{
    ScratchDirectory dir;
    partOf({{0, 10}, {2, 11}}, 1, nullptr).write(dir.file("a.dcm"));
    partOf({{0, 20}, {2, 21}}, 2, nullptr).write(dir.file("b.dcm"));
    const auto record = zorvtest::load(dir.path());
    ASSERT_EQ(record->getDimensions(2), 2);
    const std::vector<std::uint16_t> v = voxels16(*record);
    EXPECT_EQ(trueValueOf(*record, v.front()), 10);
    EXPECT_EQ(trueValueOf(*record, v.back()), 11);
    ASSERT_EQ(record->getLoadWarnings().size(), 1u);
    EXPECT_EQ(record->getLoadWarnings().front().rfind("This series holds 2 files of several frames, each a volume", 0),
              0u);
}

} // namespace
} // namespace frame_parts
