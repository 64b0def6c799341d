/*
 * Works out, from the facts gathered about a DICOM file, the image description GDCM would give:
 * size, frames, photometric interpretation, samples, bit layout and scalar type. The steps in of
 * build on each other: the photometric interpretation decides the samples, and Bits Allocated
 * limits the stored bits, from which the high bit follows. The remaining methods read the finished
 * description, to size the decoded pixels or to name the sample format in a text.
 */
#include "zorvDicomImageDescription.h"

#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameCount.h"
#include "zorvStoredBits.h"

#include <gdcmPixelFormat.h>

#include <cstdlib>

namespace {

// Number of Frames as a plain count (padding aside), else 0.
long framesOf(const zorvDicomFileFacts::Value& value)
{
    // A file without the attribute has one frame, which differs from one whose value is unusable
    // and gives 0.
    if (!value.present)
        return 1;
    char* end = nullptr;
    const long frames = std::strtol(value.bytes.c_str(), &end, 10);
    // Whatever follows the number must be spaces: "12 " gives 12, while "12a" gives 0. An empty
    // value has no digits and ends up as 0 as well.
    for (; end && *end; ++end)
        if (*end != ' ')
            return 0;
    return frames > 0 ? frames : 0;
}

// One row for each supported Bits Allocated, with GDCM's scalar type and its name for unsigned and
// for signed samples. A single bit has no signed form, so its row holds the same type twice.
struct Type {
    int bits;
    int unsignedType;
    int signedType;
    const char* unsignedName;
    const char* signedName;
};

// The types GDCM gives samples of Bits Allocated and Pixel Representation.
const Type TYPES[] = {{1, gdcm::PixelFormat::SINGLEBIT, gdcm::PixelFormat::SINGLEBIT, "SINGLEBIT", "SINGLEBIT"},
                      {8, gdcm::PixelFormat::UINT8, gdcm::PixelFormat::INT8, "UINT8", "INT8"},
                      {12, gdcm::PixelFormat::UINT12, gdcm::PixelFormat::INT12, "UINT12", "INT12"},
                      {16, gdcm::PixelFormat::UINT16, gdcm::PixelFormat::INT16, "UINT16", "INT16"},
                      {32, gdcm::PixelFormat::UINT32, gdcm::PixelFormat::INT32, "UINT32", "INT32"},
                      {64, gdcm::PixelFormat::UINT64, gdcm::PixelFormat::INT64, "UINT64", "INT64"}};

// The samples a pixel of a Photometric Interpretation has, which GDCM
// takes over the file's Samples per Pixel; 0 for one GDCM does not know.
unsigned samplesOf(const std::string& photometric)
{
    static const std::pair<const char*, unsigned> known[] = {{"MONOCHROME1", 1},
                                                             {"MONOCHROME2", 1},
                                                             {"PALETTE COLOR", 1},
                                                             {"RGB", 3},
                                                             {"HSV", 3},
                                                             {"YBR_FULL", 3},
                                                             {"YBR_FULL_422", 3},
                                                             {"YBR_PARTIAL_422", 3},
                                                             {"YBR_PARTIAL_420", 3},
                                                             {"YBR_ICT", 3},
                                                             {"YBR_RCT", 3},
                                                             {"ARGB", 4},
                                                             {"CMYK", 4}};
    // The match is exact, so case or padding left in the text makes a name unknown.
    for (const auto& [name, samples] : known)
        if (photometric == name)
            return samples;
    return 0;
}

} // namespace

zorvDicomImageDescription zorvDicomImageDescription::of(const zorvDicomFileFacts& facts)
{
    zorvDicomImageDescription image;
    image.columns = facts.columns;
    image.rows = facts.rows;
    const std::uint64_t items = zorvFrameCount::fromItems(facts);
    // A count taken from the items goes before Number of Frames, which is used only when that
    // count is 0.
    image.frames = items ? long(items) : framesOf(facts.numberOfFrames);
    image.photometric = zorvDicomWalkedFile::photometricOf(facts);
    const unsigned given = samplesOf(image.photometric);
    // A known interpretation overrides the file: RGB gives 3 samples even if the file says 1.
    // Otherwise the file's own number is used, with 1 as the fallback.
    image.samplesPerPixel = given ? given : unsigned(zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1));
    // One GDCM does not know it takes by the samples.
    if (!given)
        image.photometric = image.samplesPerPixel == 1 ? "MONOCHROME2" : image.samplesPerPixel == 3 ? "RGB" : "";
    image.bitsAllocated = facts.bitsAllocated;
    image.pixelRepresentation = unsigned(zorvDicomFileFacts::valueOr(facts.pixelRepresentation, 0));
    const unsigned allocated = unsigned(zorvDicomFileFacts::valueOr(facts.bitsAllocated, 0));
    const zorvStoredBits own = zorvStoredBits::of(facts, allocated);
    // Without a valid layout of its own, the file's Bits Stored counts if it lies between 1 and
    // Bits Allocated: 12 of 16 stays 12, but 20 of 16 becomes 16. The test for at least 1 comes
    // first, as a negative number would turn huge in the cast.
    image.bitsStored = own.valid()                                                        ? own.stored
                       : facts.bitsStored >= 1 && unsigned(facts.bitsStored) <= allocated ? unsigned(facts.bitsStored)
                                                                                          : allocated;
    // Derived from the stored bits chosen above, so 12 gives 11. Zero stored bits give 0, as the
    // unsigned subtraction would wrap.
    image.highBit = own.valid() ? own.highBit : image.bitsStored > 0 ? image.bitsStored - 1 : 0;
    // Stays in place when no row matches Bits Allocated; scalarType then keeps its initial value
    // too.
    image.scalarTypeName = "UNKNOWN";
    for (const Type& type : TYPES) {
        if (type.bits != facts.bitsAllocated)
            continue;
        // Only 1 means signed. With 16 bits allocated that gives INT16, and any other value
        // UINT16.
        const bool isSigned = image.pixelRepresentation == 1;
        image.scalarType = isSigned ? type.signedType : type.unsignedType;
        image.scalarTypeName = isSigned ? type.signedName : type.unsignedName;
    }
    return image;
}

bool zorvDicomImageDescription::subsampled() const
{
    // Only the two 4:2:2 interpretations count here; YBR_PARTIAL_420 gives false.
    return photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422";
}

std::uint64_t zorvDicomImageDescription::decodedLength(std::uint64_t frameCount) const
{
    // Each factor is widened before multiplying, so the product is formed in 64 bits. A negative
    // size counts as 0 and makes the whole length 0. One frame of 512 by 512 pixels with one
    // 16-bit sample gives 512 * 512 * 1 * 1 * 2 = 524288 bytes.
    return std::uint64_t(columns < 0 ? 0 : columns) * std::uint64_t(rows < 0 ? 0 : rows) * frameCount *
           samplesPerPixel * std::uint64_t(bitsAllocated < 0 ? 0 : bitsAllocated / 8);
}

std::string zorvDicomImageDescription::sampleFormatText() const
{
    return "Bits Allocated " + std::to_string(bitsAllocated) + ", Pixel Representation " +
           std::to_string(pixelRepresentation);
}
