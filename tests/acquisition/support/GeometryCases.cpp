/*
 * Builds the table of cases that test how a load places slices, each pairing a function that
 * writes DICOM files with the outcome, message, voxel values and slice distance expected. Those
 * functions do not run while the table is built: each is called later with a scratch directory,
 * records slice files in a list and returns the path to load. An image holds one value throughout,
 * so the expected values tell which slices were loaded and in what order. Messages hold @ where
 * the folder belongs, for inFolder to fill in. geometryCases builds the table once, from written
 * cases and three generators.
 */
#include "GeometryCases.h"

#include "SyntheticDicom.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zorvtest {

namespace {

// Every image and every frame written here has 4 x 3 = 12 voxels; the pixel data of slice and
// enhanced, and the float data of one hole, are sized from these two.
constexpr unsigned COLUMNS = 4;
constexpr unsigned ROWS = 3;

// An axial MR slice at height z whose voxels all hold value.
SyntheticDicom slice(double z, int value)
{
    return SyntheticDicom::image("MR", COLUMNS, ROWS, z)
        .pixels16(std::vector<std::uint16_t>(COLUMNS * ROWS, static_cast<std::uint16_t>(value)));
}

// Slice k numbered k + 1.
void numbered(SyntheticDicom& s, int k)
{
    s.text(0x0020, 0x0013, "IS", std::to_string(k + 1));
}

// File names count from 0 while numbered counts from 1, so a message about s1.dcm speaks of
// Instance Number 2.
std::string name(int k)
{
    return "s" + std::to_string(k) + ".dcm";
}

// Slice k of a series at the given heights, changed by `change`.
using Change = std::function<void(SyntheticDicom&, int)>;

// The heights and the change are captured by value, because the returned function runs long after
// this call has ended. Without a change the slices are written just as slice makes them.
std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)> series(
    std::vector<double> heights, Change change = [](SyntheticDicom&, int) {})
{
    return [heights, change](const ScratchDirectory& dir, std::vector<std::string>& slices) {
        for (std::size_t k = 0; k < heights.size(); ++k) {
            // The voxel value is the index k, not the height: heights of 0, 1 and 5 give slices
            // holding 0, 1 and 2. The change comes after the slice is made and before it is
            // written, so it can replace or remove what slice has set.
            SyntheticDicom s = slice(heights[k], int(k));
            change(s, int(k));
            s.write(dir.file(name(int(k))));
            slices.push_back(dir.file(name(int(k))));
        }
        // The folder is returned, not a file, so the load has to find the slices and their order
        // by itself.
        return dir.path();
    };
}

// Heights 0, 1, 2 and so on in mm, so a series made from them has gaps of exactly 1 mm and an
// expected slice distance of 1.
std::vector<double> evenHeights(int count)
{
    std::vector<double> heights;
    for (int k = 0; k < count; ++k)
        heights.push_back(k);
    return heights;
}

void writeGzip(const std::string& fileName, const std::vector<unsigned char>& bytes)
{
    gzFile file = gzopen(fileName.c_str(), "wb");
    // gzwrite has to take all the bytes, and gzclose is checked too, since zlib may write the last
    // of its compressed data only there. A disk that fills up thus ends the test with an error
    // instead of leaving a cut file.
    if (!file || gzwrite(file, bytes.data(), unsigned(bytes.size())) != int(bytes.size()) || gzclose(file) != Z_OK)
        throw std::runtime_error("cannot write " + fileName);
}

// Ten slices 1 mm apart whose fifth, s4.dcm, the load passes over: what
// `replace` writes in its place.
std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)>
hole(std::function<void(const SyntheticDicom&, const std::string&)> replace)
{
    // Slice 4 is missing from the list of slices as well as from the expected values. The nine
    // that remain span 9 mm in 8 gaps, seven of 1 mm and one of 2 mm, which is where the 1.125 mm
    // of the hole cases comes from.
    return [replace](const ScratchDirectory& dir, std::vector<std::string>& slices) {
        for (int k = 0; k < 10; ++k) {
            const SyntheticDicom s = slice(k, k);
            if (k == 4) {
                // The replacement gets the finished slice and the name it would have had, so the
                // folder still holds a file s4.dcm, only not one that the load takes as a slice.
                replace(s, dir.file(name(k)));
                continue;
            }
            s.write(dir.file(name(k)));
            slices.push_back(dir.file(name(k)));
        }
        return dir.path();
    };
}

std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)>
singleFile(const std::string& orientation)
{
    // The file path is returned instead of the folder, so this is a load of one file. Its voxels
    // hold 7, a value that cannot be mistaken for the slice index 0.
    return [orientation](const ScratchDirectory& dir, std::vector<std::string>& slices) {
        slice(0, 7).text(0x0020, 0x0037, "DS", orientation).write(dir.file("single.dcm"));
        slices.push_back(dir.file("single.dcm"));
        return dir.file("single.dcm");
    };
}

// A negative `only`, the default, changes every slice; otherwise just the slice of that index gets
// the value, and the others keep the orientation that slice gave them.
Change orientation(const std::string& value, int only = -1)
{
    return [value, only](SyntheticDicom& s, int k) {
        if (only < 0 || k == only)
            s.text(0x0020, 0x0037, "DS", value);
    };
}

// Every slice numbered; slice `only` with the given Image Position, or
// without one when it is empty.
Change numberedWithPosition(int only, const std::string& position)
{
    return [only, position](SyntheticDicom& s, int k) {
        // All slices are numbered, the changed one too, so their sort keys are complete and the
        // position is the only thing amiss in the case.
        numbered(s, k);
        if (k == only && position.empty())
            s.remove(0x0020, 0x0032);
        else if (k == only)
            s.text(0x0020, 0x0032, "DS", position);
    };
}

