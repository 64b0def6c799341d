#ifndef ZORV_DICOM_HEADER_H
#define ZORV_DICOM_HEADER_H

#include "zorvDicomFileFacts.h"

#include <cstdint>
#include <string>
#include <vector>

class zorvDicomHelperMessage;

// What GDCM's image reader made of one file, as the DICOM helper program
// hands it to the loader: whether it read the file, its media storage, the
// image description GDCM derived, and the attributes the loader reads
// itself, each as GDCM holds it (value representation and bytes).
struct zorvDicomHeader {
    struct Element {
        std::uint16_t group = 0;
        std::uint16_t element = 0;
        // gdcm::VR::VRType as GDCM set it (INVALID where an implicit file
        // gives none).
        std::uint64_t vr = 0;
        // A plain byte value (an empty element has none).
        bool hasValue = false;
        std::string bytes;
    };

    // The attributes the helper hands over: those the loader's own walk
    // keeps of the top-level data set (as value), which GDCM's must match.
    struct Wanted {
        std::uint16_t group;
        std::uint16_t element;
        const char* name;
        zorvDicomFileFacts::Value zorvDicomFileFacts::*value;
    };
    static const std::vector<Wanted>& wanted();
    // Longer values are cut: no attribute the loader reads comes near it.
    static constexpr std::size_t MAX_VALUE = 65536;

    // GDCM's image reader read the file as an image.
    bool read = false;
    // What it read of the data set when it did not: a file that holds no
    // image is still told apart by its media storage.
    bool dataSetEmpty = true;
    bool mediaStorageKnown = false;
    bool mediaStorageIsImage = false;
    std::vector<Element> elements;

    unsigned numberOfDimensions = 0;
    unsigned dimensions[3] = {0, 0, 0};
    double origin[3] = {0, 0, 0};
    double spacing[3] = {0, 0, 0};
    double directionCosines[6] = {0, 0, 0, 0, 0, 0};
    double slope = 1;
    double intercept = 0;
    unsigned samplesPerPixel = 0;
    unsigned bitsAllocated = 0;
    unsigned bitsStored = 0;
    unsigned highBit = 0;
    unsigned pixelRepresentation = 0;
    // gdcm::PixelFormat::ScalarType and its name.
    int scalarType = -1;
    std::string scalarTypeName;
    // gdcm::PhotometricInterpretation::PIType and its name.
    int photometric = 0;
    std::string photometricName;
    bool encapsulated = false;
    bool littleEndian = true;
    // GDCM's length of the decoded pixel data.
    std::uint64_t bufferLength = 0;
    // Pixel data held as a plain value, its length as stored, and its
    // length without the zero bytes that end it (padding some writers add).
    bool rawPixelData = false;
    std::uint64_t rawPixelLength = 0;
    std::uint64_t rawContentLength = 0;

    const Element* find(std::uint16_t group, std::uint16_t element) const;

    void encode(zorvDicomHelperMessage& message) const;
    // False when the message does not hold a whole header.
    bool decode(zorvDicomHelperMessage& message);
};

#endif
