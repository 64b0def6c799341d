#ifndef ZORV_DICOM_WALKED_FILE_H
#define ZORV_DICOM_WALKED_FILE_H

#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvValueMultiplicity.h"

#include <cstdint>
#include <string>
#include <vector>

// A file as the loader's own walk (zorvDicomFileCheck) found it, and what
// its facts say of the image it holds. Every step of a load reads a file's
// elements from here, never from GDCM's answer: the directory scan walks
// each file of a folder once, and a single file is walked as it is opened.
struct zorvDicomWalkedFile {
    std::string name;
    zorvDicomFileCheck::Verdict verdict = zorvDicomFileCheck::NOT_DICOM;
    // What the walk found wrong, for a file that is not readable.
    std::string reason;
    zorvDicomFileFacts facts;
    // Values of more numbers than they hold, cut to their first ones.
    std::vector<zorvValueMultiplicity::Cut> cuts;

    static zorvDicomWalkedFile walk(const std::string& name);

    // A DICOM file whose SOP class is an image's (or, without a SOP class,
    // that holds pixel data).
    bool isImage() const;

    // A file whose SOP class is known and is no image's (a DICOMDIR, a
    // report): GDCM's image reader need not, and must not, see it.
    static bool isKnownNonImage(const zorvDicomFileFacts& facts);
    // Its Modality as a trimmed text, empty when absent.
    static std::string modalityOf(const zorvDicomFileFacts& facts);
    // Whether one of the values of its Image Type is value.
    static bool imageTypeHolds(const zorvDicomFileFacts& facts, const std::string& value);
    // Its Photometric Interpretation without padding, empty when absent.
    static std::string photometricOf(const zorvDicomFileFacts& facts);
    // Pixel data that can be read as it lies in the file, without GDCM.
    static bool readableInPlace(const zorvDicomFileFacts& facts);
    // The frames of a file, as its Number of Frames gives them (one where
    // it gives none, or none that is a count).
    static std::uint64_t framesOf(const zorvDicomFileFacts& facts);
    // The bytes of a file's decoded pixel data, as its facts give them.
    static std::uint64_t pixelLengthOf(const zorvDicomFileFacts& facts);
    // A file's Series Instance UID as loads compare them: padding, a NUL or
    // (wrongly but commonly) a blank, left out.
    static std::string seriesUidOf(const zorvDicomFileFacts& facts);
};

#endif
