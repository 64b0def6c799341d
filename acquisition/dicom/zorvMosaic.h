#ifndef ZORV_MOSAIC_H
#define ZORV_MOSAIC_H

#include <cstddef>
#include <string>
#include <vector>

class zorvAcquisition;
struct zorvDicomFileFacts;

// The slices of a volume stored as the tiles of one picture, as two
// vendors write them, and the volume they are. Both lay the tiles out row
// after row from the top left, ceil(sqrt(count)) of them to a row and as
// many rows of them, each tile the picture's columns and rows divided by
// that number.
// - A mosaic (its Image Type holds MOSAIC) gives its count as the
//   NumberOfImagesInMosaic of its CSA Image Header Info or, in older
//   files, in (0019,xx0A) of "SIEMENS MR HEADER". Its Image Position places
//   the picture as if its tiles lay in its middle: the first slice's first
//   voxel lies half the difference of the picture's and a tile's columns
//   (rows) further along the rows (columns), times the Pixel Spacing. The
//   slices follow the CSA "SliceNormalVector" (else the normal of the
//   Image Orientation), the Spacing Between Slices apart (else the Slice
//   Thickness).
// - A grid (its Image Type holds VFRAME) gives its count in (0065,1050) and
//   no Image Position of the picture: each tile is placed by the Image
//   Position of its item of (0065,1051). The tiles stack along the normal
//   and are held to the rules of a series' slices.
class zorvMosaic {
public:
    // Whether a file's picture holds such tiles.
    static bool holds(const zorvDicomFileFacts& facts);
    // What such a file holds, as a series' warning names it ("a mosaic of
    // 48 slices", "a grid of 12 slices"; without the count where it gives
    // none that is one).
    static std::string kindOf(const zorvDicomFileFacts& facts);

    // The tiles of a file of one picture, whose geometry the record holds
    // as the header extraction read it: the record is given the volume's
    // dimensions, origin, step and normal, with a warning where the file
    // leaves one of them unsaid. A file whose tiles, or where they lie,
    // cannot be told is refused (std::runtime_error) with the reason.
    static zorvMosaic placeOn(const zorvDicomFileFacts& facts, const std::string& name, zorvAcquisition& record);

    // The bytes of the volume of a picture of pictureLength bytes.
    std::size_t volumeLength(std::size_t pictureLength) const;
    // The picture's pixels (pictureLength bytes) put in the volume's order
    // into volume (volumeLength bytes): tile after tile as they stack, each
    // row after row.
    void unpack(const char* picture, std::size_t pictureLength, char* volume) const;

private:
    zorvMosaic(std::size_t columns, std::size_t rows, std::size_t perRow, std::vector<std::size_t> order);

    // Of the picture.
    std::size_t columns;
    std::size_t rows;
    // Tiles to a row, and rows of them.
    std::size_t perRow;
    // The stored tile that stacks k-th.
    std::vector<std::size_t> order;
};

#endif
