#ifndef ZORV_SERIES_GEOMETRY_H
#define ZORV_SERIES_GEOMETRY_H

#include "zorvDicomFileFacts.h"

#include <string>
#include <vector>

// Whether the slices of a series, in the order they stack, are one regular
// grid: every slice placed by a finite Image Position, all in one
// orientation, at distinct positions along the slice normal that run one
// way, evenly spaced, each with the first one's Pixel Spacing. Stacked otherwise, a series would show distances and
// anatomy that are not the patient's. A series that is not one grid is
// refused with the reason and the files it concerns; one whose slices are
// parallel and in order but unevenly spaced loads with a warning, and so
// does one whose slices give no position at all. The orientation of one
// file is checked here too. No GDCM: the texts are the files' own.
class zorvSeriesGeometry {
public:
    // An Image Position or Image Orientation as the file stores it;
    // absent when the file lacks it or holds it empty.
    struct Text {
        bool present = false;
        std::string value;
    };

    struct Slice {
        std::string name;
        Text position;
        Text orientation;
        Text pixelSpacing;
    };

    // A value the file check read, as a text of the geometry; a slice of a
    // file's own Image Position, Image Orientation and Pixel Spacing.
    static Text textOf(const zorvDicomFileFacts::Value& value);
    static Slice sliceOf(const std::string& name, const zorvDicomFileFacts& facts);
    // Whether two Image Orientations are one, as the loader takes them.
    static bool sameOrientation(const Text& a, const Text& b);

    struct Verdict {
        // Why the slices are not one volume; empty when they load.
        std::string refusal;
        // When they load: the distance between slices along the normal and
        // whether they stack against it.
        double spacing = 0;
        bool againstNormal = false;
        // Every slice lies within the tolerance of its place on the evenly
        // spaced grid fitted to all of them (zorvSliceGrid).
        bool even = false;
        // Of an even stack: where the first slice's place on that grid lies
        // from the first slice's own position, along the normal, in mm.
        double firstOffset = 0;
        std::vector<std::string> warnings;
    };

    // Every slice lies within this fraction of the spacing of its place on
    // the evenly spaced grid fitted to the whole stack, or within
    // POSITION_ROUNDING_MM where that is more (positions written to a tenth
    // of a millimetre stay within it), but never further than
    // GAP_TOLERANCE_LIMIT of the spacing (a missing slice lies about half
    // a spacing off).
    static constexpr double GAP_TOLERANCE = 0.01;
    static constexpr double POSITION_ROUNDING_MM = 0.1;
    static constexpr double GAP_TOLERANCE_LIMIT = 0.1;
    // Two slices closer than this (or than GAP_TOLERANCE of the spacing)
    // lie at one position.
    static constexpr double SAME_POSITION_MM = 0.001;
    // Slices share an orientation when no cosine differs by more.
    static constexpr double ORIENTATION_TOLERANCE = 1e-4;
    // Row and column directions are unit vectors when their lengths are
    // off by no more; it also bounds the rounding a file's cosines are
    // allowed, however few their digits.
    static constexpr double ORTHONORMAL_TOLERANCE = 1e-3;
    // Row and column directions whose angle's cosine is within this are
    // taken as perpendicular: files store their cosines rounded. Beyond it
    // they are no orientation.
    static constexpr double PERPENDICULAR_TOLERANCE = 0.01;

    // The images of a stack in a message's words: the files of a series,
    // or the frames of a multi-frame file (their names say "frame k of").
    struct Wording {
        // Before a name and before two names: "file ", "files ".
        const char* one;
        const char* two;
        // The stack as a whole, and its images: "series", "slices of this series".
        const char* whole;
        const char* images;
        // "No file of this series", and in what order such images stack.
        const char* noneGives;
        const char* unplacedOrder;
    };
    static const Wording SERIES;
    static const Wording FRAMES;

    // Slices whose positions move along the rows or columns from one to the
    // next by more than this, first to last, are sheared (a tilted gantry).
    static constexpr double SHEAR_MM = POSITION_ROUNDING_MM;
    // Two Pixel Spacings are one when each value is within this fraction
    // of the other's.
    static constexpr double PIXEL_SPACING_TOLERANCE = 1e-4;

    // slices in stacking order; normal: the slice normal of the first
    // slice's orientation as the record took it; unplacedSpacing: the
    // spacing of slices that give no position (what the first file
    // declares); passedOver: files of the series the load passed over,
    // named where they fall into a gap.
    static Verdict check(const std::vector<Slice>& slices, const double normal[3], double unplacedSpacing,
                         const std::vector<Slice>& passedOver, const Wording& wording = SERIES);

    // The order in which slices stack along the normal, in the sense from
    // the first to the last; as they are when one gives no position.
    static std::vector<std::size_t> orderAlongNormal(const std::vector<Slice>& slices, const double normal[3]);

    // An Image Orientation's six direction cosines (row direction, then
    // column direction) as the loader takes them, always two perpendicular
    // unit vectors: the row brought to unit length, the column made
    // perpendicular to it and unit, so that the volume's matrix is a
    // rotation. Directions further off perpendicular than
    // PERPENDICULAR_TOLERANCE are no orientation.
    struct Orientation {
        // What keeps them from being an orientation, in words that follow
        // the value ("is all zero"); empty when they are one.
        std::string fault;
        // A cosine was changed by more than the rounding of the value's
        // digits, and the change is to be told.
        bool normalised = false;
        // Of a normalised one: the column was turned to be perpendicular
        // to the row (else the directions were only brought to unit length).
        bool perpendicularised = false;
        double cosines[6] = {0, 0, 0, 0, 0, 0};
        // "is not of unit length: it is taken as (1, 0, 0), (0, 1, 0)",
        // words that follow the value, for a normalised one.
        std::string normalisedText() const;
    };
    static Orientation orientationOf(const std::string& text);
    // rounding: how far each cosine may lie from its true value by the
    // digits it is written to; changes within it are not told.
    static Orientation orientationOf(const double cosines[6], double rounding = ORTHONORMAL_TOLERANCE);
};

#endif
