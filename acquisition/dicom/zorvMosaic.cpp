/*
 * Turns one picture whose tiles are slices into a volume. Placing comes first: it settles which of
 * the two layouts the file uses, counts the tiles, and rewrites the record from the picture's
 * geometry to the volume's. The object it returns keeps the picture's own sizes and the stacking
 * order, because the record no longer holds them when the pixels are copied. What cannot be worked
 * out is thrown as a refusal; what can be assumed goes on the record as a load warning.
 */
#include "zorvMosaic.h"

#include "zorvAcquisition.h"
#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomText.h"
#include "zorvDicomWalkedFile.h"
#include "zorvSeriesGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace {

using Facts = zorvDicomFileFacts;

const char* const PREFIX = "zorvDicomProcessor::unpackMosaic -> ";

// A volume holds no more slices.
constexpr long MOST_TILES = long(Facts::Mosaic::MOST_TILES);

bool isGrid(const Facts& facts)
{
    // A file that holds both values counts as a mosaic, so the two layouts never overlap.
    return !zorvDicomWalkedFile::imageTypeHolds(facts, "MOSAIC") &&
           zorvDicomWalkedFile::imageTypeHolds(facts, "VFRAME");
}

// What the file is, as a refusal begins.
std::string fileIsA(const Facts& facts, const std::string& name)
{
    return isGrid(facts) ? "The file " + name +
                               " is a grid of tiles (its Image Type holds VFRAME: the slices of a volume stored as "
                               "the tiles of one picture, each placed by an item of (0065,1051))"
                         : "The file " + name +
                               " is a mosaic (its Image Type holds MOSAIC: the slices of a volume stored as the "
                               "tiles of one picture)";
}

// Being noreturn lets a caller end on a refusal with no return after it, as mosaicCount does.
[[noreturn]] void refuse(const Facts& facts, const std::string& name, const std::string& why)
{
    throw std::runtime_error(PREFIX + fileIsA(facts, name) + why);
}

// A count a private element gives: its value, 0 where the element is
// absent, -1 where it holds no count of tiles; shown as the file gives it.
struct Count {
    long value = 0;
    std::string shown;
};

long countInText(const std::string& text)
{
    std::vector<double> numbers;
    // Exactly one whole number from 1 to MOST_TILES passes: "48" gives 48, while "48.5", "0" or a
    // pair of numbers gives -1. The range is tested before the cast, so a huge number never
    // reaches the conversion to long.
    if (!zorvDecimalString::numbers(text, numbers) || numbers.size() != 1 || numbers[0] != std::floor(numbers[0]) ||
        numbers[0] < 1 || numbers[0] > double(MOST_TILES))
        return -1;
    return long(numbers[0]);
}

bool storedAs(const Facts::Value& value, const char* vr)
{
    return value.vr[0] == vr[0] && value.vr[1] == vr[1];
}

// A text of the CSA header.
Count textCount(const Facts::Value& value)
{
    Count count;
    if (!value.present)
        return count;
    // The text is kept even where it turns out to be no count, since the refusal quotes it.
    count.shown = zorvDicomText::valueInMessage(value.bytes);
    count.value = countInText(value.bytes);
    return count;
}

// An element of the file: an unsigned binary number of 2 or 4 bytes where
// its VR says so, a decimal text where its VR is a text's. Where the file
// gives no VR (or UN), the element is taken as binaryWithoutVr says (the
// dictionary's VR), a text being tried first otherwise.
Count elementCount(const Facts& facts, const Facts::Value& value, bool binaryWithoutVr)
{
    Count count;
    if (!value.present)
        return count;
    // A first letter of zero means the file gave no VR. OB is treated like UN: it says nothing of
    // how the number is written.
    const bool unknown = !value.vr[0] || storedAs(value, "UN") || storedAs(value, "OB");
    const bool binary = storedAs(value, "US") || storedAs(value, "UL") || (unknown && binaryWithoutVr);
    if (!binary) {
        count.shown = zorvDicomText::valueInMessage(value.bytes);
        count.value = countInText(value.bytes);
        // A text VR settles it, good or bad. With no telling VR, a text that is no count falls
        // through to be tried as binary. The order matters: the two bytes "12" are taken as 12,
        // not as the binary number 12849.
        if (count.value > 0 || !unknown)
            return count;
    }
    const std::size_t size = value.bytes.size();
    // A present but empty element ends here too, as -1 and not as the 0 of an absent one.
    if (size != 2 && size != 4) {
        count.shown = zorvDicomText::valueInMessage(value.bytes);
        count.value = -1;
        return count;
    }
    unsigned char bytes[4];
    std::memcpy(bytes, value.bytes.data(), size);
    const bool big = facts.transferSyntax == "1.2.840.10008.1.2.2";
    unsigned long number = 0;
    // Builds the number from its least significant byte up, whatever the host's own byte order: 48
    // is stored as 30 00 in little endian and as 00 30 in big endian, where the bytes are taken
    // from the end.
    for (std::size_t i = 0; i < size; ++i)
        number |= static_cast<unsigned long>(bytes[big ? size - 1 - i : i]) << (8 * i);
    count.shown = std::to_string(number);
    // Compared while still unsigned, so that a large 4-byte value cannot turn negative or wrap in
    // the cast.
    count.value = number >= 1 && number <= static_cast<unsigned long>(MOST_TILES) ? long(number) : -1;
    return count;
}

