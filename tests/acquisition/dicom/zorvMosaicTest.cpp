// Mosaics: the slices of a volume stored as the tiles of one picture load
// as that volume, every voxel of every slice where the case's own
// parameters put it, in LPS order; a series of them loads its first
// volume; a file that does not tell its tiles, or where they lie, is
// refused with the reason.

#include "AcquisitionTestSupport.h"
#include "MosaicCases.h"
#include "ScratchDirectory.h"
#include "SyntheticDicom.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <regex>

using zorvtest::csaHeader;
using zorvtest::load;
using zorvtest::loadError;
using zorvtest::MosaicCase;
using zorvtest::testData;
using zorvtest::voxels16;

namespace {

// The voxel of the record at a patient position, as fractional indices.
std::array<double, 3> indexOf(const zorvAcquisition& record, const std::array<double, 3>& at)
{
    // The offset of the point from the record's origin is projected on axis a by a dot product,
    // then divided by that axis's spacing: 3 mm along an axis of 1.5 mm voxels gives index 2. This
    // holds as long as the direction cosines are unit vectors at right angles. The result is
    // neither rounded nor clipped, so callers judge for themselves how near it lies to a voxel and
    // whether that voxel is inside the record.
    std::array<double, 3> index;
    for (unsigned short a = 0; a < 3; ++a) {
        double along = 0;
        for (unsigned short i = 0; i < 3; ++i)
            along += (at[i] - record.getOrigin(i)) * record.getDirCos(a, i);
        index[a] = along / record.getPixelSpacing(a);
    }
    return index;
}

// Each axis of the record runs along the patient axis of its own number
// (x to the left, y to the back, z up) in its positive sense.
void expectLpsOrder(const zorvAcquisition& record)
{
    // An axis need not be exactly parallel to its patient axis: the component of largest magnitude
    // decides which one it follows, so (0, 0.999986, -0.005236) counts as axis 1. Magnitudes are
    // compared here because the sign is tested on its own below.
    for (unsigned short a = 0; a < 3; ++a) {
        unsigned short largest = 0;
        for (unsigned short i = 1; i < 3; ++i)
            if (std::fabs(record.getDirCos(a, i)) > std::fabs(record.getDirCos(a, largest)))
                largest = i;
        EXPECT_EQ(largest, a) << "axis " << a;
        EXPECT_GT(record.getDirCos(a, a), 0) << "axis " << a;
    }
}

// Every voxel of the case's slices lies at a voxel of the record, which
// holds its value.
void expectSlices(const zorvAcquisition& record, const MosaicCase& c)
{
    // With as many voxels in the record as in the case, placing the case's voxels one by one
    // leaves no room for surplus slices or padding tiles. A failed ASSERT returns from this helper
    // alone; the calling test goes on with its next line.
    ASSERT_EQ(std::size_t(record.getDimensions(0)) * record.getDimensions(1) * record.getDimensions(2),
              std::size_t(c.tiles) * c.tileColumns * c.tileRows);
    expectLpsOrder(record);
    const std::vector<std::uint16_t> voxels = voxels16(record);
    // Mismatches are counted and reported once after the loops, so a volume that is wrong
    // throughout gives two lines and not one failure per voxel.
    unsigned misplaced = 0;
    unsigned wrong = 0;
    for (unsigned k = 0; k < c.tiles; ++k)
        for (unsigned j = 0; j < c.tileRows; ++j)
            for (unsigned i = 0; i < c.tileColumns; ++i) {
                const std::array<double, 3> index = indexOf(record, c.at(k, i, j));
                std::size_t flat = 0;
                bool placed = true;
                // Running from axis 2 down to 0 builds the flat index with x fastest. In a record
                // of 4 x 3 x 10, the indices (2, 1, 3) give 3, then 3 * 3 + 1 = 10, then 10 * 4 +
                // 2 = 42.
                for (int a = 2; a >= 0; --a) {
                    const double nearest = std::round(index[a]);
                    // A thousandth of a voxel is allowed for rounding in the stored geometry. Once
                    // an axis fails, placed stays false for the remaining ones.
                    placed = placed && std::fabs(index[a] - nearest) < 1e-3 && nearest >= 0 &&
                             nearest < record.getDimensions(a);
                    // A negative double cannot be converted to an unsigned type with a defined
                    // result, hence the clamp to 0. The index it yields for a misplaced voxel is
                    // not used.
                    flat = flat * record.getDimensions(a) + std::size_t(std::max(0.0, nearest));
                }
                // The value is looked up after placed is known to be true, which keeps flat inside
                // the voxels.
                if (!placed)
                    ++misplaced;
                else if (voxels[flat] != c.value(k, i, j))
                    ++wrong;
            }
    EXPECT_EQ(misplaced, 0u) << "voxels that lie at no voxel of the record";
    EXPECT_EQ(wrong, 0u) << "voxels of another value";
}

// The expected warning for a mosaic whose slice direction had to be assumed, without the "Warning:
// " before it and the line break after it, which the caller adds. The name must be the path
// exactly as it was given to load.
std::string noSliceNormal(const std::string& name)
{
    return "The mosaic " + name +
           " gives no SliceNormalVector in its CSA Image Header Info: its slices are taken to run along the normal of "
           "its Image Orientation (rows x columns), and where they run against it, the volume is shown mirrored "
           "across its slices.";
}

class MosaicMatrix : public testing::TestWithParam<MosaicCase> {};

// Writes the case as a file, loads it and compares the record with the positions and values the
// case computes by itself through at() and value().
TEST_P(MosaicMatrix, LoadsAsItsSlicesWhereTheyLie)
{
    const MosaicCase& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("mosaic.dcm");
    c.file().write(name);
    const auto record = load(name);
    expectSlices(*record, c);
    // A warning is expected of the OLDER_COUNT cases with more than one tile. A single tile has no
    // neighbour, so there is no order of slices to be unsure of.
    const bool unsaid = c.kind == MosaicCase::OLDER_COUNT && c.tiles > 1;
    // The text is compared whole, so an unexpected warning fails the other cases as well.
    EXPECT_EQ(record->loadWarningLines(), unsaid ? "Warning: " + noSliceNormal(name) + "\n" : "");
}

// The labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Mosaics, MosaicMatrix, testing::ValuesIn(zorvtest::mosaicCases()),
                         [](const testing::TestParamInfo<MosaicCase>& info) { return info.param.label; });

