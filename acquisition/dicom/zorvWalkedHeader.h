#ifndef ZORV_WALKED_HEADER_H
#define ZORV_WALKED_HEADER_H

#include <memory>

struct zorvDicomHeader;
struct zorvDicomWalkedFile;

// The header of a file whose pixel data the loader reads itself (native or
// RLE, zorvStoredFrames), as the loader's own walk gives it, so that no
// DICOM helper starts for it. Only a file whose walk places everything the
// load takes from a header qualifies: an image of a SOP class GDCM's table
// names, of whole-byte samples, whose Image Position, Image Orientation and
// Pixel Spacing (and, of several frames, their step) the file gives, and
// none of the values GDCM refuses. For any other file GDCM's reading in the
// helper stands, rather than a guess at what GDCM would have derived.
class zorvWalkedHeader {
public:
    // The walk's header, or null where GDCM's is needed.
    static std::shared_ptr<const zorvDicomHeader> of(const zorvDicomWalkedFile& walked);

private:
    // Whether the header extraction takes the file's origin, spacing and
    // orientation from its own elements alone.
    static bool placedByItsOwnElements(const zorvDicomWalkedFile& walked, long frames);
};

#endif