// The tiles of a mosaic: its CSA header's count, else its older one.
long mosaicCount(const Facts& facts, const std::string& name)
{
    const Facts::Mosaic& mosaic = facts.mosaic;
    // A CSA header that could not be read counts as giving nothing, so the older element can still
    // supply the count; the fault is only reported further down, when that fails as well.
    const Count csa = mosaic.csaFault.empty() ? textCount(mosaic.csaCount) : Count();
    const Count older = elementCount(facts, mosaic.olderCount, true);
    // Two usable counts must agree. Where only one is usable, it is taken and the other is
    // ignored, even if that one is malformed.
    if (csa.value > 0 && older.value > 0 && csa.value != older.value)
        refuse(facts, name,
               ", but its CSA Image Header Info (0029,1010) gives " + std::to_string(csa.value) +
                   " tiles and its (0019,100A) " + std::to_string(older.value) +
                   ": the count of its tiles is not known!");
    if (csa.value > 0)
        return csa.value;
    if (older.value > 0)
        return older.value;
    // From here on neither source gave a usable count. A value that is given but wrong is reported
    // ahead of one that is missing, so the message points at what the file really holds.
    if (csa.value < 0)
        refuse(facts, name,
               ", but the NumberOfImagesInMosaic of its CSA Image Header Info (0029,1010) (" + csa.shown +
                   ") is no count of tiles: its slices cannot be told apart!");
    if (older.value < 0)
        refuse(facts, name,
               ", but its (0019,100A) (" + older.shown + ") is no count of tiles: its slices cannot be told apart!");
    if (!mosaic.csaFault.empty())
        refuse(facts, name,
               ", but its CSA Image Header Info (0029,1010) cannot be read (it " + mosaic.csaFault +
                   ") and it gives no (0019,100A): the count of its tiles is not known!");
    refuse(facts, name,
           ", but gives no count of its tiles (NumberOfImagesInMosaic in its CSA Image Header Info (0029,1010), or "
           "(0019,100A)): its slices cannot be told apart!");
}

long gridCount(const Facts& facts, const std::string& name)
{
    // False makes an element without a telling VR be tried as text first, unlike the older mosaic
    // element.
    const Count count = elementCount(facts, facts.mosaic.gridCount, false);
    if (count.value == 0)
        refuse(facts, name, ", but gives no count of its tiles (0065,1050): its slices cannot be told apart!");
    if (count.value < 0)
        refuse(facts, name,
               ", but its count of tiles (0065,1050) (" + count.shown +
                   ") is no count of tiles: its slices cannot be told apart!");
    return count.value;
}

std::string millimetres(double length)
{
    std::ostringstream text;
    // Six significant digits in the default format, so 3.3 is shown as 3.3 and not as 3.300000.
    text.precision(6);
    text << length;
    return text.str();
}

// A positive length (a step between slices) of a decimal text, or 0.
double lengthOf(const Facts::Value& value)
{
    std::vector<double> numbers;
    // A malformed value gives 0 just as an absent one does, so declaredStep goes on to the Slice
    // Thickness in both cases.
    if (!value.present || !zorvDecimalString::numbers(value.bytes, numbers) || numbers.size() != 1 ||
        !zorvDecimalString::isLength(numbers[0]))
        return 0;
    return numbers[0];
}