// A mosaic of 10 tiles of 4 x 3, four to a row, axial, its count in its CSA
// header.
MosaicCase tenTiles()
{
    // Ten tiles need a square of 4 x 4 places, as 3 x 3 holds 9, so the picture is 16 x 12 voxels
    // with six places left empty. The tile's sides, the two spacings and the step all differ from
    // one another, which makes an exchange of axes show in expectSlices. Several tests below rely
    // on these numbers in the messages they expect.
    MosaicCase c;
    c.kind = MosaicCase::CSA_SV10;
    c.tiles = 10;
    c.tileColumns = 4;
    c.tileRows = 3;
    c.descending = false;
    c.row = {1, 0, 0};
    c.column = {0, 1, 0};
    c.rowSpacing = 1.5;
    c.columnSpacing = 1.25;
    c.step = 3;
    c.stepGiven = MosaicCase::BETWEEN;
    c.first = {-10, 20, 30};
    return c;
}

TEST(zorvMosaicTest, SeriesOfMosaicsLoadsItsFirstVolumeAndCountsTheOthers)
{
    ScratchDirectory dir;
    // Listed against their Instance Numbers: the first is b.dcm.
    const char* const names[] = {"b.dcm", "c.dcm", "a.dcm"};
    // The bases 1, 1001 and 2001 set the voxel values of the three volumes apart, so loading the
    // wrong file fails on its values although the geometry is the same in all three.
    for (unsigned v = 0; v < 3; ++v) {
        MosaicCase c = tenTiles();
        c.base = static_cast<std::uint16_t>(1 + 1000 * v);
        // Each file gets a SOP Instance UID and an Instance Number of its own. By name a.dcm would
        // come first, but it carries number 3.
        c.file()
            .text(0x0008, 0x0018, "UI", "1.2.3.4.9." + std::to_string(v + 1))
            .text(0x0020, 0x0013, "IS", std::to_string(v + 1))
            .write(dir.file(names[v]));
    }
    const auto record = load(dir.path());
    // The base of tenTiles() is left untouched here, so it has to equal the 1 given to the first
    // file.
    expectSlices(*record, tenTiles());
    // The warning names the first file left out and counts the rest: c.dcm, then a.dcm as the "1
    // file more".
    EXPECT_EQ(record->loadWarningLines(), "Warning: This series holds 3 mosaics, each a volume of its own: loaded is "
                                          "the first, " +
                                              dir.file("b.dcm") + " (a mosaic of 10 slices); left out are " +
                                              dir.file("c.dcm") + " and 1 file more.\n");
}

