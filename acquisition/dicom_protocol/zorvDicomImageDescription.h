#ifndef ZORV_DICOM_IMAGE_DESCRIPTION_H
#define ZORV_DICOM_IMAGE_DESCRIPTION_H

#include <cstdint>
#include <string>

struct zorvDicomFileFacts;

// The image a file describes, by the loader's own reading of it (the walk
// of zorvDicomFileCheck): its size, frames and samples. Every value the
// loader records of a file's pixel data comes from here; the DICOM
// helper's answer must fit it (zorvDicomHelperReplyCheck), and of that
// answer the loader takes the decoded samples only.
struct zorvDicomImageDescription {
    static zorvDicomImageDescription of(const zorvDicomFileFacts& facts);

    // Columns and Rows, -1 where the file gives none.
    int columns = -1;
    int rows = -1;
    // Number of Frames as a plain count; 1 where the file gives none, 0
    // where it gives one that is no count (then GDCM's count stands).
    long frames = 1;
    // The samples of a pixel its Photometric Interpretation gives, as GDCM
    // reads them; where it names none GDCM knows, Samples per Pixel (1
    // where the file gives none). Bits Allocated (-1 where the file gives
    // none) and Pixel Representation (0 where it gives none).
    unsigned samplesPerPixel = 1;
    int bitsAllocated = -1;
    unsigned pixelRepresentation = 0;
    // The bits of a sample its value lies in: the file's Bits Stored and
    // High Bit where they lie inside the sample; all of its bits below Bits
    // Stored, or all of them, otherwise, as GDCM reads them.
    unsigned bitsStored = 0;
    unsigned highBit = 0;
    // gdcm::PixelFormat::ScalarType of such samples, and its name; -1 and
    // "UNKNOWN" for a Bits Allocated GDCM gives no type.
    int scalarType = -1;
    std::string scalarTypeName;
    // Photometric Interpretation without its padding, where it is one GDCM
    // knows; otherwise the one GDCM takes for such samples (MONOCHROME2 or
    // RGB), or none.
    std::string photometric;

    // Frames to stack: more than one.
    bool multiFrame() const { return frames > 1; }
    // 8 bits of a chroma pair shared by two pixels: what GDCM decodes the
    // pixel data into is half as long again as what it stores.
    bool subsampled() const;
    // Bytes of decoded pixel data, counted in 64 bits, for the frames given.
    std::uint64_t decodedLength(std::uint64_t frameCount) const;
    // "Bits Allocated 16, Pixel Representation 0": a message's words for
    // the sample format.
    std::string sampleFormatText() const;
};

#endif