// The step the file gives between its slices: the Spacing Between Slices,
// else the Slice Thickness; 0 where it gives neither.
double declaredStep(const Facts& facts)
{
    const double between = lengthOf(facts.spacingBetweenSlices);
    return between > 0 ? between : lengthOf(facts.sliceThickness);
}

// The sense of a mosaic's slices along the normal of its Image Orientation:
// its SliceNormalVector's, where that lies along the normal.
double senseOf(const Facts& facts, const std::string& name, std::size_t count, const double normal[3],
               zorvAcquisition& record)
{
    // A lone slice has no direction to run in, so a missing vector deserves no warning.
    if (count < 2)
        return 1;
    const Facts::Value& given = facts.mosaic.csaSliceNormal;
    std::vector<double> vector;
    if (!given.present || !facts.mosaic.csaFault.empty()) {
        record.addLoadWarning("The mosaic " + name +
                              " gives no SliceNormalVector in its CSA Image Header Info: its slices are taken to run "
                              "along the normal of its Image Orientation (rows x columns), and where they run "
                              "against it, the volume is shown mirrored across its slices.");
        return 1;
    }
    // The size is tested before the products below, which read three elements of the normal.
    const bool numbers = zorvDecimalString::numbers(given.bytes, vector) && vector.size() == 3;
    const double length =
        numbers ? std::sqrt(std::inner_product(vector.begin(), vector.end(), vector.begin(), 0.0)) : 0;
    // Dividing by the vector's length leaves the cosine of the angle to the unit normal: (0, 0,
    // -2) against (0, 0, 1) gives -1. An unreadable or zero vector gives 0, which the next test
    // turns into the warning.
    const double along = length > 0 ? std::inner_product(vector.begin(), vector.end(), normal, 0.0) / length : 0;
    // The test for a finite value is needed because a NaN compares false with the tolerance and
    // would otherwise pass as a sense of 1 without a warning.
    if (!std::isfinite(along) || std::fabs(along) < 1 - zorvSeriesGeometry::ORTHONORMAL_TOLERANCE) {
        record.addLoadWarning("The SliceNormalVector of the mosaic " + name + " (" +
                              zorvDicomText::valueInMessage(given.bytes) +
                              ") does not lie along the normal of its Image Orientation: its slices are taken to run "
                              "along that normal (rows x columns), and where they run against it, the volume is "
                              "shown mirrored across its slices.");
        return 1;
    }
    return along < 0 ? -1 : 1;
}

// The first slice's first voxel, from the picture's Image Position.
void placeMosaic(const Facts& facts, const std::string& name, std::size_t count, std::size_t columns, std::size_t rows,
                 std::size_t perRow, zorvAcquisition& record)
{
    std::vector<double> position;
    if (!zorvDecimalString::numbers(facts.imagePosition.bytes, position) || position.size() != 3)
        refuse(facts, name,
               facts.imagePosition.present && !zorvDecimalString::unpadded(facts.imagePosition.bytes).empty()
                   ? ", but its Image Position (" + zorvDicomText::valueInMessage(facts.imagePosition.bytes) +
                         ") is not three numbers: where its slices lie is not known!"
                   : ", but gives no Image Position: where its slices lie is not known!");
    // For a picture of 384 columns with 6 tiles to a row, a tile has 64, so the shift is (384 -
    // 64) / 2 = 160 voxels, or 320 mm at a spacing of 2 mm. The difference becomes a double before
    // it is halved, so an odd one keeps its half voxel.
    const double acrossColumns = double(columns - columns / perRow) / 2 * record.getPixelSpacing(0);
    const double acrossRows = double(rows - rows / perRow) / 2 * record.getPixelSpacing(1);
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const double sense = senseOf(facts, name, count, normal, record);
    for (unsigned short i = 0; i < 3; ++i) {
        // The sense does not enter the origin: the first stored tile stays the first slice, and a
        // reversed normal only changes the side on which the later ones lie.
        record.setOrigin(i, position[i] + acrossColumns * record.getDirCos(0, i) + acrossRows * record.getDirCos(1, i));
        record.setDirCos(2, i, sense * normal[i]);
    }
    // Without a declared step the record keeps the one it already had, with a warning if there is
    // more than one slice for it to separate.
    const double step = declaredStep(facts);
    if (step > 0)
        record.setPixelSpacing(2, step);
    else if (count > 1)
        record.addLoadWarning("The file " + name +
                              " gives neither a Spacing Between Slices nor a Slice Thickness: the slices of its "
                              "tiles are shown " +
                              millimetres(record.getPixelSpacing(2)) + " mm apart, which need not be their distance.");
}