// The single image has the size of one tile, 4 x 3, so a difference in slice size cannot be what
// causes the refusal.
TEST(zorvMosaicTest, SeriesMixingMosaicsWithSingleImagesIsRefused)
{
    ScratchDirectory dir;
    tenTiles().file().text(0x0020, 0x0013, "IS", "1").write(dir.file("a.dcm"));
    SyntheticDicom::image("MR", 4, 3).text(0x0020, 0x0013, "IS", "2").write(dir.file("b.dcm"));
    EXPECT_EQ(loadError(dir.path()), "zorvDicomProcessor::processDirectory -> The file " + dir.file("a.dcm") +
                                         " holds a mosaic of 10 slices where " + dir.file("b.dcm") +
                                         " holds one image: the series mixes single images with mosaics and is "
                                         "not one volume!");
}

TEST(zorvMosaicTest, SliceNormalVectorAcrossTheSlicesIsNotTaken)
{
    ScratchDirectory dir;
    const std::string name = dir.file("mosaic.dcm");
    const MosaicCase c = tenTiles();
    // The vector written here lies 45 degrees off the normal (0, 0, 1) that the row and column
    // directions give. The slices are still expected where the case puts them, because the load
    // falls back on that normal. The warning quotes the components as the header's text has them,
    // trailing zeros included.
    c.file()
        .bytes(0x0029, 0x1010, "OB",
               csaHeader({{"NumberOfImagesInMosaic", "US", {"10"}},
                          {"SliceNormalVector", "FD", {"0.70710678", "0.00000000", "0.70710678"}, 3}}))
        .write(name);
    const auto record = load(name);
    expectSlices(*record, c);
    EXPECT_EQ(record->loadWarningLines(),
              "Warning: The SliceNormalVector of the mosaic " + name +
                  " (0.70710678\\0.00000000\\0.70710678) does not lie along the normal of its Image Orientation: its "
                  "slices are taken to run along that normal (rows x columns), and where they run against it, the "
                  "volume is shown mirrored across its slices.\n");
}

// Slices the file gives no step between lie 1 mm apart, and the load
// says so.
TEST(zorvMosaicTest, MosaicWithoutAStepLoadsItsSlicesAMillimetreApart)
{
    ScratchDirectory dir;
    const std::string name = dir.file("mosaic.dcm");
    MosaicCase c = tenTiles();
    // This sets the expected positions to the 1 mm the loader assumes. The file itself does not
    // tell it, since both elements that could are removed below: Spacing Between Slices
    // (0018,0088) and Slice Thickness (0018,0050).
    c.step = 1;
    c.file().remove(0x0018, 0x0088).remove(0x0018, 0x0050).write(name);
    const auto record = load(name);
    expectSlices(*record, c);
    EXPECT_EQ(record->loadWarningLines(),
              "Warning: The file " + name +
                  " gives neither a Spacing Between Slices nor a Slice Thickness: the slices of its tiles are shown 1 "
                  "mm apart, which need not be their distance.\n");
}