// Slice `only` with the given Pixel Spacing.
Change pixelSpacing(int only, const std::string& value)
{
    return [only, value](SyntheticDicom& s, int k) {
        if (k == only)
            s.text(0x0028, 0x0030, "DS", value);
    };
}

// The text expected when a series is refused for one slice without a usable position. A position
// that is absent, holds NaN or has too few numbers is expected to give the same text.
std::string unplaced(const std::string& file)
{
    return "The file @" + file + " gives no usable Image Position: where its slice lies in the series is not known!";
}

// Rows and columns turned by 30 degrees within the axial plane: cos 30 = 0.866025 and sin 30 =
// 0.5. The two directions are exactly perpendicular, as -0.4330125 + 0.4330125 = 0, and short of
// unit length only by the rounding to six decimals.
const std::string ROTATED_30 = "0.866025\\0.5\\0\\-0.5\\0.866025\\0";

// `fault` is the middle of the sentence, such as "is all zero", and `value` has to be the text as
// written in the file, backslashes included, since the message quotes it.
std::string axialAssumed(const std::string& file, const std::string& value, const std::string& fault)
{
    return "The Image Orientation of @" + file + " (" + value + ") " + fault +
           ": the image is taken as axial, its rows running towards the patient's left and its columns towards the "
           "back.";
}

// Slice k of an interleaved acquisition of six slices, its Trigger Time
// when it was taken: the even slices first, then the odd ones.
void triggeredInterleaved(SyntheticDicom& s, int k)
{
    numbered(s, k);
    // The 3 is the number of even slices among six, so this holds for six slices only. Slices 0 to
    // 5 get the times 0, 300, 100, 400, 200 and 500: sorted by time they would stack as 0, 2, 4,
    // 1, 3, 5, while the cases expect 0 to 5.
    s.text(0x0018, 0x1060, "DS", std::to_string(100 * (k % 2 ? 3 + k / 2 : k / 2)));
}

// A series whose every slice gives an Image Orientation that is none.
GeometryCase seriesWithoutOrientation(const char* label, const std::string& value, const std::string& fault)
{
    // All three slices carry the same bad orientation and the message names the first, s0.dcm. A
    // refused case expects no slice values, and its distance is 0.
    return {label,
            GeometryCase::REFUSED,
            "The Image Orientation of @s0.dcm (" + value + ") " + fault +
                ": where the slices of this series lie is not known!",
            {},
            0,
            series(evenHeights(3), orientation(value))};
}

// A single file whose Image Orientation is none: it loads as axial.
GeometryCase singleAssumedAxial(const char* label, const std::string& orientation, const std::string& fault)
{
    // The same faults that refuse a series are only a warning here: one slice has no neighbours to
    // be placed against, so it still loads, with its value 7 and a depth of 1 mm.
    return {label, GeometryCase::WARNS,    axialAssumed("single.dcm", orientation, fault), {7},
            1,     singleFile(orientation)};
}

const char* const UNEVEN = "The slices of this series are not evenly spaced: the gaps between them run from ";

// A frame of an enhanced multi-frame file: the Image Position of its Plane
// Position (none when empty), its Image Orientation and Pixel Spacing.
struct Frame {
    // The position comes first so that framesAt can give it alone and leave the axial orientation
    // and the 1 x 1 mm spacing to their defaults. Numbers are parted by backslashes, as DICOM
    // writes several values in one text.
    std::string position;
    std::string orientation = "1\\0\\0\\0\\1\\0";
    std::string pixelSpacing = "1\\1";
};

// Frames keep the order of the list, and frame k will hold the value k, so the expected values are
// the frame indices sorted by height. Heights 1, 0, 3, 2 are expected as 1, 0, 3, 2, and heights
// 3, 1, 2, 0 as 3, 1, 2, 0.
std::vector<Frame> framesAt(std::initializer_list<double> heights)
{
    std::vector<Frame> frames;
    for (double z : heights)
        frames.push_back(Frame{"0\\0\\" + std::to_string(z)});
    return frames;
}

// One item holding a single decimal text, which is as much as a functional group needs here: its
// sequence holds this one item, and the item the position, orientation or spacing.
SyntheticDicom groupItem(std::uint16_t group, std::uint16_t element, const std::string& value)
{
    return SyntheticDicom::item().text(group, element, "DS", value);
}

// An enhanced MR file of 4 x 3 frames, the frame stored k-th holding the
// value k, each frame placed by functional groups of its own; the
// orientation and spacing go to the shared groups when shared is set
// (taken from the first frame), and declared adds a Spacing Between
// Slices to the data set.
const char* const FRAMES_FILE = "frames.dcm";
const char* const PLACED_BY_FRAMES = "zorvDicomProcessor::placeFrames -> ";

