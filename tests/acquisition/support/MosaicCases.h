#ifndef ZORV_TESTS_MOSAIC_CASES_H
#define ZORV_TESTS_MOSAIC_CASES_H

#include "SyntheticDicom.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zorvtest {

// A CSA header as one vendor writes it into (0029,1010): its elements in
// order, each with its VR and values (texts), in the "SV10" form or the
// older one without a signature. An element of a value multiplicity has
// at least six items, those after its values empty, as the vendor writes
// them; one of multiplicity 0 has an item for each value.
struct CsaElement {
    std::string name;
    std::string vr;
    std::vector<std::string> values;
    unsigned multiplicity = 1;
};
std::vector<unsigned char> csaHeader(const std::vector<CsaElement>& elements, bool sv10 = true);

// The slices of a volume written as the tiles of one picture, and the
// truth a load must give: every voxel's value and where it lies, computed
// from the case's own parameters.
struct MosaicCase {
    // How the file tells its tiles: the count (and SliceNormalVector) in a
    // CSA header of either form; the older count (0019,100A) alone; or
    // another vendor's grid, each tile placed by an item of (0065,1051).
    enum Kind { CSA_SV10, CSA_OLDER_FORM, OLDER_COUNT, GRID };
    // The step between slices as Spacing Between Slices, as Slice
    // Thickness (with no Spacing Between Slices), or as the Spacing
    // Between Slices beside a Slice Thickness that differs from it.
    enum Step { BETWEEN, THICKNESS, BETWEEN_AND_THINNER };

    std::string label;
    Kind kind;
    unsigned tiles;
    unsigned tileColumns;
    unsigned tileRows;
    // The slices' sense: along the normal of the cosines (row x column), or
    // against it.
    bool descending;
    // Row and column direction cosines.
    std::array<double, 3> row;
    std::array<double, 3> column;
    // Between rows and between columns, and between slices (mm).
    double rowSpacing;
    double columnSpacing;
    double step;
    Step stepGiven;
    // Where the first voxel of the first slice lies.
    std::array<double, 3> first;
    // The value of that voxel; the others count up from it.
    std::uint16_t base = 1;

    // Tiles to a row of the picture, and rows of them.
    unsigned perRow() const;
    unsigned pictureColumns() const { return perRow() * tileColumns; }
    unsigned pictureRows() const { return perRow() * tileRows; }
    // The unit vector the slices follow: the normal, or against it.
    std::array<double, 3> sliceDirection() const;
    // Voxel (i, j) of slice k: its value, and where it lies.
    std::uint16_t value(unsigned k, unsigned i, unsigned j) const;
    std::array<double, 3> at(unsigned k, unsigned i, unsigned j) const;
    // The file as the vendor writes it: the picture of the tiles (those
    // past the last slice hold BLANK), its header and private elements.
    SyntheticDicom file() const;

    static constexpr std::uint16_t BLANK = 60000;
};

// Mosaics of 1 to 64 tiles, of every kind, in axial, coronal, sagittal and
// oblique orientations, their slices ascending and descending, with the
// step given every way.
std::vector<MosaicCase> mosaicCases();

inline void PrintTo(const MosaicCase& c, std::ostream* os)
{
    *os << c.label;
}

} // namespace zorvtest

#endif
