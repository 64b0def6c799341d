/*
 * Builds MR pictures whose tiles are the slices of a volume, together with the voxel values and
 * positions a load has to give. mosaicCases() varies counts, tile sizes, orientations and spacings
 * by fixed arithmetic, so each run sees the same cases. file() draws on the same value(), at() and
 * sliceDirection() that state the expected truth, so a change to one of them moves file and
 * expectation together. csaHeader() encodes the vendor header that the two CSA kinds carry.
 */
#include "MosaicCases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace zorvtest {

namespace {

// Low byte first whatever the host's own order: 77 goes out as 4D 00 00 00.
void putWord(std::vector<unsigned char>& out, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// Written with the digits a double holds, so that what the file says is
// the case's own value.
std::string exact(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

std::string triple(const std::array<double, 3>& v)
{
    return exact(v[0]) + "\\" + exact(v[1]) + "\\" + exact(v[2]);
}

// The order of the operands sets the sign: row x column of the axial case gives (0, 0, 1), the
// reverse (0, 0, -1).
std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct Orientation {
    const char* name;
    std::array<double, 3> row;
    std::array<double, 3> column;
};

// Turned about x by 20 degrees, then about z by 15.
Orientation oblique()
{
    const double degree = std::acos(-1.0) / 180;
    const double a = 20 * degree;
    const double b = 15 * degree;
    // Row and column are perpendicular unit vectors, which sliceDirection() relies on, since it
    // does not normalize their cross product.
    const std::array<double, 3> row = {std::cos(b), std::sin(b), 0};
    const std::array<double, 3> column = {-std::sin(b) * std::cos(a), std::cos(b) * std::cos(a), std::sin(a)};
    return {"oblique", row, column};
}

} // namespace

std::vector<unsigned char> csaHeader(const std::vector<CsaElement>& elements, bool sv10)
{
    std::vector<unsigned char> out;
    if (sv10) {
        for (const char c : std::string("SV10"))
            out.push_back(static_cast<unsigned char>(c));
        out.insert(out.end(), {4, 3, 2, 1});
    }
    putWord(out, static_cast<std::uint32_t>(elements.size()));
    putWord(out, 77);
    for (const CsaElement& element : elements) {
        std::vector<unsigned char> name(64, 0);
        // Fields of fixed width, filled up with zeros: the name may take 64 bytes at most and the
        // VR below 4, as the copies check no length.
        std::copy(element.name.begin(), element.name.end(), name.begin());
        out.insert(out.end(), name.begin(), name.end());
        putWord(out, element.multiplicity);
        std::vector<unsigned char> vr(4, 0);
        std::copy(element.vr.begin(), element.vr.end(), vr.begin());
        out.insert(out.end(), vr.begin(), vr.end());
        putWord(out, 6);
        // An element of a fixed multiplicity has at least six items, of
        // which those past its values are empty; one without values has
        // none.
        const std::size_t given = element.values.size();
        // One value at multiplicity 1 gives 6 items, five of them empty; five values at
        // multiplicity 0 give 5; no values give none.
        const std::size_t items = given && element.multiplicity ? std::max<std::size_t>(6, given) : given;
        putWord(out, static_cast<std::uint32_t>(items));
        putWord(out, items ? 77 : 205);
        for (std::size_t k = 0; k < items; ++k) {
            // The closing null counts in the length, so "64" has length 3, while an empty item has
            // length 0 and no bytes after its four words.
            const std::string value = k < element.values.size() ? element.values[k] + std::string(1, '\0') : "";
            const std::uint32_t length = static_cast<std::uint32_t>(value.size());
            putWord(out, length);
            putWord(out, length);
            putWord(out, length ? 77 : 205);
            putWord(out, length);
            out.insert(out.end(), value.begin(), value.end());
            // Fills the value up to a multiple of 4: length 3 takes one zero. The outer remainder
            // keeps length 4 from taking four more.
            out.resize(out.size() + (4 - length % 4) % 4, 0);
        }
    }
    return out;
}

unsigned MosaicCase::perRow() const
{
    // The smallest square that holds the tiles: 4 tiles give 2 to a row, 5 give 3 and leave four
    // places blank.
    unsigned n = 1;
    while (n * n < tiles)
        ++n;
    return n;
}

std::array<double, 3> MosaicCase::sliceDirection() const
{
    std::array<double, 3> n = cross(row, column);
    if (descending)
        for (double& x : n)
            x = -x;
    return n;
}

std::uint16_t MosaicCase::value(unsigned k, unsigned i, unsigned j) const
{
    // Counts along a row first, then down the rows, then over the slices. With tiles of 3 columns
    // by 4 rows and base 1, voxel (2, 1) of slice 1 is 1 + (4 + 1) * 3 + 2 = 18. The values must
    // stay below BLANK to be told from it.
    return static_cast<std::uint16_t>(base + (k * tileRows + j) * tileColumns + i);
}

std::array<double, 3> MosaicCase::at(unsigned k, unsigned i, unsigned j) const
{
    // A step in i runs along the row direction and so takes the spacing between columns; a step in
    // j takes the one between rows.
    const std::array<double, 3> n = sliceDirection();
    std::array<double, 3> p;
    for (int a = 0; a < 3; ++a)
        p[a] = first[a] + k * step * n[a] + i * columnSpacing * row[a] + j * rowSpacing * column[a];
    return p;
}

SyntheticDicom MosaicCase::file() const
{
    const unsigned columns = pictureColumns();
    const unsigned rows = pictureRows();
    std::vector<std::uint16_t> picture(std::size_t(columns) * rows);
    for (unsigned y = 0; y < rows; ++y)
        for (unsigned x = 0; x < columns; ++x) {
            // Tiles fill the picture row by row. With 3 x 4 tiles, three to a row, pixel (7, 5)
            // lies in tile 1 * 3 + 2 = 5, at voxel (1, 1).
            const unsigned tile = y / tileRows * perRow() + x / tileColumns;
            picture[std::size_t(y) * columns + x] = tile < tiles ? value(tile, x % tileColumns, y % tileRows) : BLANK;
        }
    SyntheticDicom d = SyntheticDicom::image("MR", columns, rows);
    d.text(0x0008, 0x0008, "CS",
           kind == GRID ? "ORIGINAL\\PRIMARY\\DIFFUSION\\VFRAME" : "ORIGINAL\\PRIMARY\\M\\ND\\MOSAIC")
        .text(0x0020, 0x0037, "DS", triple(row) + "\\" + triple(column))
        .text(0x0028, 0x0030, "DS", exact(rowSpacing) + "\\" + exact(columnSpacing))
        .pixels16(picture);
    // image() has already written a thickness of 1, which stays when the step is given as BETWEEN.
    // THICKNESS overwrites it with the step, and the last way with 0.8 of it, such as 2 beside a
    // step of 2.5.
    if (stepGiven != THICKNESS)
        d.text(0x0018, 0x0088, "DS", exact(step));
    if (stepGiven != BETWEEN)
        d.text(0x0018, 0x0050, "DS", exact(stepGiven == THICKNESS ? step : step * 0.8));
    if (kind == GRID) {
        // Here each tile has its own position, so the one image() gave the whole picture is
        // removed.
        std::vector<SyntheticDicom> items;
        for (unsigned k = 0; k < tiles; ++k)
            items.push_back(SyntheticDicom::item().text(0x0020, 0x0032, "DS", triple(at(k, 0, 0))));
        return d.remove(0x0020, 0x0032)
            .text(0x0065, 0x0010, "LO", "UIH IMAGE HEADER")
            .text(0x0065, 0x1050, "DS", std::to_string(tiles))
            .sequence(0x0065, 0x1051, items);
    }
    // The picture placed as if its tiles lay in its middle.
    std::array<double, 3> corner = first;
    // Half the surplus of the picture over one tile, in mm. Four tiles of 3 columns make 6
    // columns, so at 1.75 mm the corner moves back (6 - 3) / 2 * 1.75 = 2.625 mm along the row. A
    // single tile moves nothing.
    for (int a = 0; a < 3; ++a)
        corner[a] -=
            (columns - tileColumns) / 2.0 * columnSpacing * row[a] + (rows - tileRows) / 2.0 * rowSpacing * column[a];
    d.text(0x0020, 0x0032, "DS", triple(corner));
    if (kind == OLDER_COUNT)
        return d.text(0x0019, 0x0010, "LO", "SIEMENS MR HEADER").us(0x0019, 0x100A, static_cast<std::uint16_t>(tiles));
    const std::array<double, 3> n = sliceDirection();
    char normal[3][32];
    for (int a = 0; a < 3; ++a)
        std::snprintf(normal[a], sizeof normal[a], "%.8f", n[a]);
    // The count is the second element, so a reader must step over the items of the first to reach
    // it. The normal has three values and three empty items, the times one item for each tile.
    const std::vector<unsigned char> csa =
        csaHeader({{"EchoLinePosition", "IS", {"64"}},
                   {"NumberOfImagesInMosaic", "US", {std::to_string(tiles)}},
                   {"SliceNormalVector", "FD", {normal[0], normal[1], normal[2]}, 3},
                   {"MosaicRefAcqTimes", "FD", std::vector<std::string>(tiles, "12.5"), 0}},
                  kind == CSA_SV10);
    return d.text(0x0029, 0x0010, "LO", "SIEMENS CSA HEADER").bytes(0x0029, 0x1010, "OB", csa);
}

std::vector<MosaicCase> mosaicCases()
{
    const Orientation orientations[] = {{"axial", {1, 0, 0}, {0, 1, 0}},
                                        {"coronal", {1, 0, 0}, {0, 0, -1}},
                                        {"sagittal", {0, 1, 0}, {0, 0, -1}},
                                        oblique()};
    const MosaicCase::Kind kinds[] = {MosaicCase::CSA_SV10, MosaicCase::CSA_OLDER_FORM, MosaicCase::GRID};
    // Indexed by Kind, so the names must keep the order of that enumeration.
    const char* const kindNames[] = {"sv10", "older_csa", "older_count", "grid"};
    const unsigned counts[] = {1, 2, 3, 4, 5, 8, 9, 10, 16, 17, 24, 25, 36, 48, 63, 64};
    std::vector<MosaicCase> cases;
    for (unsigned c = 0; c < std::size(counts); ++c)
        for (const bool descending : {false, true}) {
            // The descending case of a count takes the orientation two places on: 2 tiles are
            // coronal ascending and oblique descending.
            const Orientation& o = orientations[(c + (descending ? 2 : 0)) % 4];
            MosaicCase m;
            m.kind = kinds[(c + descending) % 3];
            m.tiles = counts[c];
            // Columns and rows go 3 x 4, 4 x 2, 5 x 3 in turn, never square, so exchanging the two
            // changes the picture's layout.
            m.tileColumns = 3 + c % 3;
            m.tileRows = 2 + (c + 2) % 3;
            m.descending = descending;
            m.row = o.row;
            m.column = o.column;
            m.rowSpacing = 1.5 + 0.25 * (c % 3);
            m.columnSpacing = 1.25 + 0.5 * (c % 2);
            m.step = 2 + 0.5 * (c % 4);
            // The same index picks the kind above, which ties each of those three kinds to one way
            // of giving the step; the older count, set below, meets all three.
            m.stepGiven = MosaicCase::Step((c + descending) % 3);
            m.first = {-60.5 + c, 40.25 - 2.0 * c, 12.75 + 3.0 * c};
            // The older count gives no sense of the slices: ascending is
            // what the loader takes.
            if (c % 4 == 3 && !descending)
                m.kind = MosaicCase::OLDER_COUNT;
            // Made only once the kind is final, or the older count's cases would bear another
            // kind's name.
            m.label = std::string(kindNames[m.kind]) + "_" + std::to_string(m.tiles) + "_tiles_" +
                      (descending ? "descending_" : "ascending_") + o.name;
            cases.push_back(m);
        }
    return cases;
}

} // namespace zorvtest