std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)>
enhanced(std::vector<Frame> frames, bool shared = false, const std::string& declared = "")
{
    // The frames are copied into the function, so a case can pass a temporary list. When shared is
    // set the list must not be empty, as the shared groups are taken from its first frame.
    return [frames, shared, declared](const ScratchDirectory& dir, std::vector<std::string>& slices) {
        std::vector<std::uint16_t> voxels;
        std::vector<SyntheticDicom> perFrame;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            // The voxels of the frames follow one another in stored order, 12 to a frame, as
            // multi-frame pixel data is laid out. Three frames make 36 voxels: twelve 0s, twelve
            // 1s and twelve 2s.
            voxels.insert(voxels.end(), COLUMNS * ROWS, static_cast<std::uint16_t>(k));
            SyntheticDicom groups = SyntheticDicom::item();
            // Without a position the whole Plane Position sequence is left out, not written with
            // an empty value. The frame still gets its item, because the per-frame sequence needs
            // one item for each frame, in the order of the frames.
            if (!frames[k].position.empty())
                groups.sequence(0x0020, 0x9113, {groupItem(0x0020, 0x0032, frames[k].position)});
            if (!shared) {
                groups.sequence(0x0020, 0x9116, {groupItem(0x0020, 0x0037, frames[k].orientation)})
                    .sequence(0x0028, 0x9110, {groupItem(0x0028, 0x0030, frames[k].pixelSpacing)});
            }
            perFrame.push_back(groups);
        }
        // Position, orientation and spacing are removed from the top level of the data set, so the
        // functional groups are the only place that gives them; left in, they could hide a loader
        // that does not read the groups. The UID is that of Enhanced MR Image Storage, and Number
        // of Frames has to match the voxels and the per-frame items.
        SyntheticDicom file = SyntheticDicom::image("MR", COLUMNS, ROWS)
                                  .remove(0x0020, 0x0032)
                                  .remove(0x0020, 0x0037)
                                  .remove(0x0028, 0x0030)
                                  .text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.4.1")
                                  .text(0x0028, 0x0008, "IS", std::to_string(frames.size()))
                                  .pixels16(voxels)
                                  .sequence(0x5200, 0x9230, perFrame);
        // With shared groups only the first frame's orientation and spacing are written; what the
        // other frames hold in these two fields has no effect. A case that wants a bad shared
        // value therefore changes frame 0.
        if (shared) {
            file.sequence(0x5200, 0x9229,
                          {SyntheticDicom::item()
                               .sequence(0x0020, 0x9116, {groupItem(0x0020, 0x0037, frames[0].orientation)})
                               .sequence(0x0028, 0x9110, {groupItem(0x0028, 0x0030, frames[0].pixelSpacing)})});
        }
        // Only the case without positions declares a spacing: its frames have no heights to
        // measure, so the declared 2 mm is the distance expected.
        if (!declared.empty())
            file.text(0x0018, 0x0088, "DS", declared);
        file.write(dir.file(FRAMES_FILE));
        slices.push_back(dir.file(FRAMES_FILE));
        return dir.file(FRAMES_FILE);
    };
}

std::vector<Frame> changedFrame(std::vector<Frame> frames, std::size_t k, std::function<void(Frame&)> change)
{
    // The list was passed by value, so the change touches only this copy. k counts from 0 and must
    // lie within the list, while messages count frames from 1: changing k = 2 is reported as frame
    // 3.
    change(frames[k]);
    return frames;
}

GeometryCase refusedFrames(const char* label, const std::string& message, std::vector<Frame> frames)
{
    // The fields of the case are filled in their order of declaration, and refusedBy is set
    // afterwards because the list stops before it. The same holds in unusableSpacing.
    GeometryCase c{label, GeometryCase::REFUSED, message, {}, 0, enhanced(std::move(frames))};
    c.refusedBy = PLACED_BY_FRAMES;
    return c;
}

Change allSpacing(const std::string& value)
{
    return [value](SyntheticDicom& s, int) { s.text(0x0028, 0x0030, "DS", value); };
}

// A case refused for the Pixel Spacing its first file gives (or its first
// frame: of).
GeometryCase unusableSpacing(const char* label, const std::string& file, const std::string& value,
                             std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)> write,
                             const std::string& of = "")
{
    // `file` follows the @ and `of` goes right behind "Pixel Spacing": empty for a series, " of
    // frame 1" with its leading blank for a multi-frame file. The value has to be the same text
    // that `write` puts into the file, as nothing here compares the two.
    GeometryCase c{label,
                   GeometryCase::REFUSED,
                   "The file @" + file + " gives no usable voxel spacing: its Pixel Spacing" + of + " (" + value +
                       ") is not two positive numbers!",
                   {},
                   0,
                   std::move(write)};
    c.refusedBy = "zorvDicomProcessor::getPixelSpacing -> ";
    return c;
}

std::vector<std::uint16_t> values(std::initializer_list<int> list)
{
    // Lets the table list plain numbers where 16-bit voxel values are needed; each must lie
    // between 0 and 65535 to survive the conversion.
    std::vector<std::uint16_t> v;
    for (int x : list)
        v.push_back(static_cast<std::uint16_t>(x));
    return v;
}

