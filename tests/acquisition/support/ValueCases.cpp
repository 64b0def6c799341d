/*
 * Supplies a table of loading cases about voxel values, each with files to write, the expected
 * outcome and message, and the true values the slices should have. A case is described by
 * SliceSpecs, whose change functions come from small composable helpers for rescale, lookup
 * tables, series and numbering. series() and single() turn the specs into a function that, once
 * called with a scratch directory, writes the files, appends their names to a list and returns the
 * path to load. After a load, trueValueOf() converts a stored voxel to its true value and
 * sameValue() compares that with the expected one.
 */
#include "ValueCases.h"

#include "SyntheticDicom.h"
#include "zorvAcquisition.h"

#include <algorithm>
#include <cmath>

namespace zorvtest {

namespace {

// Twelve voxels a slice are enough, since each slice holds one value throughout. The pixel vectors
// below must have exactly columns times rows entries.
constexpr unsigned VALUE_COLUMNS = 4;
constexpr unsigned VALUE_ROWS = 3;

// Slice k of a case: its height, the value every voxel stores, and what
// else it gives.
struct SliceSpec {
    double z;
    // Cut to 16 or 8 bits when written, so a negative sample is given by its two's complement
    // pattern: 0xFF06 stands for -250 once the slice is declared signed.
    int stored;
    // Does nothing by default, so that a spec such as {0, 2351} can leave it out and sliceOf() can
    // call it without testing for an empty function.
    std::function<void(SyntheticDicom&)> change = [](SyntheticDicom&) {};
};

// Starts from a plain image of the modality and fills every voxel with the spec's value. With
// eightBit the format is declared as 8 bits and the value is cut to one byte; without it the
// 16-bit format of image() stays.
SyntheticDicom sliceOf(const char* modality, const SliceSpec& spec, bool eightBit)
{
    SyntheticDicom s = SyntheticDicom::image(modality, VALUE_COLUMNS, VALUE_ROWS, spec.z);
    if (eightBit)
        s.bits(8, 8, false)
            .pixels8(std::vector<std::uint8_t>(VALUE_COLUMNS * VALUE_ROWS, static_cast<std::uint8_t>(spec.stored)));
    else
        s.pixels16(std::vector<std::uint16_t>(VALUE_COLUMNS * VALUE_ROWS, static_cast<std::uint16_t>(spec.stored)));
    // Runs last, so that a spec can override what was set above: signedRescale() declares the
    // samples signed after the pixels are in place, and withoutRescale() takes out elements that
    // image() put in.
    spec.change(s);
    return s;
}

// The returned function holds its own copies of the arguments, as it runs long after the case was
// built. Slice k goes to s<k>.dcm in the order of the specs, not of their heights, and these are
// the names the expected messages quote. It returns the directory, so the load covers the whole
// folder and every series in it.
std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)>
series(const char* modality, std::vector<SliceSpec> specs, bool eightBit = false)
{
    return [modality, specs, eightBit](const ScratchDirectory& dir, std::vector<std::string>& files) {
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const std::string name = dir.file("s" + std::to_string(k) + ".dcm");
            sliceOf(modality, specs[k], eightBit).write(name);
            files.push_back(name);
        }
        return dir.path();
    };
}

// Returns the file's own path where series() returns the directory, so the load starts from one
// file. The slice has 16-bit samples; an 8-bit one needs a function of its own, as the palette
// case has.
std::function<std::string(const ScratchDirectory&, std::vector<std::string>&)> single(const char* modality,
                                                                                      SliceSpec spec)
{
    return [modality, spec](const ScratchDirectory& dir, std::vector<std::string>& files) {
        const std::string name = dir.file("single.dcm");
        sliceOf(modality, spec, false).write(name);
        files.push_back(name);
        return name;
    };
}

// Slope and intercept are texts because the file stores them as decimal strings. A case can thus
// give exactly the characters it wants read, such as "-1e30" or "NaN", with no number formatting
// in between.
std::function<void(SyntheticDicom&)> rescale(const std::string& slope, const std::string& intercept)
{
    return [slope, intercept](SyntheticDicom& s) {
        s.text(0x0028, 0x1053, "DS", slope).text(0x0028, 0x1052, "DS", intercept);
    };
}

