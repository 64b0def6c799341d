// Enhanced files whose frames are more than one volume (time points,
// diffusion weightings, echoes) or more than one stack (a localizer beside
// the slices, two stacks side by side): the record must hold the first
// volume of the stack of the most frames, which the test picks from the
// parameters it wrote, with a warning saying what was left out. And what
// is no volume at all: a multi-frame file that gives no place in the
// patient loads with a warning, a cine, a projection or a placeless
// picture of a modality that holds volumes only at times is refused saying
// what it is.

#include "AcquisitionTestSupport.h"
#include "GeometryCases.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using zorvtest::inFolder;
using zorvtest::load;
using zorvtest::loadError;
using zorvtest::voxels16;

// Named: the test sources of a target are compiled together.
namespace frame_volumes_test {

// A frame is 3 by 2, six voxels, with sides of different length. valueAt steps by 10 from frame to
// frame, so VOXELS must not grow past 10 without widening that step: with 11 voxels the last of
// frame 0 and the first of frame 1 would both be 11, and a misplaced frame could pass for the
// right one.
constexpr unsigned COLUMNS = 3;
constexpr unsigned ROWS = 2;
constexpr unsigned VOXELS = COLUMNS * ROWS;
constexpr double STEP = 2.0;

// The value of voxel i of the frame stored f-th: every voxel its own.
std::uint16_t valueAt(std::size_t f, unsigned i)
{
    // Frame 0 holds 1 to 6, frame 1 holds 11 to 16, and voxel 3 of frame 2 is 1 + 3 + 20 = 24. The
    // tens therefore name the stored frame and the units the voxel, which makes a failed
    // comparison readable. The largest case here has 12 frames, so its values end at 116, far from
    // where the cast to 16 bits would wrap.
    return static_cast<std::uint16_t>(1 + i + 10 * f);
}

// Gives the bytes of an unsigned long element, lowest byte first whatever the host, by shifting
// instead of copying memory. The value 0x00209128 becomes 28 91 20 00, and the three indices of a
// frame become 12 bytes in the order given.
std::vector<unsigned char> longs(const std::vector<std::uint32_t>& values)
{
    std::vector<unsigned char> bytes;
    for (const std::uint32_t v : values)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
    return bytes;
}

// Copies the values in the host's own byte order, 8 bytes to a value, where longs fixes the order
// itself. The two agree on a little-endian host; on another one the elements written through here
// would come out reversed beside those of longs.
std::vector<unsigned char> doubles(const std::vector<double>& values)
{
    std::vector<unsigned char> bytes(8 * values.size());
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// What an enhanced file gives one of its frames, as stored.
struct Frame {
    // The height of an axial frame. A sagittal frame is written at a fixed position instead, so
    // its z does not reach the file. The cases fill this struct by position, so a new member
    // belongs at the end: put in between, it would shift the values of the cases.
    double z;
    // Empty means that no Stack ID is written at all, which is a different file from one whose
    // Stack ID is empty.
    std::string stack;
    // One index for each dimension handed to enhancedFile, in the same order: with {STACK_ID,
    // IN_STACK, TEMPORAL}, {1, 3, 2} is stack 1, third place, second time point. Left empty, the
    // element is not written.
    std::vector<std::uint32_t> indices = {};
    // Counted from 1; 0 leaves the element out, since enhancedFile writes positive values only.
    int temporal = 0;
    // Negative for none.
    double bValue = -1;
    // Reaches the file only together with a bValue of 0 or more, because enhancedFile nests it in
    // the same diffusion item. Empty leaves the direction out, as for an unweighted volume.
    std::vector<double> direction = {};
    // In milliseconds, as the expected warning prints it. Negative for none.
    double echo = -1;
    // A sagittal frame (a localizer) among axial ones.
    bool sagittal = false;
};

// The Dimension Index Sequence: the tags each index points to.
const std::uint32_t STACK_ID = 0x00209056;
// The constants hold the group in the high half and the element in the low: 0x00209057 is
// (0020,9057). Pointers to the stack, the time and the diffusion values must match the group and
// element pairs that enhancedFile writes by hand, so a change to one side needs the other.
const std::uint32_t IN_STACK = 0x00209057;
const std::uint32_t TEMPORAL = 0x00209128;
const std::uint32_t B_VALUE = 0x00189087;
const std::uint32_t DIRECTION = 0x00189089;

// Makes one item of the Dimension Index Sequence: the element an index refers to, and the sequence
// that holds this element. A pointer not named in the condition falls to the diffusion sequence,
// so a new dimension, such as an echo time, needs a branch of its own here.
SyntheticDicom functionalGroup(std::uint32_t pointer)
{
    const std::uint32_t group =
        pointer == TEMPORAL || pointer == STACK_ID || pointer == IN_STACK ? 0x00209111 : 0x00189117;
    // The direction lies one level deeper than the b-value: enhancedFile puts it in (0018,9076)
    // inside (0018,9117). Its item must name the inner sequence, which is why DIRECTION overrides
    // the group chosen above.
    return SyntheticDicom::item()
        .tags(0x0020, 0x9165, {pointer})
        .tags(0x0020, 0x9167, {pointer == DIRECTION ? 0x00189076 : group});
}

// Writes the frames in the order given, the pixels and the per-frame items growing in step, so
// that item f describes the f-th block of pixels. Place, time, weighting and echo go into the
// per-frame items, what the frames share into one shared item, and the dimensions are added last.
SyntheticDicom enhancedFile(const std::vector<Frame>& frames, const std::vector<std::uint32_t>& dimensions)
{
    std::vector<std::uint16_t> stored;
    std::vector<SyntheticDicom> groups;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        for (unsigned i = 0; i < VOXELS; ++i)
            stored.push_back(valueAt(f, i));
        // The frame content item is added even when nothing fills it; the conditions below leave
        // out single elements, so that a case can test what the loader falls back on when they are
        // absent and not merely blank.
        SyntheticDicom content = SyntheticDicom::item();
        if (!frame.stack.empty())
            content.text(0x0020, 0x9056, "SH", frame.stack);
        if (!frame.indices.empty())
            content.bytes(0x0020, 0x9157, "UL", longs(frame.indices));
        if (frame.temporal > 0)
            content.bytes(0x0020, 0x9128, "UL", longs({std::uint32_t(frame.temporal)}));
        // An axial frame at z = 2 gets the position 0\0\2.000000. A sagittal one gets 0\-10\10
        // whatever its z, and with it an orientation of its own below.
        SyntheticDicom group =
            SyntheticDicom::item()
                .sequence(0x0020, 0x9111, {content})
                .sequence(
                    0x0020, 0x9113,
                    {SyntheticDicom::item().text(0x0020, 0x0032, "DS",
                                                 frame.sagittal ? "0\\-10\\10" : "0\\0\\" + std::to_string(frame.z))});
        // Row direction (0,1,0) and column direction (0,0,-1) have the cross product (-1,0,0), so
        // the frame looks along x. It is written per frame and departs from the axial orientation
        // of the shared item.
        if (frame.sagittal)
            group.sequence(0x0020, 0x9116, {SyntheticDicom::item().text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1")});
        // Zero is a real b-value, that of the unweighted volume, so the test is for 0 or more and
        // not for more than 0. With the stricter test the b = 0 frames would be written without
        // any diffusion item.
        if (frame.bValue >= 0) {
            SyntheticDicom diffusion = SyntheticDicom::item().bytes(0x0018, 0x9087, "FD", doubles({frame.bValue}));
            if (!frame.direction.empty())
                diffusion.sequence(0x0018, 0x9076,
                                   {SyntheticDicom::item().bytes(0x0018, 0x9089, "FD", doubles(frame.direction))});
            group.sequence(0x0018, 0x9117, {diffusion});
        }
        if (frame.echo >= 0)
            group.sequence(0x0018, 0x9114, {SyntheticDicom::item().bytes(0x0018, 0x9082, "FD", doubles({frame.echo}))});
        // The item is copied in its present state, so the optional sequences have to be added
        // before this line.
        groups.push_back(group);
    }
    // What the frames have in common: axial orientation, a pixel spacing of 1 by 1 and a slice
    // thickness of 2. No Spacing Between Slices is written, and the test takes its expected step
    // from the heights of the frames.
    SyntheticDicom shared =
        SyntheticDicom::item()
            .sequence(0x0020, 0x9116, {SyntheticDicom::item().text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0")})
            .sequence(0x0028, 0x9110,
                      {SyntheticDicom::item().text(0x0028, 0x0030, "DS", "1\\1").text(0x0018, 0x0050, "DS", "2")});
    // Position, orientation and pixel spacing are taken off the top level, so that the functional
    // groups are the one place that gives them. The number of frames is taken from the same vector
    // that filled the pixels, which keeps the two in agreement.
    SyntheticDicom file = SyntheticDicom::image("MR", COLUMNS, ROWS)
                              .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.4.1")
                              .text(0x0028, 0x0008, "IS", std::to_string(frames.size()))
                              .remove(0x0020, 0x0032)
                              .remove(0x0020, 0x0037)
                              .remove(0x0028, 0x0030)
                              .pixels16(stored)
                              .sequence(0x5200, 0x9229, {shared})
                              .sequence(0x5200, 0x9230, groups);
    // Without dimensions the file has no Dimension Index Sequence, and the volumes can be told
    // apart only by what the frames themselves give.
    if (!dimensions.empty()) {
        std::vector<SyntheticDicom> items;
        // The order of these items decides which dimension each value of Frame::indices belongs
        // to; reordering the list of a case without its indices would swap their meaning.
        for (const std::uint32_t pointer : dimensions)
            items.push_back(functionalGroup(pointer));
        file.sequence(0x0020, 0x9222, items);
    }
    return file;
}

struct VolumesCase {
    // Becomes part of the test's name, for which GoogleTest takes letters, digits and underscores,
    // and no name twice in one suite.
    const char* label;
    // A function, so that the frames are built when the test runs and a case can use loops to make
    // them.
    std::function<std::vector<Frame>()> frames;
    std::vector<std::uint32_t> dimensions;
    // Whether a stored frame is one of those that load.
    std::function<bool(const Frame&)> loads;
    // The warning ("" for none) or the end of the refusal; "@" stands for
    // the case's folder and a slash.
    std::string warning;
    // When this is not empty the test checks the message and returns before it reaches loads, so
    // such a case may leave loads null.
    std::string refusal = "";
};

// GoogleTest finds this by the type of its argument and prints the label in place of the raw bytes
// of the case.
void PrintTo(const VolumesCase& c, std::ostream* os)
{
    *os << c.label;
}

// Slices z = 0, 2, 4, 6 of each volume v, stored volume by volume or slice
// by slice, as made by frame(v, slice).
std::vector<Frame> volumes(unsigned count, bool sliceMajor, const std::function<Frame(unsigned, unsigned)>& frame)
{
    std::vector<Frame> frames;
    // With count 3 and slice by slice the order is volume 0, 1, 2 at z = 0, then 0, 1, 2 at z = 2,
    // so volume v fills the stored frames v, v + 3, v + 6 and v + 9. Volume by volume, it fills
    // frames 4v to 4v + 3. The callback gets the volume first in both orders, hence the swapped
    // arguments.
    for (unsigned outer = 0; outer < (sliceMajor ? 4 : count); ++outer)
        for (unsigned inner = 0; inner < (sliceMajor ? count : 4); ++inner)
            frames.push_back(sliceMajor ? frame(inner, outer) : frame(outer, inner));
    return frames;
}

class EnhancedVolumes : public testing::TestWithParam<VolumesCase> {};

// Writes the case's file, works out from the parameters which stored frames should load, and
// compares depth, voxels, origin, step and warnings with the record. The expectation never looks
// at the record, so a wrong choice of volume shows up as foreign values in the voxels.
TEST_P(EnhancedVolumes, LoadTheFirstVolumeOfTheLargestStackAndSaySo)
{
    const VolumesCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("f.dcm");
    const std::vector<Frame> frames = c.frames();
    enhancedFile(frames, c.dimensions).write(name);
    if (!c.refusal.empty()) {
        // The end of the message is compared and its beginning left open. The folder mark is
        // replaced first, because the scratch path is not known when the cases are written.
        const std::string error = loadError(name);
        EXPECT_TRUE(zorvtest::endsWith(error, inFolder(c.refusal, dir))) << error;
        return;
    }
    // The frames that load, along z.
    std::vector<std::size_t> kept;
    // Holds indices in stored order, not frames, since valueAt needs the stored index to give the
    // voxels that belong to a frame.
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (c.loads(frames[f]))
            kept.push_back(f);
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return frames[a].z < frames[b].z; });
    std::vector<std::uint16_t> truth;
    for (const std::size_t f : kept)
        for (unsigned i = 0; i < VOXELS; ++i)
            truth.push_back(valueAt(f, i));
    const auto record = load(name);
    EXPECT_EQ(record->getDimensions(2), kept.size());
    EXPECT_EQ(voxels16(*record), truth);
    // The origin must be the height of the lowest frame kept. This and the next line read kept[0]
    // and kept[1], so a case that loads has to keep at least two frames; those below keep three or
    // four.
    EXPECT_DOUBLE_EQ(record->getOrigin(2), frames[kept.front()].z);
    EXPECT_NEAR(record->getPixelSpacing(2), frames[kept[1]].z - frames[kept[0]].z, 1e-9);
    // The whole text is compared, so a second, unexpected warning fails the test as well as a
    // missing one, and a case without a warning must load silently.
    EXPECT_EQ(record->loadWarningLines(), c.warning.empty() ? "" : "Warning: " + inFolder(c.warning, dir) + "\n");
}

// Three volumes of four slices are 12 frames: 4 load and 8 are left. The text fits only cases made
// by volumes(3, ...); the echo case, with two volumes, words its own ending.
const std::string FOUR_FRAMES_LEFT_EIGHT = "; 4 frames); left out are the other 2 (8 frames).";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, EnhancedVolumes,
    testing::Values(
        VolumesCase{"time_points_by_their_dimension_index_values",
                    [] { return volumes(3, false, [](unsigned v, unsigned s) {
                             // The third index follows the time point, v + 1, and the second the
                             // slice, so index 1 along time picks the frames stored first, 0 to 3.
                             return Frame{2.0 * s, "1", {1, s + 1, v + 1}, int(v + 1)}; }); },
                    {STACK_ID, IN_STACK, TEMPORAL}, [](const Frame& f) { return f.temporal == 1; },
                    "The file @f.dcm holds 3 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their Dimension Index Values along Temporal Position Index: loaded is the first (index 1 along "
                    "Temporal Position Index" + FOUR_FRAMES_LEFT_EIGHT},
        // The index of the volume that comes first need not be stored first.
        VolumesCase{"diffusion_by_dimension_index_values_slice_by_slice",
                    [] { return volumes(3, true, [](unsigned v, unsigned s) {
                             // The volumes get the index pairs (2,2), (2,1) and (1,1), so the one
                             // made last, v = 2, comes first by index. It fills the stored frames
                             // 2, 5, 8 and 11, and the expected voxels begin at 21. A loader that
                             // took the first stored frame at each height would give 1 instead.
                             const std::uint32_t b = v == 2 ? 1 : 2;
                             const std::uint32_t d = v == 0 ? 2 : 1;
                             // No gradient direction is written, so the two volumes of b = 1000
                             // differ in their index values alone.
                             return Frame{2.0 * s, "", {s + 1, b, d}, 0, v == 2 ? 0.0 : 1000.0}; }); },
                    {IN_STACK, B_VALUE, DIRECTION}, [](const Frame& f) { return f.bValue == 0; },
                    "The file @f.dcm holds 3 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their Dimension Index Values along Diffusion b-value and Diffusion Gradient Orientation: loaded "
                    "is the first (index 1 along Diffusion b-value, index 1 along Diffusion Gradient Orientation" +
                        FOUR_FRAMES_LEFT_EIGHT},
        VolumesCase{"time_points_by_their_temporal_position_index",
                    [] { return volumes(3, true, [](unsigned v, unsigned s) {
                             // The time runs backwards as stored: 3, 2, 1 at each height. The
                             // smallest index decides, so the last frame of each three is the one
                             // expected.
                             return Frame{2.0 * s, "", {}, int(3 - v)}; }); },
                    {}, [](const Frame& f) { return f.temporal == 1; },
                    "The file @f.dcm holds 3 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their Temporal Position Index: loaded is the first (Temporal Position Index 1" +
                        FOUR_FRAMES_LEFT_EIGHT},
        // Dimensions of place alone tell no volumes apart: what the frames
        // give does.
        VolumesCase{"dimensions_of_place_and_temporal_position_index",
                    [] { return volumes(3, false, [](unsigned v, unsigned s) {
                             // The indices say stack 1 and slice s + 1 in all three volumes, so
                             // three frames share each pair of values and the temporal index has
                             // to separate them.
                             return Frame{2.0 * s, "1", {1, s + 1}, int(v + 1)}; }); },
                    {STACK_ID, IN_STACK}, [](const Frame& f) { return f.temporal == 1; },
                    "The file @f.dcm holds 3 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their Temporal Position Index: loaded is the first (Temporal Position Index 1" +
                        FOUR_FRAMES_LEFT_EIGHT},
        VolumesCase{"diffusion_by_b_value_and_direction",
                    [] { return volumes(3, false, [](unsigned v, unsigned s) {
                             // Volume 0 has b = 0 and no direction; volumes 1 and 2 share b = 1000
                             // and differ by the directions (1,0,0) and (0,1,0). Neither value is
                             // enough to separate the three, which is why the warning names both.
                             Frame frame{2.0 * s, "", {}, 0, v == 0 ? 0.0 : 1000.0};
                             if (v > 0)
                                 frame.direction = {v == 1 ? 1.0 : 0.0, v == 2 ? 1.0 : 0.0, 0.0};
                             return frame; }); },
                    {}, [](const Frame& f) { return f.bValue == 0; },
                    "The file @f.dcm holds 3 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their diffusion b-value and diffusion gradient direction: loaded is the first (diffusion "
                    "b-value 0, no diffusion gradient direction" + FOUR_FRAMES_LEFT_EIGHT},
        VolumesCase{"echoes_by_effective_echo_time",
                    [] { return volumes(2, true, [](unsigned v, unsigned s) {
                             Frame frame{2.0 * s, ""};
                             // The longer echo is stored first at each height. The shorter, 10 ms,
                             // is expected, in the stored frames 1, 3, 5 and 7.
                             frame.echo = v == 0 ? 30 : 10;
                             return frame; }); },
                    {}, [](const Frame& f) { return f.echo == 10; },
                    "The file @f.dcm holds 2 volumes (time points, diffusion weightings, echoes or the like), told apart "
                    "by their Effective Echo Time: loaded is the first (Effective Echo Time 10 ms; 4 frames); left out "
                    "is the other (4 frames)."},
        // Slices each of a time of their own are one volume.
        VolumesCase{"one_volume_whose_slices_each_have_a_time",
                    [] { return volumes(1, false, [](unsigned, unsigned s) {
                             // The temporal indices run from 1 to 4 with the height, one frame to
                             // a height. Splitting by time here would leave four volumes of a
                             // single slice, so the case expects all the frames and no warning.
                             return Frame{2.0 * s, "", {}, int(s + 1)}; }); },
                    {}, [](const Frame&) { return true; }, ""},
        VolumesCase{"frames_at_one_position_that_nothing_tells_apart",
                    [] { return volumes(2, false, [](unsigned, unsigned s) { return Frame{2.0 * s, ""}; }); },
                    {}, nullptr, "",
                    " lie at one position: the file holds several images at a position (echoes, time points or the like) "
                    "and is not one volume!"},
        VolumesCase{"a_localizer_stack_of_one_frame",
                    [] {
                        // The localizer is stored first, so the loaded slices are the stored
                        // frames 1 to 4 and the expected voxels begin at 11. Neither the first
                        // frame nor its orientation may decide what loads.
                        std::vector<Frame> frames = {Frame{0, "2"}};
                        frames.front().sagittal = true;
                        for (unsigned s = 0; s < 4; ++s)
                            frames.push_back(Frame{2.0 * s, "1"});
                        return frames; },
                    {}, [](const Frame& f) { return f.stack == "1"; },
                    "The file @f.dcm holds 2 stacks of frames (by their Stack ID), not one volume: loaded is stack \"1\" "
                    "(4 frames); left out is stack \"2\" (1 frame)."},
        // Merged, they would be one stack of uneven steps.
        VolumesCase{"two_parallel_stacks",
                    [] {
                        // Stack B lies at 1, 3, 5 and stack A at 0, 2, 4, 6. The heights
                        // interleave, so the Stack ID has to separate them. A has four frames
                        // against three and loads although it is stored second.
                        std::vector<Frame> frames;
                        for (unsigned s = 0; s < 3; ++s)
                            frames.push_back(Frame{1.0 + 2.0 * s, "B"});
                        for (unsigned s = 0; s < 4; ++s)
                            frames.push_back(Frame{2.0 * s, "A"});
                        return frames; },
                    {}, [](const Frame& f) { return f.stack == "A"; },
                    "The file @f.dcm holds 2 stacks of frames (by their Stack ID), not one volume: loaded is stack \"A\" "
                    "(4 frames); left out is stack \"B\" (3 frames)."},
        VolumesCase{"two_stacks_of_as_many_frames",
                    [] {
                        // With three frames on each side the count cannot decide, and the stack
                        // stored first is expected: "2", although "1" has the lower name and the
                        // lower heights. The origin must then be 50.
                        std::vector<Frame> frames;
                        for (unsigned s = 0; s < 3; ++s)
                            frames.push_back(Frame{50.0 + 2.0 * s, "2"});
                        for (unsigned s = 0; s < 3; ++s)
                            frames.push_back(Frame{2.0 * s, "1"});
                        return frames; },
                    {}, [](const Frame& f) { return f.stack == "2"; },
                    "The file @f.dcm holds 2 stacks of frames (by their Stack ID), not one volume: loaded is stack \"2\" "
                    "(3 frames); left out is stack \"1\" (3 frames)."},
        VolumesCase{"time_points_beside_a_localizer",
                    [] {
                        // The two choices follow one another. Stack 1 wins with 2 times 4 = 8
                        // frames against 1, then its first time point is taken, 4 of those 8. Both
                        // sentences stand in one warning, in that order.
                        std::vector<Frame> frames = volumes(2, false, [](unsigned v, unsigned s) {
                            return Frame{2.0 * s, "1", {1, s + 1, v + 1}, int(v + 1)}; });
                        // The localizer also has temporal index 1, so the case's predicate has to
                        // ask for the stack as well as for the time.
                        frames.push_back(Frame{0, "9", {9, 1, 1}, 1});
                        frames.back().sagittal = true;
                        return frames; },
                    {STACK_ID, IN_STACK, TEMPORAL}, [](const Frame& f) { return f.stack == "1" && f.temporal == 1; },
                    "The file @f.dcm holds 2 stacks of frames (by their Stack ID), not one volume: loaded is stack \"1\" "
                    "(8 frames); left out is stack \"9\" (1 frame). The file @f.dcm holds 2 volumes (time points, "
                    "diffusion weightings, echoes or the like), told apart by their Dimension Index Values along Temporal "
                    "Position Index: loaded is the first (index 1 along Temporal Position Index; 4 frames); left out is "
                    "the other (4 frames)."}),
    [](const testing::TestParamInfo<VolumesCase>& info) { return std::string(info.param.label); });
// clang-format on

// A multi-frame file of three frames, 2 mm apart as it declares, and of the
// given modality and SOP class; edit takes away or adds what the case
// needs.
SyntheticDicom threeFrames(const std::string& modality, const std::string& sopClass,
                           const std::function<void(SyntheticDicom&)>& edit)
{
    std::vector<std::uint16_t> stored;
    for (std::size_t f = 0; f < 3; ++f)
        for (unsigned i = 0; i < VOXELS; ++i)
            stored.push_back(valueAt(f, i));
    SyntheticDicom file = SyntheticDicom::image(modality, COLUMNS, ROWS)
                              .text(0x0008, 0x0016, "UI", sopClass)
                              .text(0x0028, 0x0008, "IS", "3")
                              .text(0x0018, 0x0088, "DS", "2")
                              .pixels16(stored);
    // Runs last, so a case can undo what was written above: oneFrame, for instance, takes off the
    // frame count and replaces the pixels.
    edit(file);
    return file;
}

void unplaced(SyntheticDicom& file)
{
    // The declared spacing of 2 between slices stays, so a file without a place still has a step,
    // which the warning for unplaced frames quotes.
    file.remove(0x0020, 0x0032).remove(0x0020, 0x0037);
}

void oneFrame(SyntheticDicom& file)
{
    // The pixels are cut down together with the frame count; left at 18 values they would no
    // longer fit a file of a single 3 by 2 frame.
    unplaced(file);
    file.remove(0x0028, 0x0008).pixels16(std::vector<std::uint16_t>(VOXELS, 7));
}

struct KindCase {
    const char* label;
    std::function<SyntheticDicom()> file;
    // The warning of a file that loads ("" for none), or the refusal; "@"
    // stands for the case's folder and a slash.
    std::string warning;
    // When not empty this is the full message after the reader's prefix, compared whole, and the
    // warning is not looked at.
    std::string refusal;
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.label;
}

class WhatAnImageIs : public testing::TestWithParam<KindCase> {};

TEST_P(WhatAnImageIs, LoadsAVolumeOrSaysWhatItIs)
{
    const KindCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("c.dcm");
    c.file().write(name);
    if (!c.refusal.empty()) {
        EXPECT_EQ(loadError(name), "zorvDicomReader::createDicomProcessor -> " + inFolder(c.refusal, dir));
        return;
    }
    const auto record = load(name);
    // Built in stored order to the depth the record reports, so the voxel comparison speaks of
    // order and content; the depth itself is pinned to 3 by the check that follows.
    std::vector<std::uint16_t> truth;
    for (std::size_t f = 0; f < record->getDimensions(2); ++f)
        for (unsigned i = 0; i < VOXELS; ++i)
            truth.push_back(valueAt(f, i));
    EXPECT_EQ(record->getDimensions(2), 3);
    EXPECT_EQ(voxels16(*record), truth);
    EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2);
    EXPECT_EQ(record->loadWarningLines(), c.warning.empty() ? "" : "Warning: " + inFolder(c.warning, dir) + "\n");
}

const char* const UNPLACED_FRAMES = "No frame of this file gives its Image Position: the frames are stacked in the "
                                    "order they are stored, 2 mm apart, and where they lie is not known.";
// A plain character pointer, so the cases wrap the text before it in std::string: two pointers
// cannot be added.
const char* const NO_PLACE = "it gives no place in the patient (no Image Position) for its pixels to lie at!";
// Also used with Modality XA, in the case whose frames keep their place and are expected to load
// without a warning.
const char* const MR_STORAGE = "1.2.840.10008.5.1.4.1.1.4";
const char* const WORD_SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7.3";
const char* const BREAST_TOMOSYNTHESIS = "1.2.840.10008.5.1.4.1.1.13.1.3";
const char* const ULTRASOUND_MULTI_FRAME = "1.2.840.10008.5.1.4.1.1.3.1";
const char* const ANGIOGRAPHY = "1.2.840.10008.5.1.4.1.1.12.1";

void stepsByFrameTime(SyntheticDicom& file)
{
    // Both the time and the pointer to it are written, but the place of the file is left as it is.
    // The MR case that uses this alone therefore shows that a cine is refused even when it gives a
    // position.
    file.text(0x0018, 0x1063, "DS", "33").tags(0x0028, 0x0009, {0x00181063});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, WhatAnImageIs,
    testing::Values(
        // Frames that nothing places load as stored, and say so.
        KindCase{"mr_frames_without_a_place", [] { return threeFrames("MR", MR_STORAGE, unplaced); },
                 UNPLACED_FRAMES, ""},
        KindCase{"secondary_capture_stack_of_words", [] { return threeFrames("OT", WORD_SECONDARY_CAPTURE, unplaced); },
                 UNPLACED_FRAMES, ""},
        KindCase{"tomosynthesis_without_functional_groups",
                 [] { return threeFrames("MG", BREAST_TOMOSYNTHESIS, unplaced); }, UNPLACED_FRAMES, ""},
        KindCase{"placed_frames_of_an_angiographic_volume", [] { return threeFrames("XA", MR_STORAGE, [](SyntheticDicom&) {}); },
                 "", ""},
        // Frames in time.
        KindCase{"mr_cine_by_its_frame_increment_pointer",
                 [] { return threeFrames("MR", MR_STORAGE, stepsByFrameTime); }, "",
                 "The file @c.dcm is a cine, not a volume: its Frame Increment Pointer steps its 3 frames by their Frame "
                 "Time, one after another in time, not in space!"},
        KindCase{"ct_cine_by_its_frame_time_vector",
                 [] { return threeFrames("CT", "1.2.840.10008.5.1.4.1.1.2", [](SyntheticDicom& f) {
                          // The pointer alone is written, without the vector it points to, and the
                          // message must still name the Frame Time Vector.
                          f.tags(0x0028, 0x0009, {0x00181065}); }); }, "",
                 "The file @c.dcm is a cine, not a volume: its Frame Increment Pointer steps its 3 frames by their Frame "
                 "Time Vector, one after another in time, not in space!"},
        KindCase{"mr_cine_by_its_frame_time_alone",
                 [] { return threeFrames("MR", MR_STORAGE, [](SyntheticDicom& f) {
                          unplaced(f);
                          // There is no increment pointer here, so the Frame Time has to speak for
                          // itself. The blank after 33 must not turn up in the message, which says
                          // 33 ms.
                          f.text(0x0018, 0x1063, "DS", "33 "); }); }, "",
                 "The file @c.dcm is a cine, not a volume: its Frame Time (33 ms) puts its 3 frames one after another in "
                 "time, not in space!"},
        KindCase{"ultrasound_sequence",
                 [] { return threeFrames("US", ULTRASOUND_MULTI_FRAME, unplaced); }, "",
                 "The file @c.dcm is a cine, not a volume: an ultrasound multi-frame image, whose 3 frames follow one "
                 "another in time and give no place in the patient!"},
        KindCase{"angiographic_cine",
                 [] { return threeFrames("XA", ANGIOGRAPHY, [](SyntheticDicom& f) {
                          // Differs from the angiographic case without a place only by the frame
                          // time and its pointer. That must change the refusal from a projection
                          // image to a cine.
                          unplaced(f);
                          stepsByFrameTime(f); }); }, "",
                 "The file @c.dcm is a cine, not a volume: its Frame Increment Pointer steps its 3 frames by their Frame "
                 "Time, one after another in time, not in space!"},
        // Projections and pictures that give no place.
        KindCase{"digital_radiograph",
                 [] { return threeFrames("DX", "1.2.840.10008.5.1.4.1.1.1.1", oneFrame); }, "",
                 std::string("The file @c.dcm holds a projection image (Digital X-Ray, Modality DX), not a volume: ") +
                     NO_PLACE},
        KindCase{"angiographic_frames_without_a_place",
                 [] { return threeFrames("XA", ANGIOGRAPHY, unplaced); }, "",
                 std::string("The file @c.dcm holds a projection image (X-Ray Angiographic, Modality XA), not a volume: ") +
                     NO_PLACE},
        KindCase{"radiograph_stored_as_a_secondary_capture",
                 [] { return threeFrames("CR", "1.2.840.10008.5.1.4.1.1.7", oneFrame); }, "",
                 std::string("The file @c.dcm holds a projection image (a radiograph of Modality CR), not a volume: ") +
                     NO_PLACE},
        KindCase{"ultrasound_picture",
                 [] { return threeFrames("US", "1.2.840.10008.5.1.4.1.1.6.1", oneFrame); }, "",
                 std::string("The file @c.dcm holds a picture of Modality US, not a slice of a volume: ") + NO_PLACE}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });
// clang-format on

// Slices of every modality that holds volumes, one file each, with their
// geometry: a series, loaded with the modality as the files give it and
// the defaults of the nearest of the viewer's own kinds.
TEST(zorvFrameVolumesTest, SeriesOfEveryModalityThatHoldsVolumesLoad)
{
    // The modality text must arrive as written while the type is one of the viewer's own, so the
    // two are checked separately: XA, DX and MG go to the CT type, the others to the MRI one.
    const struct {
        const char* modality;
        zorvAcquisitionType type;
    } kinds[] = {{"XA", CT_ACQUISITION},          {"DX", CT_ACQUISITION},        {"MG", CT_ACQUISITION},
                 {"US", MRI_T1_T2_ACQUISITION},   {"OT", MRI_T1_T2_ACQUISITION}, {"OPT", MRI_T1_T2_ACQUISITION},
                 {"IVOCT", MRI_T1_T2_ACQUISITION}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.modality);
        // A fresh folder for each modality, or the files IM0 to IM2 of one round would meet those
        // of the next.
        ScratchDirectory dir;
        for (int k = 0; k < 3; ++k)
            SyntheticDicom::image(kind.modality, COLUMNS, ROWS, 2.0 * k)
                .pixels16(std::vector<std::uint16_t>(VOXELS, static_cast<std::uint16_t>(10 * k)))
                .write(dir.file("IM" + std::to_string(k)));
        const auto record = load(dir.path());
        EXPECT_EQ(record->modality, kind.modality);
        EXPECT_EQ(record->type, kind.type);
        EXPECT_EQ(record->getDimensions(2), 3);
        EXPECT_DOUBLE_EQ(record->getPixelSpacing(2), 2);
        // Index 12 is the first voxel of the third slice, filled with 10 times 2 = 20. It shows
        // that the slices follow their heights 0, 2 and 4.
        EXPECT_EQ(voxels16(*record)[2 * VOXELS], 20);
        EXPECT_EQ(record->loadWarningLines(), "");
    }
}