// Single slices, as a file and as a folder of one, declaring a Spacing
// Between Slices and a Slice Thickness, each given, absent or negative: the
// slice is as deep as the first of them that is a length (the spacing
// whichever way it runs), else 1 mm with a warning.
void addSingleSliceDepths(std::vector<GeometryCase>& cases)
{
    static const std::vector<std::string> labels = {"absent", "given", "negative"};
    static const std::vector<std::string> betweens = {"", "2.5", "-2.5"};
    static const std::vector<std::string> thicknesses = {"", "3", "-3"};
    static std::vector<std::string> names;
    // Two forms, three spacings and three thicknesses make 18 cases. Four of them warn: in each
    // form those with no spacing and a thickness that is absent or negative.
    for (const bool alone : {true, false}) {
        for (std::size_t b = 0; b < betweens.size(); ++b) {
            for (std::size_t t = 0; t < thicknesses.size(); ++t) {
                const std::string between = betweens[b];
                const std::string thickness = thicknesses[t];
                // A spacing of either sign gives 2.5 and leaves the thickness unread; without a
                // spacing only the positive thickness counts and gives 3. The 0 stands for no
                // usable depth, and below it selects the warning and the 1 mm. So "-2.5" with "3"
                // is 2.5 mm deep, and "" with "-3" is 1 mm deep with a warning.
                const double depth = b != 0 ? 2.5 : t == 1 ? 3 : 0;
                const std::string file = alone ? "single.dcm" : "s0.dcm";
                names.push_back(std::string(alone ? "single_file" : "folder_of_one") + "_spacing_between_" + labels[b] +
                                "_thickness_" + labels[t]);
                GeometryCase c{names.back().c_str(),
                               depth > 0 ? GeometryCase::LOADS : GeometryCase::WARNS,
                               depth > 0 ? ""
                                         : "The file @" + file +
                                               " gives no usable Spacing Between Slices or Slice Thickness: its slice "
                                               "is taken as 1 mm deep, so the volume's depth is not known.",
                               values({7}),
                               depth > 0 ? depth : 1,
                               [=](const ScratchDirectory& dir, std::vector<std::string>& slices) {
                                   // The loop's strings are captured by value, as they are gone
                                   // when the case runs. The slice keeps the value 7 in both
                                   // forms, so the same values are expected of a file and of a
                                   // folder.
                                   SyntheticDicom s = slice(0, 7);
                                   if (!between.empty())
                                       s.text(0x0018, 0x0088, "DS", between);
                                   // An absent thickness is removed rather than just not written,
                                   // so that no thickness set when the slice was made can supply a
                                   // depth. The spacing needs no such step for the cases to hold.
                                   if (thickness.empty())
                                       s.remove(0x0018, 0x0050);
                                   else
                                       s.text(0x0018, 0x0050, "DS", thickness);
                                   s.write(dir.file(file));
                                   slices.push_back(dir.file(file));
                                   return alone ? dir.file(file) : dir.path();
                               }};
                cases.push_back(c);
            }
        }
    }
}

// A series of three slices whose Image Orientation is written to six
// decimals, off orthonormal by each offset: its column tilted towards its
// row, or its row longer than unit length. Cosines off perpendicular by up
// to 0.01 are the axial orientation they were rounded from, told where a
// cosine changes by more than two units of the sixth decimal; beyond, the
// series is refused.
void addNearlyOrthonormalCosines(std::vector<GeometryCase>& cases)
{
    static std::vector<std::string> names;
    for (const bool tilted : {true, false}) {
        // Seven offsets for each kind of fault make 14 cases, which lie on both sides of the two
        // limits tested below: 2e-6, from which a change is told, and 0.01, beyond which a series
        // is refused.
        for (const double offset : {1e-6, 1e-5, 1e-4, 1e-3, 5e-3, 2e-2, 1e-1}) {
            char written[128];
            // The value is made as text with six decimals, since both the file and the expected
            // message use it. An offset of 1e-5 is written as a column of 0.000010, 1, 0 when
            // tilted, and as a row of 1.000010, 0, 0 when long.
            std::snprintf(written, sizeof written,
                          tilted ? "1.000000\\0.000000\\0.000000\\%.6f\\1.000000\\0.000000"
                                 : "%.6f\\0.000000\\0.000000\\0.000000\\1.000000\\0.000000",
                          tilted ? offset : 1 + offset);
            const std::string value = written;
            // The cosine of the angle between row and column.
            const double angle = tilted ? offset / std::sqrt(1 + offset * offset) : 0;
            char label[64];
            // The label shows the offset in its shortest form, and the loop below turns its minus
            // signs and points into underscores: 1e-06 becomes 1e_06, and 0.005 becomes 0_005.
            std::snprintf(label, sizeof label, "%s_off_by_%g", tilted ? "column_tilted" : "row_long", offset);
            names.push_back(label);
            for (char& ch : names.back())
                if (ch == '-' || ch == '.')
                    ch = '_';
            // Each case starts as one that loads without a word, which is what remains for the
            // offset of 1e-6; the two branches below turn the others into refusals or warnings.
            GeometryCase c{names.back().c_str(),
                           GeometryCase::LOADS,
                           "",
                           values({0, 1, 2}),
                           1,
                           series(evenHeights(3), orientation(value))};
            // The refusal is tested first, since an offset that is refused also passes the test
            // for a warning. Tilts of 0.02 and 0.1 are refused and tilts from 1e-5 to 0.005 warn.
            // A long row has an angle of 0 and so is never refused: even a length of 1.1 only
            // warns.
            if (angle > 0.01) {
                c.outcome = GeometryCase::REFUSED;
                c.message = "The Image Orientation of @s0.dcm (" + value +
                            ") is not two perpendicular vectors: where the slices of this series lie is not known!";
                // A refused load has no slices to compare, so the values set above are taken back.
                c.sliceValues.clear();
            } else if (offset > 2e-6) {
                c.outcome = GeometryCase::WARNS;
                c.message = "The Image Orientation of @s0.dcm (" + value + ") " +
                            (tilted ? "is not two perpendicular unit vectors" : "is not of unit length") +
                            ": it is taken as (1, 0, 0), (0, 1, 0).";
            }
            cases.push_back(c);
        }
    }
}