// The stored pattern is then read as two's complement before the rescale applies: 0xFF06 is -250,
// which a slope of 2 and an intercept of 0 turn into the expected -500.
std::function<void(SyntheticDicom&)> signedRescale(const std::string& slope, const std::string& intercept)
{
    return [slope, intercept](SyntheticDicom& s) {
        rescale(slope, intercept)(s);
        s.bits(16, 16, true);
    };
}

// 8-bit signed samples.
std::function<void(SyntheticDicom&)> signed8(const std::string& slope, const std::string& intercept)
{
    // Meant for slices written with eightBit, since it declares the format but leaves the pixel
    // data as they are. The stored byte 0x9C then reads as 156 - 256 = -100.
    return [slope, intercept](SyntheticDicom& s) {
        rescale(slope, intercept)(s);
        s.bits(8, 8, true);
    };
}

// A file without Rescale Slope and Intercept (a CT one included).
void withoutRescale(SyntheticDicom& s)
{
    // The CT case needs the removal because image() gives every CT slice a slope and an intercept;
    // leaving them out of the spec would not make them absent.
    s.remove(0x0028, 0x1053).remove(0x0028, 0x1052);
}

// Gives the values low byte first, the order of the little endian data set, so that descriptors
// and tables can be handed to bytes() as raw data.
std::vector<unsigned char> words(const std::vector<std::uint16_t>& values)
{
    std::vector<unsigned char> bytes;
    for (std::uint16_t v : values) {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    return bytes;
}

// A Modality LUT of 4096 entries from stored value 0 on, of 16 bits:
// entry x holds 4095 - x.
void invertingModalityLut(SyntheticDicom& s)
{
    // The table is far from the identity for the value the case stores: 3000 would become 4095 -
    // 3000 = 1095. The expected 3000 therefore shows that the table was not applied.
    std::vector<std::uint16_t> table(4096);
    for (std::size_t x = 0; x < table.size(); ++x)
        table[x] = static_cast<std::uint16_t>(4095 - x);
    // Starts empty, not from image(), so the item holds nothing but the elements of the table.
    SyntheticDicom item;
    item.bytes(0x0028, 0x3002, "US", words({4096, 0, 16})).bytes(0x0028, 0x3006, "OW", words(table));
    item.text(0x0028, 0x3004, "LO", "INVERSION");
    s.sequence(0x0028, 0x3000, {item});
}

// An 8-bit PALETTE COLOR slice, with the colour tables whose descriptor
// and data are given (bit 0 red, 1 green, 2 blue).
std::function<void(SyntheticDicom&)> palette(unsigned tables)
{
    // The argument is a set of bits: 7 gives all three tables and 0 gives none, while the image
    // calls itself PALETTE COLOR either way. Slices using it are written with eightBit, whose 256
    // possible values match the 256 entries of each table.
    return [tables](SyntheticDicom& s) {
        s.text(0x0028, 0x0004, "CS", "PALETTE COLOR");
        for (std::uint16_t c = 0; c < 3; ++c) {
            // The shift binds tighter than the &, so this tests bit c of tables.
            if (!(tables & 1u << c))
                continue;
            // The colour index is added to the element number: descriptors lie at 1101 to 1103 and
            // their data at 1201 to 1203, in the order red, green, blue.
            s.bytes(0x0028, std::uint16_t(0x1101 + c), "US", words({256, 0, 16}));
            s.bytes(0x0028, std::uint16_t(0x1201 + c), "OW", words(std::vector<std::uint16_t>(256, 0x1234)));
        }
    };
}

// Slices given the same uid belong to one series. The folder cases tell their series apart by this
// and not by file name or height.
std::function<void(SyntheticDicom&)> inSeries(const std::string& uid, const std::string& description)
{
    return [uid, description](SyntheticDicom& s) {
        s.series(uid);
        // An empty description leaves the element out altogether. The expected message then names
        // the series by its UID, as with 1.2.3.4.5.2, instead of by a quoted description.
        if (!description.empty())
            s.text(0x0008, 0x103E, "LO", description);
    };
}

// Applies a first and b second, so b has the last word where both set the same element. Both
// functions are held by copy, which lets calls be nested, as in numbered(1, both(...)).
std::function<void(SyntheticDicom&)> both(std::function<void(SyntheticDicom&)> a,
                                          std::function<void(SyntheticDicom&)> b)
{
    return [a, b](SyntheticDicom& s) {
        a(s);
        b(s);
    };
}

// Sets the Instance Number after the given change, so the change cannot replace it. The number is
// free of both file name and height: the "T2" series is numbered 1, 2, 3 while its heights run 2,
// 1, 0.
std::function<void(SyntheticDicom&)> numbered(int number, std::function<void(SyntheticDicom&)> change)
{
    return both(change, [number](SyntheticDicom& s) { s.text(0x0020, 0x0013, "IS", std::to_string(number)); });
}

// Parts of expected messages that several cases share. They are plain character pointers, so a
// case wraps one operand in std::string before joining them with +.
const char* const OPEN = "zorvDicomProcessor::createGDCMDicomReader -> Failed to read: ";
const char* const RESCALE = "zorvDicomProcessor::getRescaleSlopeIntercept -> ";
// Ends in the middle of a sentence: a case adds "mean it!" for a slope or intercept out of range,
// or "be it!" for a true value out of range.
const char* const BEYOND = ", beyond what any modality measures (1e+12 at most): no image's values could ";
const char* const DIRECTORY = "zorvDicomProcessor::processDirectory -> ";
const char* const PALETTE_WITH_TABLES =
    ": it is a PALETTE COLOR image, whose colour lookup tables the viewer does not apply";
// Begins with a space because it follows "its" for a single file or "their" for several, and ends
// where the case adds what the voxels hold.
const char* const LUT_NOT_APPLIED = " stored values through a Modality LUT Sequence, which the viewer does not apply: ";

// Two series of three slices, the first "1.2.3.4.5.1" ("axial"), the
// second "1.2.3.4.5.2" without a description, at the heights given.
std::vector<SliceSpec> twoSeries(std::vector<double> first, std::vector<double> second)
{
    // Stored values start at 10 in the first series and at 20 in the second, so the loaded values
    // tell which series a slice came from. With heights {0, 2, 4} and {1, 3, 5}, a mixed stack
    // would read 10, 20, 11, 21, 12, 22 instead of 10, 11, 12.
    std::vector<SliceSpec> specs;
    for (std::size_t k = 0; k < first.size(); ++k)
        specs.push_back({first[k], int(10 + k), inSeries("1.2.3.4.5.1", "axial")});
    for (std::size_t k = 0; k < second.size(); ++k)
        specs.push_back({second[k], int(20 + k), inSeries("1.2.3.4.5.2", "")});
    return specs;
}

} // namespace