// The words the geometry check puts into its messages, so that they speak of tiles in a grid.
const zorvSeriesGeometry::Wording TILES = {
    "", "", "grid", "tiles of this grid", "No tile of this grid", "the tiles are stacked in the order they are stored"};

// Each tile where its item puts it, the tiles in their order along the
// normal; the order they stack in.
std::vector<std::size_t> placeGrid(const Facts& facts, const std::string& name, std::size_t count,
                                   zorvAcquisition& record)
{
    const Facts::Mosaic& mosaic = facts.mosaic;
    // The loop below reads one position for each tile, so the numbers must agree before any is
    // read.
    if (mosaic.gridItems != count)
        refuse(facts, name,
               " of " + std::to_string(count) + " tiles, but its (0065,1051) holds " +
                   std::to_string(mosaic.gridItems) + (mosaic.gridItems == 1 ? " item" : " items") +
                   ", not one for each tile: where its slices lie is not known!");
    std::vector<zorvSeriesGeometry::Slice> tiles(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The tiles share the picture's orientation and spacing and differ only in position. Their
        // names count from 1, as the messages show them.
        tiles[k] = {"tile " + std::to_string(k + 1) + " of " + name,
                    zorvSeriesGeometry::textOf(mosaic.gridPositions[k]),
                    zorvSeriesGeometry::textOf(facts.imageOrientation), zorvSeriesGeometry::textOf(facts.pixelSpacing)};
        if (!tiles[k].position.present)
            refuse(facts, name,
                   ", but the item of its tile " + std::to_string(k + 1) +
                       " in (0065,1051) gives no Image Position: where its slices lie is not known!");
    }
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const std::vector<std::size_t> order = zorvSeriesGeometry::orderAlongNormal(tiles, normal);
    // The tiles as they will lie in the volume, so that the front one is the slice whose position
    // becomes the origin.
    std::vector<zorvSeriesGeometry::Slice> stacked;
    for (const std::size_t k : order)
        stacked.push_back(tiles[k]);
    // Every tile is placed: the step the file declares is a lone tile's.
    const double step = declaredStep(facts) > 0 ? declaredStep(facts) : record.getPixelSpacing(2);
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(stacked, normal, step, {}, TILES);
    // Thrown before the record is touched, and without the opening phrase that refuse would add.
    if (!verdict.refusal.empty())
        throw std::runtime_error(PREFIX + verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    std::vector<double> first;
    if (!zorvDecimalString::numbers(stacked.front().position.value, first) || first.size() != 3)
        refuse(facts, name,
               ", but the Image Position of its " + stacked.front().name + " (" +
                   zorvDicomText::valueInMessage(stacked.front().position.value) +
                   ") is not three numbers: where its slices lie is not known!");
    // Taken as it stands: a tile's position is its own, so the half-picture shift of a mosaic does
    // not apply.
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, first[i]);
    // The distance measured between the tiles wins over the declared one, which serves only where
    // the check gives none.
    record.setPixelSpacing(2, verdict.spacing > 0 ? verdict.spacing : step);
    // Reversing the recorded normal keeps it pointing from the first stacked slice to the later
    // ones.
    if (verdict.againstNormal)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
    // The pixels must be unpacked in this same order, or they would not match the origin and
    // normal just set: {2, 0, 1} copies the third stored tile first.
    return order;
}

} // namespace

bool zorvMosaic::holds(const zorvDicomFileFacts& facts)
{
    return zorvDicomWalkedFile::imageTypeHolds(facts, "MOSAIC") || zorvDicomWalkedFile::imageTypeHolds(facts, "VFRAME");
}

std::string zorvMosaic::kindOf(const zorvDicomFileFacts& facts)
{
    const Facts::Mosaic& mosaic = facts.mosaic;
    const bool grid = isGrid(facts);
    // Only names the file, so it does not refuse as placeOn does: of two counts that disagree the
    // larger is shown, and a malformed one beside an absent one gives 0, which leaves the count
    // out.
    const long count = grid ? elementCount(facts, mosaic.gridCount, false).value
                            : std::max(mosaic.csaFault.empty() ? textCount(mosaic.csaCount).value : 0,
                                       elementCount(facts, mosaic.olderCount, true).value);
    const std::string kind = grid ? "a grid" : "a mosaic";
    if (count <= 0)
        return kind;
    return kind + " of " + std::to_string(count) + (count == 1 ? " slice" : " slices");
}