// Image Position, Image Orientation and Pixel Spacing written with one
// number more than they hold, in every slice of a series or in a single
// file: their first numbers are taken, with a warning naming the first file
// and value (and how many more files). One number fewer is no value: a
// series is refused for it (a single file is taken as axial where its
// orientation is none).
void addValuesOffTheirMultiplicity(std::vector<GeometryCase>& cases)
{
    struct Attribute {
        const char* label;
        const char* name;
        std::uint16_t element;
        std::uint16_t group;
        // How many numbers the attribute holds when it is right: 3 for a position, 6 for an
        // orientation and 2 for a spacing. The message sets this against the number written, which
        // is one more.
        std::size_t numbers;
        // Slice k's value, given numbers numbers and a last one of 9.
        std::function<std::string(int, bool)> value;
    };
    // Apart from the extra 9 each value is the one a regular series would give, and only the
    // position depends on k. If the 9 is dropped, slices 0, 1 and 2 lie at 0, 1 and 2 mm, which is
    // why the cases expect a distance of 1.
    static const std::vector<Attribute> attributes = {
        {"image_position", "Image Position", 0x0032, 0x0020, 3,
         [](int k, bool more) { return "0\\0\\" + std::to_string(k) + (more ? "\\9" : ""); }},
        {"image_orientation", "Image Orientation", 0x0037, 0x0020, 6,
         [](int, bool more) { return std::string("1\\0\\0\\0\\1\\0") + (more ? "\\9" : ""); }},
        {"pixel_spacing", "Pixel Spacing", 0x0030, 0x0028, 2,
         [](int, bool more) { return std::string("1\\1") + (more ? "\\9" : ""); }}};
    static std::vector<std::string> names;
    for (const Attribute& a : attributes) {
        for (const bool alone : {true, false}) {
            const int count = alone ? 1 : 3;
            names.push_back(std::string(a.label) + "_one_number_more_in_" + (alone ? "a_single_file" : "a_series"));
            const std::string file = alone ? "single.dcm" : "s0.dcm";
            // The message names the first file and counts the rest, so three files give "2 more";
            // this number has to follow if the count of three above is changed.
            const std::string more = alone ? "" : ", as in 2 more files of this series";
            const std::string held = std::to_string(a.numbers + 1);
            const std::string kept = std::to_string(a.numbers);
            // For the position in a single file the message reads: (0\0\0\9) holds 4 numbers where
            // it is to hold 3: its first 3 are taken. The value quoted is that of slice 0, because
            // the first file is the one named.
            GeometryCase c{names.back().c_str(),
                           GeometryCase::WARNS,
                           "The " + std::string(a.name) + " of @" + file + " (" + a.value(0, true) + ") holds " + held +
                               " numbers where it is to hold " + kept + ": its first " + kept + " are taken" + more +
                               ".",
                           alone ? values({7}) : values({0, 1, 2}),
                           1,
                           [a, alone, count, file](const ScratchDirectory& dir, std::vector<std::string>& slices) {
                               // The attribute is captured by value with its own function, so the
                               // case does not depend on the loop variable. Every file gets the
                               // value with one number too many, not just the first.
                               for (int k = 0; k < count; ++k) {
                                   const std::string name = alone ? file : "s" + std::to_string(k) + ".dcm";
                                   SyntheticDicom s = slice(k, alone ? 7 : k);
                                   s.text(a.group, a.element, "DS", a.value(k, true));
                                   s.write(dir.file(name));
                                   slices.push_back(dir.file(name));
                               }
                               return alone ? dir.file(file) : dir.path();
                           }};
            cases.push_back(c);
        }
    }
    // One fewer: an Image Position of two numbers places no slice.
    cases.push_back({"image_position_one_number_fewer_in_a_series",
                     GeometryCase::REFUSED,
                     unplaced("s1.dcm"),
                     {},
                     0,
                     series(evenHeights(3), numberedWithPosition(1, "0\\1"))});
}

// A direction brought to unit length.
std::vector<double> unit(std::vector<double> direction)
{
    // The direction must hold three numbers that are not all zero, since each is divided by the
    // length. For (0.866025, 0.5, 0) the length is just below 1, so the result differs from the
    // input only around the seventh decimal.
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (double& d : direction)
        d /= length;
    return direction;
}

std::vector<GeometryCase> withGenerated(std::vector<GeometryCase> cases)
{
    // The generated cases are appended after the written ones, in this order.
    addSingleSliceDepths(cases);
    addNearlyOrthonormalCosines(cases);
    addValuesOffTheirMultiplicity(cases);
    return cases;
}

} // namespace