// What is no volume beside a series is passed over as an image of another
// modality was; a folder of nothing else is refused for what its first
// image is.
TEST(zorvFrameVolumesTest, ImagesThatAreNoVolumeArePassedOverInAFolder)
{
    ScratchDirectory dir;
    for (int k = 0; k < 3; ++k)
        SyntheticDicom::image("CT", COLUMNS, ROWS, 2.0 * k).write(dir.file("series/IM" + std::to_string(k)));
    // The radiograph and the cine get series values of their own and lie beside the subfolder with
    // the three CT slices. The three slices must load as if the other two files were not there.
    threeFrames("DX", "1.2.840.10008.5.1.4.1.1.1.1", oneFrame).series("1.2.9").write(dir.file("a-radiograph.dcm"));
    threeFrames("US", ULTRASOUND_MULTI_FRAME, unplaced).series("1.2.8").write(dir.file("a-cine.dcm"));
    EXPECT_EQ(load(dir.path())->getDimensions(2), 3);

    // Two pictures and nothing else: the refusal must name a.dcm and give the same reason as that
    // file would get on its own.
    ScratchDirectory pictures;
    threeFrames("US", "1.2.840.10008.5.1.4.1.1.6.1", oneFrame).write(pictures.file("a.dcm"));
    threeFrames("US", "1.2.840.10008.5.1.4.1.1.6.1", oneFrame).write(pictures.file("b.dcm"));
    EXPECT_EQ(loadError(pictures.path()), "zorvDicomReader::createDicomProcessor -> The file " +
                                              pictures.file("a.dcm") +
                                              " holds a picture of Modality US, not a slice of a volume: " + NO_PLACE);
}

