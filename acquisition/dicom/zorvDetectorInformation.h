#ifndef ZORV_DETECTOR_INFORMATION_H
#define ZORV_DETECTOR_INFORMATION_H

#include "zorvDicomFileFacts.h"

#include <vector>

// An NM image gives where its frames lie in its Detector Information
// Sequence (its first item's Image Position and Image Orientation), not at
// its top level. The loader reads them itself: the DICOM reader's origin
// and orientation of such a file are never taken for the file's.
class zorvDetectorInformation {
public:
    // The three coordinates of the first item's Image Position, or none
    // where the file is no NM image or gives no such position.
    static std::vector<double> position(const zorvDicomFileFacts& facts);
    // The first item's Image Orientation (as the file gives it), or null.
    static const zorvDicomFileFacts::Value* orientation(const zorvDicomFileFacts& facts);

private:
    static bool placesByDetector(const zorvDicomFileFacts& facts);
};

#endif