const std::vector<GeometryCase>& geometryCases()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid and every caller sees the same cases. No files are written here.
    static const std::vector<GeometryCase> cases = withGenerated({
        {"regular_series", GeometryCase::LOADS, "", values({0, 1, 2, 3, 4, 5}), 1, series(evenHeights(6))},
        // An image apart from the stack the others make is left out of it;
        // where no orientation holds most images there is no one stack.
        {"slice_rotated_30_degrees", GeometryCase::WARNS,
         "The file @s5.dcm lies in another orientation than the 5 images of this series' stack: it is left out of "
         "the volume.",
         values({0, 1, 2, 3, 4}), 1, series(evenHeights(6), orientation(ROTATED_30, 5))},
        {"half_the_slices_in_another_orientation",
         GeometryCase::REFUSED,
         "The file @s2.dcm lies in another orientation than @s0.dcm: the series is not one volume!",
         {},
         0,
         series(evenHeights(4),
                [](SyntheticDicom& s, int k) {
                    // Slices 0 and 1 stay axial while 2 and 3 become sagittal, with rows along y
                    // and columns along -z. Two against two leaves no orientation with most of the
                    // images, so the series is refused, where five against one in the case above
                    // only drops the odd one.
                    if (k >= 2)
                        s.text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1");
                })},
        {"slices_in_three_orientations",
         GeometryCase::REFUSED,
         "The file @s1.dcm lies in another orientation than @s0.dcm: the series is not one volume!",
         {},
         0,
         series(evenHeights(3),
                [](SyntheticDicom& s, int k) {
                    // Slice 1 becomes sagittal and slice 2 coronal while slice 0 stays axial, so
                    // each orientation holds one image. The message names s1.dcm, the first to
                    // differ from s0.dcm.
                    if (k == 1)
                        s.text(0x0020, 0x0037, "DS", "0\\1\\0\\0\\0\\-1");
                    if (k == 2)
                        s.text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\0\\-1");
                })},
        {"uneven_gaps", GeometryCase::WARNS,
         std::string(UNEVEN) + "1 to 5 mm, the widest between @s5.dcm and @s6.dcm. They are shown 2 mm apart, so "
                               "distances across the slices are not to scale.",
         values({0, 1, 2, 3, 4, 5, 6}), 2, series({0, 1, 2, 5, 6, 7, 12})},
        {"uneven_gaps_against_the_normal", GeometryCase::WARNS,
         std::string(UNEVEN) + "1 to 2 mm, the widest between @s2.dcm and @s1.dcm. They are shown 1.5 mm apart, so "
                               "distances across the slices are not to scale.",
         values({0, 1, 2}), 1.5,
         series({0, 1, 3}, [](SyntheticDicom& s, int k) { s.text(0x0020, 0x1041, "DS", std::to_string(-k)); })},
        {"two_slices_at_one_position",
         GeometryCase::REFUSED,
         "The files @s1.dcm and @s2.dcm lie at one position and differ in their Instance Number (2 and 3), where the "
         "file @s0.dcm lies alone at its position: the series holds several images at some positions (echoes, time "
         "points or the like) and is not one volume!",
         {},
         0,
         series({0, 1, 1, 2}, numbered)},
        {"all_slices_at_one_position", GeometryCase::WARNS,
         "This series holds 4 images at its one position (echoes, time points or the like), told apart by their "
         "Instance Number: loaded is the first at each position in the order of their Instance Number, as @s0.dcm "
         "(Instance Number 1); left out are the others, as @s1.dcm (Instance Number 2; 3 files).",
         values({0}), 1, series({0, 0, 0, 0}, numbered)},
        {"slice_without_position",
         GeometryCase::REFUSED,
         unplaced("s2.dcm"),
         {},
         0,
         series(evenHeights(5), numberedWithPosition(2, ""))},
        {"first_slice_without_position",
         GeometryCase::REFUSED,
         unplaced("s0.dcm"),
         {},
         0,
         series(evenHeights(5), numberedWithPosition(0, ""))},
        {"position_not_a_number",
         GeometryCase::REFUSED,
         unplaced("s1.dcm"),
         {},
         0,
         series(evenHeights(5), numberedWithPosition(1, "0\\0\\NaN"))},
        // Positions that make one regular grid stack in their order, whatever
        // the keys say; keys that disagree with other positions are refused.
        {"slice_without_sort_key", GeometryCase::LOADS, "", values({0, 1, 2, 3, 4}), 1,
         series(evenHeights(5),
                [](SyntheticDicom& s, int k) {
                    // Slice 2 alone is not numbered here. The heights 0 to 4 are evenly spaced, so
                    // the positions are expected to settle the order, without a warning.
                    if (k != 2)
                        numbered(s, k);
                })},
        {"keys_against_unevenly_spaced_positions",
         GeometryCase::REFUSED,
         "The files @s4.dcm and @s2.dcm stack against the order of their positions (5 and 2 mm from the first "
         "slice along the normal): their sort keys and positions disagree!",
         {},
         0,
         series({0, 1, 2, 4, 5},
                [](SyntheticDicom& s, int k) {
                    // The same missing number as above, but the heights 0, 1, 2, 4, 5 have one gap
                    // of 2 mm and make no regular grid. The refusal names s4.dcm at 5 mm and
                    // s2.dcm at 2 mm, the pair whose stacking runs back against the positions.
                    if (k != 2)
                        numbered(s, k);
                })},
        // Trigger Times that record when each slice of an interleaved
        // acquisition was taken sort before the positions.
        {"trigger_times_of_interleaved_slices", GeometryCase::LOADS, "", values({0, 1, 2, 3, 4, 5}), 1,
         series(evenHeights(6), triggeredInterleaved)},
        {"trigger_times_of_interleaved_slices_numbered_downwards", GeometryCase::LOADS, "", values({0, 1, 2, 3, 4, 5}),
         1,
         series(evenHeights(6),
                [](SyntheticDicom& s, int k) {
                    triggeredInterleaved(s, k);
                    // Has to follow triggeredInterleaved, which numbers the slices upwards itself.
                    // The numbers now run 6, 5, 4, 3, 2, 1 against the heights, and the slices are
                    // still expected as 0 to 5.
                    s.text(0x0020, 0x0013, "IS", std::to_string(6 - k));
                })},
        {"hole_left_by_a_gzip_file", GeometryCase::WARNS,
         std::string(UNEVEN) + "1 to 2 mm, the widest between @s3.dcm and @s5.dcm. They are shown 1.125 mm apart, "
                               "so distances across the slices are not to scale.",
         values({0, 1, 2, 3, 5, 6, 7, 8, 9}), 1.125,
         hole([](const SyntheticDicom& s, const std::string& file) { writeGzip(file, s.encode()); })},
        {"hole_left_by_float_pixel_data", GeometryCase::WARNS,
         std::string(UNEVEN) + "1 to 2 mm, the widest between @s3.dcm and @s5.dcm. They are shown 1.125 mm apart, "
                               "so distances across the slices are not to scale. The file @s4.dcm of this series, "
                               "which lies between @s3.dcm and @s5.dcm, was passed over.",
         values({0, 1, 2, 3, 5, 6, 7, 8, 9}), 1.125, hole([](const SyntheticDicom& s, const std::string& file) {
             // Works on a copy, as the slice is handed over const. The integer Pixel Data gives
             // way to Float Pixel Data of 4 x 12 = 48 bytes, with the bit depth set to match. The
             // file stays readable DICOM, so its message also tells that s4.dcm was passed over,
             // which the gzip case does not expect.
             SyntheticDicom(s)
                 .remove(0x7FE0, 0x0010)
                 .bits(32, 32, false)
                 .bytes(0x7FE0, 0x0008, "OF", std::vector<unsigned char>(4 * COLUMNS * ROWS, 0))
                 .write(file);
         })},
        {"no_slice_gives_a_position", GeometryCase::WARNS,
         "No file of this series gives its Image Position: the slices are stacked in the order of their sort keys, "
         "2.5 mm apart, and where they lie is not known.",
         values({3, 2, 1, 0}), 2.5,
         series(evenHeights(4),
                [](SyntheticDicom& s, int k) {
                    // With the positions gone the order rests on the Instance Numbers. They run 4,
                    // 3, 2, 1 for s0.dcm to s3.dcm, so the stack is expected as 3, 2, 1, 0. The
                    // Slice Thickness of 2.5 supplies the distance that can no longer be measured.
                    s.remove(0x0020, 0x0032)
                        .text(0x0020, 0x0013, "IS", std::to_string(4 - k))
                        .text(0x0018, 0x0050, "DS", "2.5");
                })},
        // A series needs its orientation to place its slices: one that is
        // none refuses it. A single image is taken as axial.
        seriesWithoutOrientation("series_orientation_all_zero", "0\\0\\0\\0\\0\\0", "is all zero"),
        seriesWithoutOrientation("series_orientation_skewed", "1\\0\\0\\1\\1\\0", "is not two perpendicular vectors"),
        seriesWithoutOrientation("series_orientation_of_five_values", "1\\0\\0\\0\\1", "does not hold six numbers"),
        {"series_orientation_twice_unit_length", GeometryCase::WARNS,
         "The Image Orientation of @s0.dcm (2\\0\\0\\0\\2\\0) is not of unit length: it is taken as (1, 0, 0), (0, "
         "1, 0).",
         values({0, 1, 2}), 1, series(evenHeights(3), orientation("2\\0\\0\\0\\2\\0"))},
        singleAssumedAxial("orientation_all_zero", "0\\0\\0\\0\\0\\0", "is all zero"),
        singleAssumedAxial("orientation_skewed", "1\\0\\0\\1\\1\\0", "is not two perpendicular vectors"),
        singleAssumedAxial("orientation_with_a_zero_direction", "0\\0\\0\\0\\1\\0", "has a direction of length zero"),
        {"orientation_not_of_unit_length", GeometryCase::WARNS,
         "The Image Orientation of @single.dcm (2\\0\\0\\0\\2\\0) is not of unit length: it is taken as (1, 0, 0), "
         "(0, 1, 0).",
         values({7}), 1, singleFile("2\\0\\0\\0\\2\\0")},
        singleAssumedAxial("orientation_not_a_number", "NaN\\0\\0\\0\\1\\0", "does not hold six numbers"),
        singleAssumedAxial("orientation_of_five_values", "1\\0\\0\\0\\1", "does not hold six numbers"),
        // Slices whose positions move along the columns, as with a tilted
        // gantry, load straight, with a warning of the shear.
        {"gantry_tilt", GeometryCase::WARNS,
         "The slices of this series are sheared, as by a tilted gantry: each lies 0.5 mm further along the image "
         "than the one before (2.5 mm from the first to the last), a tilt of 26.57 degrees. They are shown stacked "
         "straight along the normal, so the volume is sheared by that angle and distances across the slices are "
         "not to scale.",
         values({0, 1, 2, 3, 4, 5}), 1,
         series(evenHeights(6),
                [](SyntheticDicom& s, int k) {
                    numbered(s, k);
                    // Each slice moves 0.5 mm along the columns for 1 mm of height: the tilt is
                    // atan(0.5 / 1) = 26.57 degrees, and five steps add up to the 2.5 mm in the
                    // message. The distance expected is 1, measured along the normal and not along
                    // the slanted line.
                    s.position(0, 0.5 * k, k);
                })},
        {"gantry_tilt_within_rounding", GeometryCase::LOADS, "", values({0, 1, 2, 3, 4, 5}), 1,
         series(evenHeights(6),
                [](SyntheticDicom& s, int k) {
                    numbered(s, k);
                    // Only the last slice is shifted, by 0.09 mm against a slice distance of 1 mm,
                    // and the series is expected to load without a warning of shear.
                    s.position(0, k == 5 ? 0.09 : 0, k);
                })},
        // Positions are coordinates in a Frame of Reference: slices of
        // several may not lie where their positions say.
        {"frame_of_reference_changes", GeometryCase::WARNS,
         "The files @s0.dcm and @s3.dcm of this series give different Frame of Reference UIDs (1.2.3.40 and "
         "1.2.3.41): their positions belong to different frames of reference, so where the slices lie relative to "
         "each other is not known for certain.",
         values({0, 1, 2, 3, 4}), 1,
         series(evenHeights(5),
                [](SyntheticDicom& s, int k) { s.text(0x0020, 0x0052, "UI", k < 3 ? "1.2.3.40" : "1.2.3.41"); })},
        {"frame_of_reference_given_by_some_slices", GeometryCase::LOADS, "", values({0, 1, 2, 3}), 1,
         series(evenHeights(4),
                [](SyntheticDicom& s, int k) {
                    // Slices 1 and 3 give the same UID and the other two are given none here. A
                    // UID that is missing is not one that differs, so no warning is expected.
                    if (k % 2)
                        s.text(0x0020, 0x0052, "UI", "1.2.3.40");
                })},
        {"slice_with_another_pixel_spacing",
         GeometryCase::REFUSED,
         "The file @s2.dcm has a Pixel Spacing of 2 x 2 mm where @s0.dcm has 1 x 1 mm: the series is not one "
         "volume!",
         {},
         0,
         series(evenHeights(5), pixelSpacing(2, "2\\2"))},
        {"pixel_spacing_within_its_tolerance", GeometryCase::LOADS, "", values({0, 1, 2}), 1,
         series(evenHeights(3), pixelSpacing(1, "1.00009\\0.99991"))},
        // A Pixel Spacing that is no two positive numbers gives no spacing,
        // in a series as in a multi-frame file.
        unusableSpacing("series_pixel_spacing_zero", "s0.dcm", "0\\0", series(evenHeights(3), allSpacing("0\\0"))),
        unusableSpacing("series_pixel_spacing_one_zero", "s0.dcm", "0\\0.8",
                        series(evenHeights(3), allSpacing("0\\0.8"))),
        unusableSpacing("series_pixel_spacing_one_value", "s0.dcm", "0.8", series(evenHeights(3), allSpacing("0.8"))),
        unusableSpacing("frames_pixel_spacing_zero", "frames.dcm", "0\\0",
                        enhanced(changedFrame(framesAt({0, 1, 2}), 0, [](Frame& f) { f.pixelSpacing = "0\\0"; })),
                        " of frame 1"),
        unusableSpacing("frames_sharing_a_pixel_spacing_of_one_value", "frames.dcm", "0.8",
                        enhanced(changedFrame(framesAt({0, 1, 2}), 0, [](Frame& f) { f.pixelSpacing = "0.8"; }), true),
                        " of frame 1"),
        // The frames of an enhanced multi-frame file, placed by their own
        // functional groups, are held to the same rules.
        {"frames_in_position_order", GeometryCase::LOADS, "", values({0, 1, 2, 3}), 1,
         enhanced(framesAt({0, 1, 2, 3}))},
        {"frames_sharing_orientation_and_spacing", GeometryCase::LOADS, "", values({0, 1, 2}), 2.5,
         enhanced(framesAt({0, 2.5, 5}), true)},
        {"frames_out_of_position_order", GeometryCase::LOADS, "", values({1, 0, 3, 2}), 1,
         enhanced(framesAt({1, 0, 3, 2}))},
        {"frames_against_the_normal_out_of_order", GeometryCase::LOADS, "", values({3, 1, 2, 0}), 1,
         enhanced(framesAt({3, 1, 2, 0}))},
        {"frames_unevenly_spaced", GeometryCase::WARNS,
         "The frames of this file are not evenly spaced: the gaps between them run from 1 to 3 mm, the widest "
         "between frame 3 of @frames.dcm and frame 4 of @frames.dcm. They are shown 1.667 mm apart, so distances "
         "across the slices are not to scale.",
         values({0, 1, 2, 3}), 5.0 / 3, enhanced(framesAt({0, 1, 2, 5}))},
        refusedFrames("two_frames_at_one_position",
                      "The frame 2 of @frames.dcm and frame 3 of @frames.dcm lie at one position: the file holds "
                      "several images at a position (echoes, time points or the like) and is not one volume!",
                      framesAt({0, 1, 1, 2})),
        refusedFrames("frame_in_another_orientation",
                      "The frame 3 of @frames.dcm lies in another orientation than frame 1 of @frames.dcm: the file "
                      "is not one volume!",
                      changedFrame(framesAt({0, 1, 2, 3}), 2, [](Frame& f) { f.orientation = "1\\0\\0\\0\\0\\-1"; })),
        refusedFrames("frame_position_not_a_number",
                      "The frame 2 of @frames.dcm gives no usable Image Position: where its slice lies in the file "
                      "is not known!",
                      changedFrame(framesAt({0, 1, 2, 3}), 1, [](Frame& f) { f.position = "0\\0\\NaN"; })),
        refusedFrames("frame_with_another_pixel_spacing",
                      "The frame 3 of @frames.dcm has a Pixel Spacing of 2 x 2 mm where frame 1 of @frames.dcm has 1 "
                      "x 1 mm: the file is not one volume!",
                      changedFrame(framesAt({0, 1, 2, 3}), 2, [](Frame& f) { f.pixelSpacing = "2\\2"; })),
        {"frames_without_plane_position", GeometryCase::WARNS,
         "No frame of this file gives its Image Position: the frames are stacked in the order they are stored, 2 mm "
         "apart, and where they lie is not known.",
         values({0, 1, 2, 3}), 2, enhanced(std::vector<Frame>(4), false, "2")},
        // Six digits leave the cosines 1e-7 off unit length: an orientation.
        {"orientation_rotated_30_degrees", GeometryCase::LOADS, "", values({7}), 1, singleFile(ROTATED_30),
         unit({0.866025, 0.5, 0}), unit({-0.5, 0.866025, 0})},
    });
    return cases;
}

std::string inFolder(const std::string& message, const ScratchDirectory& dir)
{
    std::string text;
    // Each @ becomes the directory and a slash, so "@s0.dcm" turns into the full path of that
    // file. Only the message is scanned, so an @ in the directory's own path stays as it is, but a
    // message cannot hold an @ of its own.
    for (char c : message)
        text += c == '@' ? dir.path() + "/" : std::string(1, c);
    return text;
}

} // namespace zorvtest