// A mosaic or grid that does not tell its tiles, or where they lie: the
// refusal after "The file NAME is a mosaic (...)" or "... is a grid of
// tiles (...)".
struct Untold {
    // Besides naming the test, a label that begins with "grid" makes the test expect the GRID
    // wording in place of MOSAIC.
    const char* label;
    // A function, so that the file is built when its test runs and not when the cases are
    // registered.
    std::function<SyntheticDicom()> file;
    // Follows the closing bracket of MOSAIC or GRID directly, so it begins with its own comma or
    // space.
    std::string reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failures; without it
// the parameter would appear as raw bytes.
void PrintTo(const Untold& c, std::ostream* os)
{
    *os << c.label;
}

const char* const MOSAIC =
    " is a mosaic (its Image Type holds MOSAIC: the slices of a volume stored as the tiles of one picture)";
const char* const GRID = " is a grid of tiles (its Image Type holds VFRAME: the slices of a volume stored as the tiles "
                         "of one picture, each placed by an item of (0065,1051))";
const char* const NO_COUNT = ", but gives no count of its tiles (NumberOfImagesInMosaic in its CSA Image Header Info "
                             "(0029,1010), or (0019,100A)): its slices cannot be told apart!";

// The same ten slices as tenTiles(), told as a grid: the count stands in (0065,1050) and the
// positions in the items of (0065,1051).
MosaicCase gridOfTen()
{
    MosaicCase c = tenTiles();
    c.kind = MosaicCase::GRID;
    return c;
}

// Gives the first count tiles an item with the Image Position of their first voxel. The count is
// separate from c.tiles so that a test can write a sequence that is too short.
std::vector<SyntheticDicom> gridItems(const MosaicCase& c, unsigned count)
{
    std::vector<SyntheticDicom> items;
    for (unsigned k = 0; k < count; ++k) {
        const std::array<double, 3> at = c.at(k, 0, 0);
        items.push_back(SyntheticDicom::item().text(
            0x0020, 0x0032, "DS", std::to_string(at[0]) + "\\" + std::to_string(at[1]) + "\\" + std::to_string(at[2])));
    }
    return items;
}

class UntoldTiles : public testing::TestWithParam<Untold> {};

TEST_P(UntoldTiles, AreRefusedWithTheReason)
{
    const Untold& c = GetParam();
    ScratchDirectory dir;
    const std::string name = dir.file("mosaic.dcm");
    c.file().write(name);
    // Searching backwards from position 0 can match at the start alone, which makes rfind a test
    // for a prefix.
    const bool grid = std::string(c.label).rfind("grid", 0) == 0;
    // The whole message is compared, so a file refused for another reason than its case's fails
    // here.
    EXPECT_EQ(loadError(name),
              "zorvDicomProcessor::unpackMosaic -> The file " + name + (grid ? GRID : MOSAIC) + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntoldTiles,
    testing::Values(
        Untold{"without_a_count", [] { return tenTiles().file().remove(0x0029, 0x1010); }, NO_COUNT},
        // The image type alone, as in a file of another vendor.
        Untold{"without_private_elements",
               [] { return tenTiles().file().remove(0x0029, 0x0010).remove(0x0029, 0x1010); }, NO_COUNT},
        Untold{"csa_header_without_the_count",
               [] {
                   // The normal is present and valid; what this header lacks is the count.
                   return tenTiles().file().bytes(0x0029, 0x1010, "OB",
                                                  csaHeader({{"SliceNormalVector", "FD", {"0", "0", "1"}, 3}}));
               },
               NO_COUNT},
        // The CSA header is the element of its creator's block only.
        Untold{"csa_header_of_another_creator",
               [] { return tenTiles().file().text(0x0029, 0x0010, "LO", "SIEMENS MEDCOM HEADER"); }, NO_COUNT},
        Untold{"csa_header_cut_short",
               [] {
                   // At 100 bytes the first element still states how many items it has, but the
                   // items themselves are gone. The refusal therefore speaks of a header that
                   // cannot be read, not of a missing count.
                   std::vector<unsigned char> csa = csaHeader({{"NumberOfImagesInMosaic", "US", {"10"}}});
                   csa.resize(100);
                   return tenTiles().file().bytes(0x0029, 0x1010, "OB", csa);
               },
               ", but its CSA Image Header Info (0029,1010) cannot be read (it claims 6 items for its element 1, "
               "more than its bytes hold) and it gives no (0019,100A): the count of its tiles is not known!"},
        Untold{"count_that_is_no_number",
               [] {
                   return tenTiles().file().bytes(0x0029, 0x1010, "OB",
                                                  csaHeader({{"NumberOfImagesInMosaic", "US", {"ten"}}}));
               },
               ", but the NumberOfImagesInMosaic of its CSA Image Header Info (0029,1010) (ten) is no count of "
               "tiles: its slices cannot be told apart!"},
        Untold{"count_of_none",
               [] {
                   return tenTiles().file().bytes(0x0029, 0x1010, "OB",
                                                  csaHeader({{"NumberOfImagesInMosaic", "US", {"0"}}}));
               },
               ", but the NumberOfImagesInMosaic of its CSA Image Header Info (0029,1010) (0) is no count of "
               "tiles: its slices cannot be told apart!"},
        // 17 tiles are five to a row: 16 columns do not divide into five.
        Untold{"count_that_does_not_fit_the_picture",
               [] {
                   // The tiles to a row are the side of the smallest square that holds them all: 4
                   // x 4 has 16 places, one too few for 17, so it is 5.
                   return tenTiles().file().bytes(0x0029, 0x1010, "OB",
                                                  csaHeader({{"NumberOfImagesInMosaic", "US", {"17"}}}));
               },
               " of 17 tiles, 5 to a row, but its picture of 16 x 12 voxels does not divide into 5 x 5 tiles: its "
               "slices cannot be told apart!"},
        Untold{"counts_that_disagree",
               [] { return tenTiles().file().text(0x0019, 0x0010, "LO", "SIEMENS MR HEADER").us(0x0019, 0x100A, 9); },
               ", but its CSA Image Header Info (0029,1010) gives 10 tiles and its (0019,100A) 9: the count of its "
               "tiles is not known!"},
        Untold{"without_an_image_position", [] { return tenTiles().file().remove(0x0020, 0x0032); },
               ", but gives no Image Position: where its slices lie is not known!"},
        Untold{"of_several_frames",
               [] {
                   // The pixel data is doubled along with the number of frames, so the two agree
                   // and the second frame is the sole ground for refusal.
                   return tenTiles()
                       .file()
                       .text(0x0028, 0x0008, "IS", "2")
                       .pixels16(std::vector<std::uint16_t>(2 * 16 * 12, 0));
               },
               ", but holds 2 frames: the viewer unpacks the tiles of one picture only!"},
        Untold{"grid_without_a_count", [] { return gridOfTen().file().remove(0x0065, 0x1050); },
               ", but gives no count of its tiles (0065,1050): its slices cannot be told apart!"},
        Untold{"grid_of_fewer_items_than_tiles",
               [] { return gridOfTen().file().sequence(0x0065, 0x1051, gridItems(gridOfTen(), 9)); },
               " of 10 tiles, but its (0065,1051) holds 9 items, not one for each tile: where its slices lie is not "
               "known!"},
        Untold{"grid_without_its_items", [] { return gridOfTen().file().remove(0x0065, 0x1051); },
               " of 10 tiles, but its (0065,1051) holds 0 items, not one for each tile: where its slices lie is not "
               "known!"},
        Untold{"grid_item_without_a_position",
               [] {
                   // The fourth item is replaced, not removed: the sequence keeps its ten items
                   // and passes the check of their number. Index 3 is tile 4 in the message, which
                   // counts from 1.
                   std::vector<SyntheticDicom> items = gridItems(gridOfTen(), 10);
                   items[3] = SyntheticDicom::item().text(0x0008, 0x0032, "TM", "120000");
                   return gridOfTen().file().sequence(0x0065, 0x1051, items);
               },
               ", but the item of its tile 4 in (0065,1051) gives no Image Position: where its slices lie is not "
               "known!"}),
    [](const testing::TestParamInfo<Untold>& info) { return std::string(info.param.label); });

TEST(zorvMosaicTest, GridWhoseTilesShareAPositionIsRefused)
{
    ScratchDirectory dir;
    const std::string name = dir.file("grid.dcm");
    // Tile 5 takes over the item of tile 4, so the number of items is right and each has a
    // position, but two positions coincide.
    std::vector<SyntheticDicom> items = gridItems(gridOfTen(), 10);
    items[4] = items[3];
    gridOfTen().file().sequence(0x0065, 0x1051, items).write(name);
    const std::string error = loadError(name);
    // The start of the message is compared, up to "the grid"; the wording after it is left open.
    EXPECT_EQ(error.rfind("zorvDicomProcessor::unpackMosaic -> The tile 4 of " + name + " and tile 5 of " + name +
                              " lie at one position: the grid",
                          0),
              0u)
        << error;
}

// ---------------------------------------------------------------- real mosaics

std::vector<unsigned char> gunzipped(const std::string& name)
{
    // Returns no bytes where the file cannot be opened, which the caller must check for.
    std::vector<unsigned char> bytes;
    gzFile file = gzopen(name.c_str(), "rb");
    if (!file)
        return bytes;
    unsigned char chunk[1 << 16];
    int n;
    // gzread gives 0 at the end of the data and a negative number on an error; either one ends the
    // loop.
    while ((n = gzread(file, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    gzclose(file);
    return bytes;
}

// The centre of each slice as the scanner's protocol (the text of its
// series' CSA header) gives it, by the slice's number.
std::map<unsigned, std::array<double, 3>> protocolCentres(const std::vector<unsigned char>& bytes)
{
    // The protocol is plain text amid binary data. Building the string from a range keeps the zero
    // bytes, so the search runs through the whole file.
    const std::string text(bytes.begin(), bytes.end());
    const std::regex entry(R"(sSliceArray\.asSlice\[(\d+)\]\.sPosition\.d(Sag|Cor|Tra)\s*=\s*([-+0-9.eE]+))");
    std::map<unsigned, std::array<double, 3>> centres;
    // The iterator and its matches point into text and entry, so both must outlive the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string axis = m[2];
        // Up to three entries make one centre: the first creates it at (0, 0, 0), later ones find
        // it again, and an axis without an entry stays 0. For example,
        // sSliceArray.asSlice[5].sPosition.dTra = 12.5 sets component 2 of centre 5 to 12.5.
        auto& centre = centres.try_emplace(unsigned(std::stoul(m[1])), std::array<double, 3>{0, 0, 0}).first->second;
        centre[axis == "Sag" ? 0 : axis == "Cor" ? 1 : 2] = std::stod(m[3]);
    }
    return centres;
}

// A diffusion mosaic of 48 slices of 128 x 128 in a picture of 896 x 896,
// implicit VR: each slice's first voxel lies where the protocol's centre
// of that slice puts it (half a picture of its tile's size before it).
TEST(zorvMosaicTest, RealMosaicPutsEachSliceWhereItsProtocolDoes)
{
    const std::vector<unsigned char> bytes = gunzipped(testData("nibabel/siemens_dwi_1000.dcm.gz"));
    // The test cannot go on without its data, so a missing file fails here.
    ASSERT_FALSE(bytes.empty());
    ScratchDirectory dir;
    zorvtest::writeBytes(dir.file("dwi.dcm"), bytes);
    const auto record = load(dir.file("dwi.dcm"));
    // The picture holds 896 / 128 = 7 tiles to a row, so 49 places for 48 slices; the empty last
    // one must not turn into a slice.
    ASSERT_EQ(record->getDimensions(0), 128);
    ASSERT_EQ(record->getDimensions(1), 128);
    ASSERT_EQ(record->getDimensions(2), 48);
    EXPECT_EQ(record->loadWarningLines(), "");
    // The expected positions come from the protocol text, a source apart from the Image Position
    // of the picture, which makes this an independent check of the unpacking.
    const std::map<unsigned, std::array<double, 3>> centres = protocolCentres(bytes);
    ASSERT_EQ(centres.size(), 48u);
    const double row[3] = {1, 0, 0};
    const double column[3] = {0, 0.999986, -0.005236};
    // Half of 128 voxels at 1.796875 mm is 115 mm. The column direction is tilted by about 0.3
    // degrees, so a centre at (0, 0, 0) puts the first voxel near (-115, -114.998, 0.602).
    const double half = 64 * 1.796875;
    for (const auto& [k, centre] : centres) {
        std::array<double, 3> first;
        for (int a = 0; a < 3; ++a)
            first[a] = centre[a] - half * row[a] - half * column[a];
        const std::array<double, 3> index = indexOf(*record, first);
        // The first voxel of a slice must fall on column 0 and row 0, and the slice's protocol
        // number must be its index along the third axis, all within a hundredth of a voxel.
        EXPECT_NEAR(index[0], 0, 0.01) << "slice " << k;
        EXPECT_NEAR(index[1], 0, 0.01) << "slice " << k;
        EXPECT_NEAR(index[2], k, 0.01) << "slice " << k;
    }
}

// Its picture cut to 256 x 256, which does not divide into 7 x 7 tiles.
TEST(zorvMosaicTest, RealMosaicCutToAnotherSizeIsRefused)
{
    // 48 tiles need 7 to a row, as 6 x 6 holds 36, and 256 is not a multiple of 7: 7 x 36 = 252
    // leaves 4 voxels over.
    const std::string name = testData("nibabel/0.dcm");
    EXPECT_EQ(loadError(name), "zorvDicomProcessor::unpackMosaic -> The file " + name + MOSAIC +
                                   " of 48 tiles, 7 to a row, but its picture of 256 x 256 voxels does not divide into "
                                   "7 x 7 tiles: its slices cannot be told apart!");
}

} // namespace