// An ultrasound region's Physical Delta X and Y are in its Physical Units:
// 3 counts them in centimetres.
TEST(zorvFrameVolumesTest, UltrasoundRegionSpacingsAreInTheirUnits)
{
    // Negative units leave both unit elements out, so that one helper writes the region with and
    // without them.
    const auto region = [](int units) {
        SyntheticDicom item = SyntheticDicom::item()
                                  .bytes(0x0018, 0x602C, "FD", doubles({0.02}))
                                  .bytes(0x0018, 0x602E, "FD", doubles({0.03}));
        if (units >= 0)
            item.us(0x0018, 0x6024, static_cast<std::uint16_t>(units))
                .us(0x0018, 0x6026, static_cast<std::uint16_t>(units));
        return item;
    };
    // 0.02 cm is 0.2 mm, so units 3 multiply by ten; without units the numbers are expected as
    // they stand.
    const struct {
        int units;
        double x;
        double y;
    } cases[] = {{3, 0.2, 0.3}, {-1, 0.02, 0.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        ScratchDirectory dir;
        // The Pixel Spacing is removed so that the region has to supply it, while the position and
        // orientation stay, so the file still has a place in the patient.
        SyntheticDicom::image("MR", COLUMNS, ROWS)
            .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.6.1")
            .remove(0x0028, 0x0030)
            .sequence(0x0018, 0x6011, {region(c.units)})
            .write(dir.file("us.dcm"));
        const auto record = load(dir.file("us.dcm"));
        EXPECT_NEAR(record->getPixelSpacing(0), c.x, 1e-6);
        EXPECT_NEAR(record->getPixelSpacing(1), c.y, 1e-6);
    }
}

} // namespace frame_volumes_test
