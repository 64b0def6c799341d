#ifndef ZORV_PIXEL_SPACING_SOURCE_H
#define ZORV_PIXEL_SPACING_SOURCE_H

#include "zorvDicomFileFacts.h"

#include <string>

// Where the spacing between the columns and rows of a file without Pixel
// Spacing comes from, as the standard gives it for its modality. A
// cross-sectional image (CT, MR, PET, NM) lies in the patient by its Pixel
// Spacing alone: an Imager Pixel Spacing (at the detector) or a Nominal
// Scanned Pixel Spacing (of a scanned film) says nothing of it, so such a
// file is shown at 1 x 1 mm by the loader's own rule, whatever the DICOM
// reader answers. Other images take the DICOM reader's spacing, which must
// be one of the file's elements (zorvDicomHelperReplyCheck).
class zorvPixelSpacingSource {
public:
    // Whether the file's SOP class (or, without one, its modality) places
    // its pixels by Pixel Spacing only.
    static bool pixelSpacingOnly(const zorvDicomFileFacts& facts);
    // Whether a step between frames is the file's Frame Time: a step in
    // milliseconds, which places no frame in space.
    static bool isFrameTime(const zorvDicomFileFacts& facts, double step);
    // What the record says of a spacing of x by y taken for a file without
    // Pixel Spacing that gives one of the other elements: which element it
    // was, or that none was; empty where the file gives none of them.
    static std::string warning(const zorvDicomFileFacts& facts, const std::string& fileName, double x, double y);
};

#endif