// The table is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. Building it writes no files; that happens when a case's function is
// called.
const std::vector<ValueCase>& valueCases()
{
    // Each entry gives a name, the outcome, the expected message, the true value of each loaded
    // slice, a number and the writing function. The number follows the distance between the
    // slices: 2 for heights 0, 2 and 4, and 1 for a single file. Refused cases have no values and
    // 0 there, and cases that simply load have an empty message. The signed CT case shows the
    // arithmetic: 24 - 1024 = -1000, -250 * 2 = -500 and 4048 * 0.5 - 1024 = 1000.
    static const std::vector<ValueCase> cases = {
        // The real value 1000 in every slice, stored at another scale in each.
        {"ct_intercept_per_slice",
         GeometryCase::LOADS,
         "",
         {1000, 1000, 1000, 1000},
         1,
         series("CT", {{0, 2000, rescale("1", "-1000")},
                       {1, 2100, rescale("1", "-1100")},
                       {2, 2200, rescale("1", "-1200")},
                       {3, 2300, rescale("1", "-1300")}})},
        {"mr_slope_per_slice",
         GeometryCase::LOADS,
         "",
         {1000, 1000, 1000, 1000},
         1,
         series("MR", {{0, 1000, rescale("1", "0")},
                       {1, 500, rescale("2", "0")},
                       {2, 250, rescale("4", "0")},
                       {3, 125, rescale("8", "0")}})},
        {"pet_slope_per_slice",
         GeometryCase::LOADS,
         "",
         {1000, 1000, 1000},
         1,
         series("PT", {{0, 1000, rescale("1", "0")}, {1, 500, rescale("2", "0")}, {2, 250, rescale("4", "0")}})},
        // Signed CT whose slopes and intercepts both change: the volume's
        // values run from -1000, where the record's intercept puts them.
        {"signed_ct_slope_and_intercept_per_slice",
         GeometryCase::LOADS,
         "",
         {-1000, -500, 1000},
         1,
         series("CT", {{0, 24, signedRescale("1", "-1024")},
                       {1, 0xFF06, signedRescale("2", "0")},
                       {2, 4048, signedRescale("0.5", "-1024")}})},
        {"mr_fractional_slope",
         GeometryCase::LOADS,
         "",
         {1000, 1001, 1002},
         1,
         series("MR",
                {{0, 2000, rescale("0.5", "0")}, {1, 2002, rescale("0.5", "0")}, {2, 2004, rescale("0.5", "0")}})},
        {"ct_fractional_slope",
         GeometryCase::LOADS,
         "",
         {0, 1, 2},
         1,
         series("CT", {{0, 2048, rescale("0.5", "-1024")},
                       {1, 2050, rescale("0.5", "-1024")},
                       {2, 2052, rescale("0.5", "-1024")}})},
        {"mr_single_file_fractional_slope",
         GeometryCase::LOADS,
         "",
         {1000},
         1,
         single("MR", {0, 4000, rescale("0.25", "0")})},
        // Fractions of the true values are kept, in every modality.
        {"pet_series_of_a_fractional_slope",
         GeometryCase::LOADS,
         "",
         {1.0, 1.1, 1.2},
         1,
         series(
             "PT",
             {{0, 1000, rescale("0.001", "0")}, {1, 1100, rescale("0.001", "0")}, {2, 1200, rescale("0.001", "0")}})},
        {"mr_series_of_fractional_slopes_per_slice",
         GeometryCase::LOADS,
         "",
         {1000.5, 1000.75, 1001.25},
         1,
         series("MR",
                {{0, 2001, rescale("0.5", "0")}, {1, 4003, rescale("0.25", "0")}, {2, 4005, rescale("0.25", "0")}})},
        {"nm_series_of_a_fractional_intercept",
         GeometryCase::LOADS,
         "",
         {10.5, 11.5},
         1,
         series("NM", {{0, 10, rescale("1", "0.5")}, {1, 11, rescale("1", "0.5")}})},
        // A slope of 0 leaves every voxel its intercept.
        {"mr_slope_zero_in_one_slice",
         GeometryCase::REFUSED,
         "zorvDicomProcessor::getRescaleSlopeIntercept -> The file @s1.dcm gives a Rescale Slope of 0, which makes "
         "every voxel's value its intercept!",
         {},
         0,
         series("MR", {{0, 10, rescale("1", "0")}, {1, 10, rescale("0", "5")}, {2, 10, rescale("1", "0")}})},
        // A rescale no image could mean refuses the series wherever its file
        // sorts, naming the file and the value.
        {"mr_intercept_of_minus_1e30_in_the_first_slice",
         GeometryCase::REFUSED,
         std::string(RESCALE) + "The file @s0.dcm gives a Rescale Intercept of -1e+30" + BEYOND + "mean it!",
         {},
         0,
         series("MR", {{0, 10, rescale("1", "-1e30")}, {1, 10, rescale("1", "0")}, {2, 10, rescale("1", "0")}})},
        {"mr_intercept_of_minus_1e30_in_a_middle_slice",
         GeometryCase::REFUSED,
         std::string(RESCALE) + "The file @s1.dcm gives a Rescale Intercept of -1e+30" + BEYOND + "mean it!",
         {},
         0,
         series("MR", {{0, 10, rescale("1", "0")}, {1, 10, rescale("1", "-1e30")}, {2, 10, rescale("1", "0")}})},
        {"pet_slope_of_1e20_in_the_last_slice",
         GeometryCase::REFUSED,
         std::string(RESCALE) + "The file @s2.dcm gives a Rescale Slope of 1e+20" + BEYOND + "mean it!",
         {},
         0,
         series("PT", {{0, 10, rescale("1", "0")}, {1, 10, rescale("1", "0")}, {2, 10, rescale("1e20", "0")}})},
        {"ct_intercept_not_a_number_in_the_last_slice",
         GeometryCase::REFUSED,
         std::string(RESCALE) + "The Rescale Slope or Intercept of @s2.dcm is not a finite number!",
         {},
         0,
         series("CT", {{0, 10, rescale("1", "0")}, {1, 10, rescale("1", "0")}, {2, 10, rescale("1", "NaN")}})},
        {"pet_true_values_beyond_measure_in_a_middle_slice",
         GeometryCase::REFUSED,
         std::string(RESCALE) +
             "The file @s1.dcm holds the true value 4e+12 (its value 4000 times its slope 1e+09, "
             "plus 0)" +
             BEYOND + "be it!",
         {},
         0,
         series("PT", {{0, 10, rescale("1", "0")}, {1, 4000, rescale("1e9", "0")}, {2, 10, rescale("1", "0")}})},
        // A file without a rescale has its stored values for its true ones,
        // wherever it sorts (2351 stays 2351 beside files of slope 2), and
        // the load says so.
        {"mr_rescale_absent_in_the_last_slice",
         GeometryCase::WARNS,
         "The file @s2.dcm gives no Rescale Slope and Intercept, where the other files of this series give them: its "
         "stored values are taken as its true ones (slope 1, intercept 0).",
         {4702, 4702, 2351},
         1,
         series("MR", {{0, 2351, rescale("2", "0")}, {1, 2351, rescale("2", "0")}, {2, 2351}})},
        {"pet_rescale_absent_in_two_slices",
         GeometryCase::WARNS,
         "The files @s0.dcm and 1 more give no Rescale Slope and Intercept, where the other files of this series "
         "give them: their stored values are taken as their true ones (slope 1, intercept 0).",
         {2351, 4702, 2351},
         1,
         series("PT", {{0, 2351}, {1, 2351, rescale("2", "0")}, {2, 2351}})},
        {"ct_without_rescale",
         GeometryCase::WARNS,
         "The files @s0.dcm and 1 more of this series are CT images that give no Rescale Slope and Intercept, which "
         "a CT image must give: their stored values are taken as their true ones (slope 1, intercept 0), which may "
         "not be Hounsfield units.",
         {1000, 1001},
         1,
         series("CT", {{0, 1000, withoutRescale}, {1, 1001, withoutRescale}})},
        // Files of the same true values, some of unsigned samples, some of
        // signed ones: each file's samples through its own rescale.
        {"ct_unsigned_then_signed_slices",
         GeometryCase::LOADS,
         "",
         {-1000, 0, -200, 1200},
         1,
         series("CT", {{0, 500, rescale("1", "-1500")},
                       {1, 1500, rescale("1", "-1500")},
                       {2, 0xFF38, signedRescale("1", "0")},
                       {3, 1200, signedRescale("1", "0")}})},
        {"mr_signed_then_unsigned_8_bit_slices",
         GeometryCase::LOADS,
         "",
         {-100, 100},
         1,
         series("MR", {{0, 0x9C, signed8("1", "0")}, {1, 100, rescale("1", "0")}}, true)},
        // 8-bit slices at scales of one step: their voxels count it.
        {"ct_8_bit_intercept_per_slice",
         GeometryCase::LOADS,
         "",
         {100, 100},
         1,
         series("CT", {{0, 100, rescale("1", "0")}, {1, 90, rescale("1", "10")}}, true)},
        {"ct_8_bit_slope_per_slice",
         GeometryCase::REFUSED,
         std::string(DIRECTORY) + "The files @s0.dcm and @s1.dcm give different rescale values (slope 1, intercept "
                                  "0; slope 1.5, intercept 0): their true values fit no 8-bit voxels of one slope and "
                                  "intercept!",
         {},
         0,
         series("CT", {{0, 100, rescale("1", "0")}, {1, 90, rescale("1.5", "0")}}, true)},
        // Stored 3000 under a table 4095 - x: the stored values stay, and
        // the load says so.
        {"ct_modality_lut",
         GeometryCase::WARNS,
         std::string("The file @single.dcm maps its") + LUT_NOT_APPLIED +
             "its voxels hold the values as stored, not the values the table gives.",
         {3000},
         1,
         single("CT", {0, 3000, invertingModalityLut})},
        {"ct_series_with_modality_lut",
         GeometryCase::WARNS,
         std::string("The files @s1.dcm and 1 more of this series map their") + LUT_NOT_APPLIED +
             "their voxels hold the values as stored, not the values the table gives.",
         {0, 1, 2},
         1,
         series("CT", {{0, 0}, {1, 1, invertingModalityLut}, {2, 2, invertingModalityLut}})},
        {"palette_with_its_tables",
         GeometryCase::REFUSED,
         "zorvDicomReader::importDicomImage -> Failed to read: @single.dcm" + std::string(PALETTE_WITH_TABLES),
         {},
         0,
         [](const ScratchDirectory& dir, std::vector<std::string>& files) {
             // Does what single() does, but with 8-bit samples, which single() cannot ask for. The
             // file keeps the same name because the expected message quotes it.
             const std::string name = dir.file("single.dcm");
             sliceOf("MR", {0, 7, palette(7)}, true).write(name);
             files.push_back(name);
             return name;
         }},
        {"series_slice_palette_with_its_tables",
         GeometryCase::REFUSED,
         std::string(OPEN) + "@s1.dcm" + PALETTE_WITH_TABLES,
         {},
         0,
         series("MR", {{0, 1}, {1, 2, palette(7)}, {2, 3}}, true)},
        {"series_slice_palette_without_tables",
         GeometryCase::REFUSED,
         std::string(OPEN) +
             "@s1.dcm: it is a PALETTE COLOR image without the lookup table (descriptor and data) of its red, green, "
             "blue values",
         {},
         0,
         series("MR", {{0, 1}, {1, 2, palette(0)}, {2, 3}}, true)},
        // Interleaved positions: one series is stacked, never both.
        {"interleaved_series",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"axial\" (3 files). Left out: the series 1.2.3.4.5.2 (3 "
         "files).",
         {10, 11, 12},
         2,
         series("MR", twoSeries({0, 2, 4}, {1, 3, 5}))},
        // The series of the largest volume is loaded, whatever its UID.
        {"larger_series_after_the_first_uid",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"AX\" (4 files). Left out: the series \"LOC\" (2 files).",
         {1, 2, 3, 4},
         1,
         series("MR", {{5, 30, numbered(101, inSeries("1.2.10", "LOC"))},
                       {6, 31, numbered(102, inSeries("1.2.10", "LOC"))},
                       {0, 1, numbered(1, inSeries("1.2.9", "AX"))},
                       {1, 2, numbered(2, inSeries("1.2.9", "AX"))},
                       {2, 3, numbered(3, inSeries("1.2.9", "AX"))},
                       {3, 4, numbered(4, inSeries("1.2.9", "AX"))}})},
        // Series of a study folder whose files are numbered from 1 each, at
        // the same positions or not: each series is sorted on its own.
        {"two_series_at_the_same_positions",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"axial\" (3 files). Left out: the series 1.2.3.4.5.2 (3 "
         "files).",
         {10, 11, 12},
         1,
         series("MR", twoSeries({0, 1, 2}, {0, 1, 2}))},
        {"t1_and_t2_numbered_from_1",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"T1\" (3 files). Left out: the series \"T2\" (3 files).",
         {10, 11, 12},
         1,
         series("MR", {{0, 10, numbered(1, inSeries("1.2.3.4.5.1", "T1"))},
                       {1, 11, numbered(2, inSeries("1.2.3.4.5.1", "T1"))},
                       {2, 12, numbered(3, inSeries("1.2.3.4.5.1", "T1"))},
                       {2, 22, numbered(1, inSeries("1.2.3.4.5.2", "T2"))},
                       {1, 21, numbered(2, inSeries("1.2.3.4.5.2", "T2"))},
                       {0, 20, numbered(3, inSeries("1.2.3.4.5.2", "T2"))}})},
        {"three_ct_series_numbered_from_1",
         GeometryCase::WARNS,
         "This folder holds 3 series. Loaded: the series \"bone\" (2 files). Left out: the series \"soft\" (2 "
         "files), the series \"lung\" (2 files).",
         {100, 200},
         2,
         series("CT", {{0, 1124, numbered(1, both(inSeries("1.2.3.4.5.1", "bone"), rescale("1", "-1024")))},
                       {2, 1224, numbered(2, both(inSeries("1.2.3.4.5.1", "bone"), rescale("1", "-1024")))},
                       {0, 1, numbered(1, inSeries("1.2.3.4.5.2", "soft"))},
                       {2, 2, numbered(2, inSeries("1.2.3.4.5.2", "soft"))},
                       {0, 3, numbered(1, inSeries("1.2.3.4.5.3", "lung"))},
                       {2, 4, numbered(2, inSeries("1.2.3.4.5.3", "lung"))}})},
        {"pet_series_beside_one_at_other_positions_numbered_from_1",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"PET AC\" (3 files). Left out: the series \"PET NAC\" (2 "
         "files).",
         {500, 500, 500},
         3,
         series("PT", {{0, 1000, numbered(1, both(inSeries("1.2.3.4.5.1", "PET AC"), rescale("0.5", "0")))},
                       {3, 250, numbered(2, both(inSeries("1.2.3.4.5.1", "PET AC"), rescale("2", "0")))},
                       {6, 500, numbered(3, both(inSeries("1.2.3.4.5.1", "PET AC"), rescale("1", "0")))},
                       {1, 7, numbered(1, inSeries("1.2.3.4.5.2", "PET NAC"))},
                       {2, 8, numbered(2, inSeries("1.2.3.4.5.2", "PET NAC"))}})},
        {"localizer_numbered_from_1_sorts_first",
         GeometryCase::WARNS,
         "This folder holds 2 series. Loaded: the series \"LOC\" (3 files). Left out: the series \"AX\" (3 files).",
         {30, 31, 32},
         10,
         series("MR", {{0, 30, numbered(1, inSeries("1.2.10", "LOC"))},
                       {10, 31, numbered(2, inSeries("1.2.10", "LOC"))},
                       {20, 32, numbered(3, inSeries("1.2.10", "LOC"))},
                       {0, 1, numbered(1, inSeries("1.2.9", "AX"))},
                       {1, 2, numbered(2, inSeries("1.2.9", "AX"))},
                       {2, 3, numbered(3, inSeries("1.2.9", "AX"))}})},
    };
    // The folder cases pin down which series is chosen. Four slices win over two, and the "LOC"
    // series wins over "AX" with equally many files, its heights spanning 20 against 2. Where
    // count and span are equal, the expected series is the one whose UID ends in 1.
    return cases;
}

// The stored voxel is unsigned, so a negative true value has to come from the record's intercept:
// slope 1 and intercept -1000 turn voxel 500 into -500. Slope is widened to double before the
// multiplication, so the product and sum are not rounded to a narrower type.
double trueValueOf(const zorvAcquisition& record, std::uint16_t voxel)
{
    return double(record.getRescaleSlope()) * voxel + record.getRescaleIntercept();
}

// The tolerance is a millionth of the expected value, but never less than 1e-6, so that an
// expected 0 can still be matched. For 1000 it is 0.001, which still separates 1000.5 from
// 1000.75. It is scaled by truth alone, so the order of the arguments matters slightly. A loaded
// NaN fails the comparison and never counts as equal.
bool sameValue(double loaded, double truth)
{
    return std::fabs(loaded - truth) <= 1e-6 * std::max(1.0, std::fabs(truth));
}

} // namespace zorvtest
