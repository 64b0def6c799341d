// Single multi-frame files of every modality, classic (their geometry at
// the top level) and enhanced (placed by their functional groups), in
// every orientation: the record must hold the true volume in LPS order
// (the frames of an enhanced file each at a scale of their own), which the
// test computes itself from the geometry it wrote. Images whose
// frames are no slices of a volume (planar NM views) load as the pictures
// they are, with a warning.

#include "AcquisitionTestSupport.h"
#include "GeometryCases.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"
#include "ValueCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using zorvtest::load;
using zorvtest::voxels16;

// Named: the test sources of a target are compiled together.
namespace multi_frame_test {

constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;
constexpr unsigned FRAMES = 5;
constexpr double ROW_SPACING = 0.5;    // between rows
constexpr double COLUMN_SPACING = 0.8; // between columns
constexpr double STEP = 2.0;           // between frames

using Vector = std::array<double, 3>;

struct Orientation {
    const char* name;
    Vector row;
    Vector column;
};

const Orientation ORIENTATIONS[] = {
    {"axial", {1, 0, 0}, {0, 1, 0}},
    {"coronal", {1, 0, 0}, {0, 0, -1}},
    {"sagittal", {0, 1, 0}, {0, 0, -1}},
    {"flipped", {-1, 0, 0}, {0, -1, 0}},
};

Vector cross(const Vector& a, const Vector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::string decimals(const std::vector<double>& values)
{
    std::string text;
    for (double v : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", v + 0.0);
        text += (text.empty() ? "" : "\\") + std::string(number);
    }
    return text;
}

const Vector ORIGIN = {-10, 20, 30};

// The value stored at column i, row j of frame k: every voxel its own.
std::uint16_t storedAt(unsigned i, unsigned j, unsigned k)
{
    return static_cast<std::uint16_t>(1 + i + 10 * j + 100 * k);
}

// An enhanced file's frames each give an intercept of their own, so that
// their values are put on one scale wherever the frames land.
int frameIntercept(unsigned k)
{
    return 1000 * int(k) - 2000;
}

Vector positionOf(const Orientation& o, const Vector& origin, unsigned i, unsigned j, double k)
{
    const Vector n = cross(o.row, o.column);
    Vector p;
    for (int a = 0; a < 3; ++a)
        p[a] = origin[a] + i * COLUMN_SPACING * o.row[a] + j * ROW_SPACING * o.column[a] + k * STEP * n[a];
    return p;
}

// The volume in LPS order: x towards the left, y to the back, z up, its
// origin the voxel nearest the right, front and foot.
struct LpsVolume {
    unsigned dims[3];
    double spacing[3];
    Vector origin;
    std::vector<double> values;
};

// The true volume of frames slices stacked along the normal from origin,
// value(i, j, k) at column i, row j of slice k.
LpsVolume lpsTruth(const Orientation& o, unsigned frames, const Vector& origin,
                   const std::function<double(unsigned, unsigned, unsigned)>& value)
{
    const Vector n = cross(o.row, o.column);
    const struct {
        Vector direction;
        unsigned count;
        double spacing;
    } axes[3] = {{o.row, COLUMNS, COLUMN_SPACING}, {o.column, ROWS, ROW_SPACING}, {n, frames, STEP}};
    LpsVolume v{};
    for (const auto& axis : axes)
        for (int a = 0; a < 3; ++a)
            if (std::fabs(axis.direction[a]) > 0.5) {
                v.dims[a] = axis.count;
                v.spacing[a] = axis.spacing;
            }
    v.origin = {1e9, 1e9, 1e9};
    for (unsigned k = 0; k < frames; ++k)
        for (unsigned j = 0; j < ROWS; ++j)
            for (unsigned i = 0; i < COLUMNS; ++i)
                for (int a = 0; a < 3; ++a)
                    v.origin[a] = std::min(v.origin[a], positionOf(o, origin, i, j, k)[a]);
    v.values.assign(std::size_t(v.dims[0]) * v.dims[1] * v.dims[2], 0);
    for (unsigned k = 0; k < frames; ++k)
        for (unsigned j = 0; j < ROWS; ++j)
            for (unsigned i = 0; i < COLUMNS; ++i) {
                const Vector p = positionOf(o, origin, i, j, k);
                std::size_t at = 0;
                for (int a = 2; a >= 0; --a)
                    at = at * v.dims[a] + std::size_t(std::lround((p[a] - v.origin[a]) / v.spacing[a]));
                v.values[at] = value(i, j, k);
            }
    return v;
}

// The record holds the true volume, in LPS order.
void expectVolume(const zorvAcquisition& record, const LpsVolume& truth)
{
    for (unsigned short a = 0; a < 3; ++a) {
        EXPECT_EQ(record.getDimensions(a), truth.dims[a]) << "axis " << a;
        EXPECT_NEAR(record.getPixelSpacing(a), truth.spacing[a], 1e-6) << "axis " << a;
        EXPECT_NEAR(record.getOrigin(a), truth.origin[a], 1e-4) << "axis " << a;
        for (unsigned short b = 0; b < 3; ++b)
            EXPECT_NEAR(record.getDirCos(a, b), a == b ? 1.0 : 0.0, 1e-6) << "row " << a << ", column " << b;
    }
    std::vector<double> values;
    for (const std::uint16_t voxel : voxels16(record))
        values.push_back(zorvtest::trueValueOf(record, voxel));
    EXPECT_EQ(values, truth.values);
}

std::vector<std::uint16_t> storedFrames()
{
    std::vector<std::uint16_t> stored;
    for (unsigned k = 0; k < FRAMES; ++k)
        for (unsigned j = 0; j < ROWS; ++j)
            for (unsigned i = 0; i < COLUMNS; ++i)
                stored.push_back(storedAt(i, j, k));
    return stored;
}

// The SOP class of a multi-frame volume of each modality placed by its
// functional groups.
const char* enhancedStorage(const std::string& modality)
{
    static const std::pair<const char*, const char*> classes[] = {
        {"CT", "1.2.840.10008.5.1.4.1.1.2.1"},    {"PT", "1.2.840.10008.5.1.4.1.1.128.1"},
        {"XA", "1.2.840.10008.5.1.4.1.1.13.1.1"}, {"DX", "1.2.840.10008.5.1.4.1.1.13.1.2"},
        {"MG", "1.2.840.10008.5.1.4.1.1.13.1.3"}, {"US", "1.2.840.10008.5.1.4.1.1.6.2"},
        {"OT", "1.2.840.10008.5.1.4.1.1.7.3"},    {"OPT", "1.2.840.10008.5.1.4.1.1.77.1.5.4"},
        {"IVOCT", "1.2.840.10008.5.1.4.1.1.14.1"}};
    for (const auto& [name, uid] : classes)
        if (modality == name)
            return uid;
    return "1.2.840.10008.5.1.4.1.1.4.1";
}

std::vector<double> orientationValues(const Orientation& o)
{
    return {o.row[0], o.row[1], o.row[2], o.column[0], o.column[1], o.column[2]};
}

// Where a multi-frame file gives its geometry: at its top level
// (classic), in the Detector Information of an NM file, as the standard
// has it, in its functional groups (enhanced: the orientation and pixel
// measures shared by the frames, or given by each), or nowhere.
enum Placement { TOP_LEVEL, DETECTOR, FUNCTIONAL_GROUPS, PER_FRAME, UNPLACED };

const char* const PLACEMENTS[] = {"classic", "detector", "enhanced", "per_frame", "unplaced"};

SyntheticDicom multiFrame(const std::string& modality, const Orientation& o, Placement placement)
{
    SyntheticDicom file = SyntheticDicom::image(modality, COLUMNS, ROWS)
                              .text(0x0028, 0x0008, "IS", std::to_string(FRAMES))
                              .pixels16(storedFrames());
    if (modality == "NM")
        file.text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.20")
            .text(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\RECON TOMO\\EMISSION");
    const std::string spacing = decimals({ROW_SPACING, COLUMN_SPACING});
    if (placement == UNPLACED)
        return file.remove(0x0020, 0x0032)
            .remove(0x0020, 0x0037)
            .text(0x0028, 0x0030, "DS", spacing)
            .text(0x0018, 0x0088, "DS", decimals({STEP}));
    if (placement == TOP_LEVEL || placement == DETECTOR) {
        file.text(0x0020, 0x0037, "DS", decimals(orientationValues(o)))
            .text(0x0020, 0x0032, "DS", decimals({ORIGIN[0], ORIGIN[1], ORIGIN[2]}))
            .text(0x0028, 0x0030, "DS", spacing)
            .text(0x0018, 0x0088, "DS", decimals({STEP}));
        if (placement == DETECTOR)
            file.remove(0x0020, 0x0032)
                .remove(0x0020, 0x0037)
                .sequence(0x0054, 0x0022,
                          {SyntheticDicom::item()
                               .text(0x0020, 0x0032, "DS", decimals({ORIGIN[0], ORIGIN[1], ORIGIN[2]}))
                               .text(0x0020, 0x0037, "DS", decimals(orientationValues(o)))});
        return file;
    }
    const SyntheticDicom orientation =
        SyntheticDicom::item().text(0x0020, 0x0037, "DS", decimals(orientationValues(o)));
    const SyntheticDicom measures =
        SyntheticDicom::item().text(0x0028, 0x0030, "DS", spacing).text(0x0018, 0x0088, "DS", decimals({STEP}));
    std::vector<SyntheticDicom> frames;
    for (unsigned k = 0; k < FRAMES; ++k) {
        const Vector p = positionOf(o, ORIGIN, 0, 0, k);
        frames.push_back(
            SyntheticDicom::item()
                .sequence(0x0020, 0x9113,
                          {SyntheticDicom::item().text(0x0020, 0x0032, "DS", decimals({p[0], p[1], p[2]}))})
                .sequence(0x0028, 0x9145,
                          {SyntheticDicom::item()
                               .text(0x0028, 0x1053, "DS", "1")
                               .text(0x0028, 0x1052, "DS", std::to_string(frameIntercept(k)))}));
        if (placement == PER_FRAME)
            frames.back().sequence(0x0020, 0x9116, {orientation}).sequence(0x0028, 0x9110, {measures});
    }
    SyntheticDicom shared = SyntheticDicom::item();
    if (placement == FUNCTIONAL_GROUPS)
        shared.sequence(0x0020, 0x9116, {orientation}).sequence(0x0028, 0x9110, {measures});
    return file.remove(0x0020, 0x0032)
        .remove(0x0020, 0x0037)
        .remove(0x0028, 0x0030)
        .text(0x0008, 0x0016, "UI", enhancedStorage(modality))
        .sequence(0x5200, 0x9229, {shared})
        .sequence(0x5200, 0x9230, frames);
}

struct FrameCase {
    std::string modality;
    Placement placement;
    Orientation orientation;

    std::string name() const { return modality + "_" + PLACEMENTS[placement] + "_" + orientation.name; }
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name();
}

// Every modality that holds volumes, those the viewer takes only as
// volumes in two orientations. NM files have no enhanced form; the others
// no Detector Information. Frames that give no place load as stored, in
// any orientation.
std::vector<FrameCase> frameCases()
{
    const std::vector<std::string> own = {"CT", "PT", "MR", "NM"};
    std::vector<FrameCase> cases;
    for (const std::string modality : {"CT", "PT", "MR", "NM", "XA", "DX", "MG", "US", "OT", "OPT", "IVOCT"}) {
        const bool ownKind = std::find(own.begin(), own.end(), modality) != own.end();
        for (const Placement placement : {TOP_LEVEL, DETECTOR, FUNCTIONAL_GROUPS, PER_FRAME, UNPLACED})
            for (std::size_t k = 0; k < std::size(ORIENTATIONS); ++k)
                if ((placement == DETECTOR                                      ? modality == "NM"
                     : placement == FUNCTIONAL_GROUPS || placement == PER_FRAME ? modality != "NM"
                                                                                : true) &&
                    (placement == UNPLACED ? k == 0 : ownKind || k % 2 == 0))
                    cases.push_back({modality, placement, ORIENTATIONS[k]});
    }
    return cases;
}

class MultiFrameFile : public testing::TestWithParam<FrameCase> {};

TEST_P(MultiFrameFile, LoadsAsTheTrueVolumeInLpsOrder)
{
    const FrameCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("frames.dcm");
    multiFrame(c.modality, c.orientation, c.placement).write(name);
    const auto record = load(name);
    EXPECT_EQ(record->modality, c.modality);
    const bool interceptPerFrame = c.placement == FUNCTIONAL_GROUPS || c.placement == PER_FRAME;
    const bool unplaced = c.placement == UNPLACED;
    expectVolume(*record, lpsTruth(c.orientation, FRAMES, unplaced ? Vector{0, 0, 0} : ORIGIN,
                                   [&](unsigned i, unsigned j, unsigned k) {
                                       return storedAt(i, j, k) + (interceptPerFrame ? frameIntercept(k) : 0);
                                   }));
    EXPECT_EQ(record->loadWarningLines(),
              unplaced ? "Warning: No frame of this file gives its Image Position: the frames are stacked in the order "
                         "they are stored, 2 mm apart, and where they lie is not known.\n"
                       : "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, MultiFrameFile, testing::ValuesIn(frameCases()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name(); });

// An enhanced file's rescale, frame by frame: each frame's own Pixel Value
// Transformation, else the one its frames share, else the top level's; the
// true value of every voxel is the record's slope x voxel + intercept.
struct FrameRescaleCase {
    const char* label;
    const char* modality;
    unsigned bits;
    // Each frame's slope and intercept, as written ("" for none).
    std::vector<std::pair<std::string, std::string>> perFrame;
    std::pair<std::string, std::string> shared;
    std::pair<std::string, std::string> topLevel;
    // The refusal's ending, for a file that cannot be loaded true.
    std::string refusal;
    // Slopes no whole multiples of one another: the true values are spread
    // over the 16-bit range, each within half a step of its 65536 levels.
    bool spread = false;
};

void PrintTo(const FrameRescaleCase& c, std::ostream* os)
{
    *os << c.label;
}

SyntheticDicom transformation(const std::pair<std::string, std::string>& rescale)
{
    return SyntheticDicom::item().text(0x0028, 0x1053, "DS", rescale.first).text(0x0028, 0x1052, "DS", rescale.second);
}

class FrameRescale : public testing::TestWithParam<FrameRescaleCase> {};

TEST_P(FrameRescale, GivesEveryFrameItsTrueValues)
{
    const FrameRescaleCase& c = GetParam();
    const std::size_t frames = std::max<std::size_t>(c.perFrame.size(), 2);
    const std::size_t perFrame = std::size_t(COLUMNS) * ROWS;
    std::vector<int> stored(frames * perFrame);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = c.bits == 8 ? int(i * 7 % 200) : int(i * 997 % 4000);
    SyntheticDicom file = SyntheticDicom::image(c.modality, COLUMNS, ROWS)
                              .text(0x0008, 0x0016, "UI", enhancedStorage(c.modality))
                              .text(0x0028, 0x0008, "IS", std::to_string(frames));
    if (c.bits == 8)
        file.bits(8, 8, false).pixels8(std::vector<std::uint8_t>(stored.begin(), stored.end()));
    else
        file.pixels16(std::vector<std::uint16_t>(stored.begin(), stored.end()));
    std::vector<SyntheticDicom> groups;
    for (std::size_t k = 0; k < frames; ++k) {
        SyntheticDicom frame = SyntheticDicom::item().sequence(
            0x0020, 0x9113, {SyntheticDicom::item().text(0x0020, 0x0032, "DS", "0\\0\\" + std::to_string(k))});
        if (k < c.perFrame.size() && !c.perFrame[k].first.empty())
            frame.sequence(0x0028, 0x9145, {transformation(c.perFrame[k])});
        groups.push_back(frame);
    }
    SyntheticDicom shared =
        SyntheticDicom::item()
            .sequence(0x0020, 0x9116, {SyntheticDicom::item().text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0")})
            .sequence(0x0028, 0x9110, {SyntheticDicom::item().text(0x0028, 0x0030, "DS", "1\\1")});
    if (!c.shared.first.empty())
        shared.sequence(0x0028, 0x9145, {transformation(c.shared)});
    file.remove(0x0020, 0x0032)
        .remove(0x0020, 0x0037)
        .sequence(0x5200, 0x9229, {shared})
        .sequence(0x5200, 0x9230, groups);
    if (!c.topLevel.first.empty())
        file.text(0x0028, 0x1053, "DS", c.topLevel.first).text(0x0028, 0x1052, "DS", c.topLevel.second);
    ScratchDirectory dir;
    const std::string name = dir.file("frames.dcm");
    file.write(name);
    if (!c.refusal.empty()) {
        EXPECT_TRUE(zorvtest::endsWith(zorvtest::loadError(name), zorvtest::inFolder(c.refusal, dir)))
            << zorvtest::loadError(name);
        return;
    }
    const auto record = load(name);
    const std::vector<std::uint16_t> voxels = zorvtest::voxelsOf(*record);
    ASSERT_EQ(voxels.size(), stored.size());
    std::vector<double> truth(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::size_t k = i / perFrame;
        const auto& rescale = k < c.perFrame.size() && !c.perFrame[k].first.empty() ? c.perFrame[k]
                              : !c.shared.first.empty()                             ? c.shared
                                                                                    : c.topLevel;
        truth[i] = std::stod(rescale.first) * stored[i] + std::stod(rescale.second);
    }
    const auto [lowest, highest] = std::minmax_element(truth.begin(), truth.end());
    const double halfStep = c.spread ? (*highest - *lowest) / 65535 / 2 * 1.001 : 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const double loaded = zorvtest::trueValueOf(*record, voxels[i]);
        ASSERT_TRUE(std::fabs(loaded - truth[i]) <= halfStep || zorvtest::sameValue(loaded, truth[i]))
            << "voxel " << i << ": " << loaded << " for " << truth[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rescales, FrameRescale,
    testing::Values(
        FrameRescaleCase{"ct_intercept_per_frame", "CT", 16, {{"1", "-1024"}, {"1", "-1000"}, {"1", "0"}}, {}, {}, ""},
        FrameRescaleCase{"ct_slope_per_frame", "CT", 16, {{"1", "-1024"}, {"2", "-1024"}, {"4", "-1024"}}, {}, {}, ""},
        FrameRescaleCase{"mr_slope_per_frame", "MR", 16, {{"0.5", "0"}, {"1.5", "0"}, {"2.5", "10"}}, {}, {}, ""},
        FrameRescaleCase{
            "pet_fractional_slope_per_frame", "PT", 16, {{"0.0013", "0"}, {"0.0017", "0"}}, {}, {}, "", true},
        // A frame without values of its own has the shared ones.
        FrameRescaleCase{"mr_one_frame_of_its_own", "MR", 16, {{"", ""}, {"3", "7"}}, {"1", "-10"}, {}, ""},
        // The functional groups hold over the top level.
        FrameRescaleCase{"ct_top_level_beside_the_groups", "CT", 16, {}, {"1", "-1024"}, {"1", "0"}, ""},
        FrameRescaleCase{"mr_top_level_beside_the_frames", "MR", 16, {{"2", "0"}, {"2", "0"}}, {}, {"1", "-1024"}, ""},
        FrameRescaleCase{"ct_top_level_alone", "CT", 16, {}, {}, {"1", "-1024"}, ""},
        // 8-bit frames at scales one step apart keep their true values.
        FrameRescaleCase{"ct_8_bit_intercept_per_frame", "CT", 8, {{"1", "0"}, {"1", "20"}}, {}, {}, ""},
        FrameRescaleCase{"ct_8_bit_slope_per_frame",
                         "CT",
                         8,
                         {{"1", "0"}, {"1.5", "0"}},
                         {},
                         {},
                         "The frame 1 of @frames.dcm and frame 2 of @frames.dcm give different rescale values (slope "
                         "1, intercept 0; slope 1.5, intercept 0): their true values fit no 8-bit voxels of one slope "
                         "and intercept!"}),
    [](const testing::TestParamInfo<FrameRescaleCase>& info) { return std::string(info.param.label); });

// What an image of several frames or tiles is, by its Image Type (and an
// NM file's Slice Vector).
struct KindCase {
    const char* label;
    const char* modality;
    // Image Type; none when empty.
    std::string imageType;
    bool sliceVector;
    unsigned frames;
    // The frames that load, and the warning (empty for none).
    unsigned loaded;
    std::string warning;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.label;
}

class ImageKind : public testing::TestWithParam<KindCase> {};

TEST_P(ImageKind, LoadsAsWhatItIsAndSaysSo)
{
    const KindCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("image.dcm");
    std::vector<std::uint16_t> stored = storedFrames();
    stored.resize(std::size_t(COLUMNS) * ROWS * c.frames);
    SyntheticDicom file = SyntheticDicom::image(c.modality, COLUMNS, ROWS).pixels16(stored);
    if (c.frames > 1)
        file.text(0x0028, 0x0008, "IS", std::to_string(c.frames)).text(0x0018, 0x0088, "DS", "2");
    if (!c.imageType.empty())
        file.text(0x0008, 0x0008, "CS", c.imageType);
    if (c.sliceVector) {
        std::vector<unsigned char> numbers;
        for (unsigned k = 1; k <= c.frames; ++k)
            numbers.insert(numbers.end(), {static_cast<unsigned char>(k), 0});
        file.bytes(0x0054, 0x0080, "US", numbers);
    }
    file.write(name);
    const auto record = load(name);
    EXPECT_EQ(record->getDimensions(0), COLUMNS);
    EXPECT_EQ(record->getDimensions(1), ROWS);
    EXPECT_EQ(record->getDimensions(2), c.loaded);
    stored.resize(std::size_t(COLUMNS) * ROWS * c.loaded);
    EXPECT_EQ(voxels16(*record), stored);
    const std::string warning = c.warning.empty() ? "" : "Warning: " + zorvtest::inFolder(c.warning, dir) + "\n";
    EXPECT_EQ(record->loadWarningLines(), warning);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageKind,
    testing::Values(
        KindCase{"nm_whole_body", "NM", "ORIGINAL\\PRIMARY\\WHOLE BODY\\EMISSION", false, 2, 1,
                 "The file @image.dcm holds 2 planar NM views (WHOLE BODY), not the slices of a volume: its first "
                 "view is shown, the other 1 is left out."},
        KindCase{"nm_dynamic", "NM", "ORIGINAL\\PRIMARY\\DYNAMIC\\EMISSION", false, 4, 1,
                 "The file @image.dcm holds 4 planar NM views (DYNAMIC), not the slices of a volume: its first view "
                 "is shown, the other 3 are left out."},
        KindCase{"nm_raw_projections", "NM", "ORIGINAL\\PRIMARY\\TOMO\\EMISSION", false, 3, 1,
                 "The file @image.dcm holds 3 planar NM views (TOMO), not the slices of a volume: its first view is "
                 "shown, the other 2 are left out."},
        KindCase{"nm_without_image_type", "NM", "", false, 3, 1,
                 "The file @image.dcm holds 3 planar NM views (no Image Type of reconstructed slices), not the "
                 "slices of a volume: its first view is shown, the other 2 are left out."},
        KindCase{"nm_static_view", "NM", "ORIGINAL\\PRIMARY\\STATIC\\EMISSION", false, 1, 1, ""},
        KindCase{"nm_reconstructed_slices", "NM", "ORIGINAL\\PRIMARY\\RECON TOMO\\EMISSION", false, 3, 3, ""},
        KindCase{"nm_gated_reconstructed_slices", "NM", "ORIGINAL\\PRIMARY\\RECON GATED TOMO\\EMISSION", false, 3, 3,
                 ""},
        KindCase{"nm_slices_by_their_slice_vector", "NM", "", true, 3, 3, ""},
        // Planar views are an NM file's alone.
        KindCase{"ct_frames_of_another_type", "CT", "ORIGINAL\\PRIMARY\\DYNAMIC", false, 3, 3, ""},
        KindCase{"mr_not_a_mosaic", "MR", "ORIGINAL\\PRIMARY\\M\\ND\\NORM", false, 1, 1, ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// NM files of reconstructed slices that hold several sets of them (the
// time slots of a gated reconstruction, energy windows, detectors): their
// frames run as the indices of the case's runs, the first slowest, and the
// file says which frames are which set (by its vectors, or by its Frame
// Increment Pointer and counts) or does not. The truth is the first set:
// the frames whose every index but the slice is the first, stacked by
// their slice numbers from where the file's first frame lies.

// An index of the NM Multi-frame module: the element of its vector (its
// count, Number of ..., is the next) and its name.
struct FrameIndex {
    std::uint16_t vector;
    const char* name;
};

const FrameIndex ENERGY_WINDOW{0x0010, "energy window"};
const FrameIndex DETECTOR_INDEX{0x0020, "detector"};
const FrameIndex ROTATION{0x0050, "rotation"};
const FrameIndex R_R_INTERVAL{0x0060, "R-R interval"};
const FrameIndex TIME_SLOT{0x0070, "time slot"};
const FrameIndex SLICE{0x0080, "slice"};

struct Run {
    FrameIndex index;
    unsigned count;
};

// What the Frame Increment Pointer lists: the runs' vectors in their
// order, nothing (none written), or the Slice Vector alone.
enum Pointer { RUNS, NO_POINTER, SLICES_ONLY };

// Number of Slices as the run of slices counts them, or none.
constexpr int TRUE_COUNT = 0;
constexpr int ABSENT = -1;

struct SetsCase {
    const char* label;
    // The third value of its Image Type.
    const char* imageType;
    // How its frames run, the slowest first.
    std::vector<Run> runs;
    Pointer pointer;
    // A vector for every run.
    bool vectors;
    // Number of Slices (TRUE_COUNT, ABSENT or the value written).
    int numberOfSlices;
    // TOP_LEVEL or DETECTOR (an item for each detector).
    Placement placement;
    // Loaded as the folder that holds it.
    bool folder;
    unsigned orientation;
    // Of a file that loads, its warning (none where empty); of one that is
    // refused, the end of the refusal. "@" stands for the case's folder.
    std::string warning;
    std::string refusal;
    // Counts the file gives of its acquisition beside its runs.
    std::vector<Run> alsoCounted = {};
    // The runs other than the slices give no count.
    bool counts = true;
    // The slices numbered from the last stored to the first.
    bool slicesDownwards = false;
    // The vector of the first run gives a value too few.
    bool shortVector = false;
    // Its frames RLE-compressed, decoded by GDCM rather than read in place.
    bool rle = false;
};

void PrintTo(const SetsCase& c, std::ostream* os)
{
    *os << c.label;
}

unsigned framesOf(const SetsCase& c)
{
    unsigned frames = 1;
    for (const Run& run : c.runs)
        frames *= run.count;
    return frames;
}

// Frame f's place along run r, from 0.
unsigned indexOf(const SetsCase& c, unsigned f, std::size_t r)
{
    for (std::size_t inner = r + 1; inner < c.runs.size(); ++inner)
        f /= c.runs[inner].count;
    return f % c.runs[r].count;
}

// The number a run's vector gives frame f.
std::uint16_t numberOf(const SetsCase& c, unsigned f, std::size_t r)
{
    const unsigned index = indexOf(c, f, r);
    const bool downwards = c.slicesDownwards && c.runs[r].index.vector == SLICE.vector;
    return static_cast<std::uint16_t>(downwards ? c.runs[r].count - index : index + 1);
}

std::size_t sliceRun(const SetsCase& c)
{
    for (std::size_t r = 0; r < c.runs.size(); ++r)
        if (c.runs[r].index.vector == SLICE.vector)
            return r;
    return c.runs.size();
}

SyntheticDicom setsFile(const SetsCase& c)
{
    const unsigned frames = framesOf(c);
    const Orientation& o = ORIENTATIONS[c.orientation];
    std::vector<std::uint16_t> stored;
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned j = 0; j < ROWS; ++j)
            for (unsigned i = 0; i < COLUMNS; ++i)
                stored.push_back(storedAt(i, j, f));
    SyntheticDicom file =
        SyntheticDicom::image("NM", COLUMNS, ROWS)
            .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.20")
            .text(0x0008, 0x0008, "CS", std::string("ORIGINAL\\PRIMARY\\") + c.imageType + "\\EMISSION")
            .text(0x0028, 0x0008, "IS", std::to_string(frames))
            .text(0x0028, 0x0030, "DS", decimals({ROW_SPACING, COLUMN_SPACING}))
            .text(0x0018, 0x0088, "DS", decimals({STEP}))
            .text(0x0020, 0x0037, "DS", decimals(orientationValues(o)))
            .text(0x0020, 0x0032, "DS", decimals({ORIGIN[0], ORIGIN[1], ORIGIN[2]}))
            .pixels16(stored);
    unsigned detectors = 1;
    std::vector<std::uint32_t> pointer;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
        const Run& run = c.runs[r];
        const bool slices = run.index.vector == SLICE.vector;
        if (run.index.vector == DETECTOR_INDEX.vector)
            detectors = run.count;
        if (slices ? c.numberOfSlices != ABSENT : c.counts)
            file.us(0x0054, run.index.vector + 1,
                    static_cast<std::uint16_t>(slices && c.numberOfSlices > 0 ? c.numberOfSlices : run.count));
        if (c.vectors) {
            std::vector<std::uint16_t> numbers;
            for (unsigned f = 0; f < frames; ++f)
                numbers.push_back(numberOf(c, f, r));
            if (c.shortVector && r == 0)
                numbers.pop_back();
            file.us(0x0054, run.index.vector, numbers);
        }
        pointer.push_back(0x00540000u | run.index.vector);
    }
    for (const Run& run : c.alsoCounted)
        file.us(0x0054, run.index.vector + 1, static_cast<std::uint16_t>(run.count));
    if (c.pointer == RUNS)
        file.tags(0x0028, 0x0009, pointer);
    else if (c.pointer == SLICES_ONLY)
        file.tags(0x0028, 0x0009, {0x00540080u});
    if (c.rle) {
        std::vector<std::vector<unsigned char>> codestreams;
        const std::size_t frame = std::size_t(COLUMNS) * ROWS;
        for (unsigned f = 0; f < frames; ++f)
            codestreams.push_back(SyntheticDicom::rleFrameOf(
                std::vector<std::uint16_t>(stored.begin() + f * frame, stored.begin() + (f + 1) * frame), 1, 2));
        file.encapsulatedFrames(SyntheticDicom::RLE, codestreams);
    }
    if (c.placement == DETECTOR)
        file.remove(0x0020, 0x0032)
            .remove(0x0020, 0x0037)
            .us(0x0054, 0x0021, static_cast<std::uint16_t>(detectors))
            .sequence(0x0054, 0x0022,
                      std::vector<SyntheticDicom>(
                          detectors, SyntheticDicom::item()
                                         .text(0x0020, 0x0032, "DS", decimals({ORIGIN[0], ORIGIN[1], ORIGIN[2]}))
                                         .text(0x0020, 0x0037, "DS", decimals(orientationValues(o)))));
    return file;
}

class NmSliceSets : public testing::TestWithParam<SetsCase> {};

TEST_P(NmSliceSets, LoadsTheFirstSetOrSaysWhyNot)
{
    const SetsCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("study/sets.dcm");
    setsFile(c).write(name);
    const std::string loaded = c.folder ? dir.path() + "/study" : name;
    if (!c.refusal.empty()) {
        const std::string error = zorvtest::loadError(loaded);
        EXPECT_TRUE(zorvtest::endsWith(error, zorvtest::inFolder(c.refusal, dir))) << error;
        return;
    }
    // The first set: every index but the slice at its first, in the order
    // of the slice numbers.
    const unsigned frames = framesOf(c);
    const std::size_t slices = sliceRun(c);
    std::vector<unsigned> first;
    for (unsigned f = 0; f < frames; ++f) {
        bool firstOfAll = true;
        for (std::size_t r = 0; r < c.runs.size(); ++r)
            firstOfAll = firstOfAll && (r == slices || indexOf(c, f, r) == 0);
        if (firstOfAll)
            first.push_back(f);
    }
    std::stable_sort(first.begin(), first.end(),
                     [&](unsigned a, unsigned b) { return numberOf(c, a, slices) < numberOf(c, b, slices); });
    const Orientation& o = ORIENTATIONS[c.orientation];
    const Vector origin =
        positionOf(o, ORIGIN, 0, 0, double(numberOf(c, first.front(), slices)) - numberOf(c, 0, slices));
    const auto record = load(loaded);
    expectVolume(*record, lpsTruth(o, unsigned(first.size()), origin,
                                   [&](unsigned i, unsigned j, unsigned k) { return storedAt(i, j, first[k]); }));
    EXPECT_EQ(record->loadWarningLines(),
              c.warning.empty() ? "" : "Warning: " + zorvtest::inFolder(c.warning, dir) + "\n");
}

const std::vector<Run> GATED_8 = {{R_R_INTERVAL, 1}, {TIME_SLOT, 8}, {SLICE, 3}};
const std::vector<Run> GATED_2 = {{R_R_INTERVAL, 1}, {TIME_SLOT, 2}, {SLICE, 3}};
const char* const EIGHT_SLOTS = "The file @study/sets.dcm holds 8 sets of 3 reconstructed NM slices (8 time slots), "
                                "not one volume: its first set (time slot 1) is shown, the other 7 are left out.";
const char* const TWO_SLOTS = "The file @study/sets.dcm holds 2 sets of 3 reconstructed NM slices (2 time slots), not "
                              "one volume: its first set (time slot 1) is shown, the other 1 is left out.";
const char* const TWO_WINDOWS = "The file @study/sets.dcm holds 2 sets of 3 reconstructed NM slices (2 energy "
                                "windows), not one volume: its first set (energy window 1) is shown, the other 1 is "
                                "left out.";
const char* const TWO_DETECTORS = "The file @study/sets.dcm holds 2 sets of 3 reconstructed NM slices (2 detectors), "
                                  "not one volume: its first set (detector 1) is shown, the other 1 is left out.";

// A case a row or two, as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sets, NmSliceSets,
    testing::Values(
        // The standard's order (R-R interval, time slot, slice), with
        // vectors or the pointer and counts alone.
        SetsCase{"gated_8_time_slots", "RECON GATED TOMO", GATED_8, RUNS, true, TRUE_COUNT, TOP_LEVEL, false, 0,
                 EIGHT_SLOTS, ""},
        SetsCase{"gated_2_time_slots_placed_by_its_detector", "RECON GATED TOMO", GATED_2, RUNS, true, TRUE_COUNT,
                 DETECTOR, false, 1, TWO_SLOTS, ""},
        SetsCase{"gated_by_its_pointer_alone", "RECON GATED TOMO", GATED_8, RUNS, false, TRUE_COUNT, TOP_LEVEL, false,
                 2, EIGHT_SLOTS, ""},
        SetsCase{"gated_by_its_pointer_in_a_folder", "RECON GATED TOMO", GATED_8, RUNS, false, TRUE_COUNT, DETECTOR,
                 true, 3, EIGHT_SLOTS, ""},
        SetsCase{"gated_without_number_of_slices", "RECON GATED TOMO", GATED_2, RUNS, false, ABSENT, DETECTOR, false, 3,
                 TWO_SLOTS, ""},
        SetsCase{"gated_with_vectors_without_number_of_slices", "RECON GATED TOMO", GATED_8, RUNS, true, ABSENT,
                 TOP_LEVEL, true, 1, EIGHT_SLOTS, ""},
        // Another order: the slices slowest, the time slots fastest.
        SetsCase{"gated_slices_outermost_by_its_pointer", "RECON GATED TOMO",
                 {{SLICE, 3}, {R_R_INTERVAL, 1}, {TIME_SLOT, 2}}, RUNS, false, TRUE_COUNT, TOP_LEVEL, false, 2,
                 TWO_SLOTS, ""},
        SetsCase{"gated_slices_outermost_compressed", "RECON GATED TOMO", {{SLICE, 3}, {TIME_SLOT, 2}}, RUNS, true,
                 TRUE_COUNT, TOP_LEVEL, false, 3, TWO_SLOTS, "", {}, true, false, false, true},
        SetsCase{"gated_slices_outermost_by_its_vectors", "RECON GATED TOMO", {{SLICE, 3}, {TIME_SLOT, 2}}, NO_POINTER,
                 true, TRUE_COUNT, TOP_LEVEL, true, 1, TWO_SLOTS, ""},
        SetsCase{"gated_slices_numbered_downwards", "RECON GATED TOMO", {{TIME_SLOT, 2}, {SLICE, 3}}, NO_POINTER, true,
                 TRUE_COUNT, DETECTOR, false, 2, TWO_SLOTS, "", {}, true, true},
        SetsCase{"gated_neither_vectors_nor_pointer", "RECON GATED TOMO", {{TIME_SLOT, 2}, {SLICE, 3}}, NO_POINTER,
                 false, TRUE_COUNT, TOP_LEVEL, false, 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices in several sets (2 time slots), "
                 "but does not say which frames are the first: it gives no Time Slot Vector, nor a Frame Increment "
                 "Pointer!"},
        SetsCase{"gated_time_slot_vector_short", "RECON GATED TOMO", {{TIME_SLOT, 2}, {SLICE, 3}}, RUNS, true,
                 TRUE_COUNT, TOP_LEVEL, false, 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices in several sets (2 time slots), "
                 "but does not say which frames are the first: its Time Slot Vector gives 5 values for its 6 frames!",
                 {}, true, false, true},
        SetsCase{"gated_counts_unknown", "RECON GATED TOMO", {{TIME_SLOT, 2}, {SLICE, 3}}, RUNS, false, ABSENT,
                 TOP_LEVEL, false, 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices, but not how many sets of how many "
                 "slices: it gives neither a Number of Time Slots nor a Number of Slices!",
                 {}, false},
        SetsCase{"gated_slice_vector_beyond_its_count", "RECON GATED TOMO", GATED_2, RUNS, true, 2, TOP_LEVEL, false,
                 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices in several sets (2 time slots), "
                 "but does not say which frames are the first: its Slice Vector numbers frame 3 as 3, beyond its "
                 "Number of Slices (2)!"},
        SetsCase{"gated_counts_beyond_its_frames", "RECON GATED TOMO", GATED_2, RUNS, false, 4, TOP_LEVEL, false, 0,
                 "", "The file @study/sets.dcm holds 6 frames, where its counts (2 time slots x 4 slices) make 8!"},
        // One set: loaded as it is.
        SetsCase{"gated_one_time_slot", "RECON GATED TOMO", {{R_R_INTERVAL, 1}, {TIME_SLOT, 1}, {SLICE, 3}}, RUNS, true,
                 TRUE_COUNT, TOP_LEVEL, false, 0, "", ""},
        SetsCase{"energy_windows_of_the_acquisition", "RECON TOMO", {{SLICE, 3}}, SLICES_ONLY, true, TRUE_COUNT,
                 DETECTOR, false, 1, "", "", {{ENERGY_WINDOW, 2}, {ROTATION, 2}}},
        SetsCase{"frames_beyond_number_of_slices", "RECON TOMO", {{ROTATION, 2}, {SLICE, 3}}, SLICES_ONLY, false,
                 TRUE_COUNT, TOP_LEVEL, false, 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices where its Number of Slices is 3, "
                 "and does not say what the others are: it counts no other set of slices!",
                 {}, false},
        // Energy windows and detectors.
        SetsCase{"two_energy_windows", "RECON TOMO", {{ENERGY_WINDOW, 2}, {SLICE, 3}}, RUNS, true, TRUE_COUNT,
                 TOP_LEVEL, false, 0, TWO_WINDOWS, ""},
        SetsCase{"two_energy_windows_by_its_pointer_in_a_folder", "RECON TOMO", {{ENERGY_WINDOW, 2}, {SLICE, 3}},
                 RUNS, false, TRUE_COUNT, DETECTOR, true, 1, TWO_WINDOWS, ""},
        SetsCase{"two_energy_windows_pointer_of_slices", "RECON TOMO", {{ENERGY_WINDOW, 2}, {SLICE, 3}}, SLICES_ONLY,
                 false, TRUE_COUNT, TOP_LEVEL, false, 0, "",
                 "The file @study/sets.dcm holds 6 frames of reconstructed NM slices in several sets (2 energy "
                 "windows), but does not say which frames are the first: it gives no Energy Window Vector, and its "
                 "Frame Increment Pointer does not list one!"},
        SetsCase{"two_detectors", "RECON TOMO", {{DETECTOR_INDEX, 2}, {SLICE, 3}}, RUNS, true, TRUE_COUNT, DETECTOR,
                 false, 2, TWO_DETECTORS, ""},
        SetsCase{"two_detectors_by_its_pointer_in_a_folder", "RECON TOMO", {{DETECTOR_INDEX, 2}, {SLICE, 3}}, RUNS,
                 false, TRUE_COUNT, TOP_LEVEL, true, 0, TWO_DETECTORS, ""},
        SetsCase{"energy_windows_by_time_slots", "RECON GATED TOMO",
                 {{ENERGY_WINDOW, 2}, {R_R_INTERVAL, 1}, {TIME_SLOT, 2}, {SLICE, 3}}, RUNS, false, TRUE_COUNT,
                 TOP_LEVEL, false, 1,
                 "The file @study/sets.dcm holds 4 sets of 3 reconstructed NM slices (2 energy windows x 2 time "
                 "slots), not one volume: its first set (energy window 1, time slot 1) is shown, the other 3 are left "
                 "out.",
                 ""}),
    [](const testing::TestParamInfo<SetsCase>& info) { return std::string(info.param.label); });
// clang-format on

} // namespace multi_frame_test