zorvMosaic::zorvMosaic(std::size_t columns, std::size_t rows, std::size_t perRow, std::vector<std::size_t> order)
    : columns(columns), rows(rows), perRow(perRow), order(std::move(order))
{
}

// Expects a file for which holds is true: one with neither value would be handled as a mosaic. The
// record must still have the picture's dimensions, so this cannot be run twice on the same record.
zorvMosaic zorvMosaic::placeOn(const zorvDicomFileFacts& facts, const std::string& name, zorvAcquisition& record)
{
    const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
    if (frames > 1)
        refuse(facts, name,
               ", but holds " + std::to_string(frames) + " frames: the viewer unpacks the tiles of one picture only!");
    if (record.getSamplesPerPixel() > 1)
        refuse(facts, name,
               ", but holds " + std::to_string(record.getSamplesPerPixel()) +
                   " samples a pixel: the viewer unpacks the tiles of grey pictures only!");
    const bool grid = isGrid(facts);
    const long count = grid ? gridCount(facts, name) : mosaicCount(facts, name);
    const std::size_t columns = record.getDimensions(0);
    const std::size_t rows = record.getDimensions(1);
    // The smallest square that has room for every tile, found in whole numbers to avoid a rounded
    // root: 48 tiles give 7, since 36 is too few and 49 is enough.
    std::size_t perRow = 1;
    while (perRow * perRow < std::size_t(count))
        ++perRow;
    // With a remainder the tile size would be cut short and each tile read from the wrong place:
    // 448 columns make 7 tiles of 64, but 450 leave 2 over.
    if (columns % perRow || rows % perRow)
        refuse(facts, name,
               " of " + std::to_string(count) + " tiles, " + std::to_string(perRow) + " to a row, but its picture of " +
                   std::to_string(columns) + " x " + std::to_string(rows) + " voxels does not divide into " +
                   std::to_string(perRow) + " x " + std::to_string(perRow) +
                   " tiles: its slices cannot be told apart!");
    std::vector<std::size_t> order(static_cast<std::size_t>(count));
    // Stored order, which is how a mosaic stacks; a grid replaces it.
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (grid)
        order = placeGrid(facts, name, order.size(), record);
    else
        placeMosaic(facts, name, order.size(), columns, rows, perRow, record);
    // Set last, after every refusal, so a refused file leaves the picture's dimensions in place. A
    // picture of 448 x 448 with 48 tiles becomes 64 x 64 x 48.
    record.setDimensions(0, static_cast<std::uint16_t>(columns / perRow));
    record.setDimensions(1, static_cast<std::uint16_t>(rows / perRow));
    record.setDimensions(2, static_cast<std::uint16_t>(count));
    return zorvMosaic(columns, rows, perRow, std::move(order));
}

std::size_t zorvMosaic::volumeLength(std::size_t pictureLength) const
{
    // Cells of the square beyond the last tile are dropped: 401408 bytes in 49 cells are 8192
    // each, and 48 slices take 393216.
    return pictureLength / (perRow * perRow) * order.size();
}

void zorvMosaic::unpack(const char* picture, std::size_t pictureLength, char* volume) const
{
    // Bytes to a pixel come from the length, so it must be that of the whole picture, without
    // padding: 401408 / (448 x 448) = 2.
    const std::size_t pixel = pictureLength / (columns * rows);
    const std::size_t tileColumns = columns / perRow;
    const std::size_t tileRows = rows / perRow;
    const std::size_t rowBytes = tileColumns * pixel;
    char* out = volume;
    for (const std::size_t tile : order) {
        // With 7 tiles of 64 x 64 to a row, tile 9 is in column 2 and row 1, so it starts at left
        // 128 and top 64.
        const std::size_t left = tile % perRow * tileColumns;
        const std::size_t top = tile / perRow * tileRows;
        for (std::size_t y = 0; y < tileRows; ++y) {
            // The source moves on by a full picture row while the output is packed tight, so
            // slices follow one another without gaps. The two buffers must not overlap.
            std::memcpy(out, picture + ((top + y) * columns + left) * pixel, rowBytes);
            out += rowBytes;
        }
    }
}
