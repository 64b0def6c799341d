/*
 * Reads single frames of Pixel Data straight from a file into the caller's buffer, either as
 * stored or decoded from RLE. readable tells from the file's facts whether this is possible, and
 * read then does it, going to readRle for encapsulated data and swapping bytes of big-endian data.
 * Errors come back as words that continue a sentence about the file; an empty string means the
 * frame was read.
 */
#include "zorvStoredFrames.h"

#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFileBytes.h"
#include "zorvRleDecoder.h"

#include <algorithm>
#include <memory>

namespace {

const char* const EXPLICIT_BIG_ENDIAN = "1.2.840.10008.1.2.2";
const char* const RLE_LOSSLESS = "1.2.840.10008.1.2.5";

// Samples of 8 or 16 bits, of a pixel layout the volume record holds
// (subsampled chroma needs GDCM's expansion).
bool plainSamples(const zorvDicomFileFacts& facts)
{
    const std::string pi = zorvDicomWalkedFile::photometricOf(facts);
    return (facts.bitsAllocated == 8 || facts.bitsAllocated == 16) && facts.rows > 0 && facts.columns > 0 &&
           pi != "YBR_FULL_422" && pi != "YBR_PARTIAL_422" && !facts.swappedByteOrder;
}

bool bigEndianNative(const zorvDicomFileFacts& facts)
{
    return facts.transferSyntax == EXPLICIT_BIG_ENDIAN && facts.pixelDataBigEndian && !facts.encapsulated &&
           facts.pixelDataWord != 0 && plainSamples(facts);
}

// One fragment a frame after the Basic Offset Table, as the standard has
// RLE data stored.
bool rle(const zorvDicomFileFacts& facts)
{
    // The extra entry is the Basic Offset Table, so 10 frames need 11 fragments. readRle finds a
    // frame by this count alone, which fails once a frame is split over several fragments.
    return facts.transferSyntax == RLE_LOSSLESS && facts.encapsulated &&
           facts.fragments.size() == zorvDicomWalkedFile::framesOf(facts) + 1 && plainSamples(facts);
}

} // namespace

const char* const zorvStoredFrames::CANNOT_BE_READ = "it cannot be read";

bool zorvStoredFrames::native(const zorvDicomFileFacts& facts)
{
    return zorvDicomWalkedFile::readableInPlace(facts) || bigEndianNative(facts);
}

// To be asked before read, which takes encapsulated data to be RLE without looking at the transfer
// syntax and checks neither the frame number nor the size of out.
bool zorvStoredFrames::readable(const zorvDicomFileFacts& facts)
{
    return native(facts) || rle(facts);
}

std::string zorvStoredFrames::read(const std::string& fileName, const zorvDicomFileFacts& facts, std::size_t frame,
                                   std::size_t frameLength, char* out)
{
    if (facts.encapsulated)
        return readRle(fileName, facts, frame, frameLength, out);
    // Native frames lie back to back: with frames of 1000 bytes, frame 3 starts 3000 bytes into
    // the Pixel Data.
    if (!zorvFileBytes::readAt(fileName, facts.pixelDataOffset + frame * frameLength, out, frameLength))
        return CANNOT_BE_READ;
    // The wider of sample and stored word decides: 8-bit samples stored in 16-bit words have to be
    // swapped in pairs too.
    if (facts.pixelDataBigEndian)
        swapBytes(out, frameLength, std::max(unsigned(facts.bitsAllocated) / 8, facts.pixelDataWord));
    return std::string();
}

void zorvStoredFrames::swapBytes(char* samples, std::size_t length, unsigned width)
{
    if (width != 2)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(samples);
    for (std::size_t k = 0; k + 1 < length; k += 2)
        std::swap(bytes[k], bytes[k + 1]);
}

std::string zorvStoredFrames::readRle(const std::string& fileName, const zorvDicomFileFacts& facts, std::size_t frame,
                                      std::size_t frameLength, char* out)
{
    const zorvDicomFileFacts::Fragment& fragment = facts.fragments[frame + 1];
    const zorvRleDecoder::Image image{unsigned(facts.rows), unsigned(facts.columns),
                                      unsigned(zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1)),
                                      unsigned(facts.bitsAllocated) / 8};
    // decodeFrame is not told how large out is, so the image's own size must match frameLength
    // before anything is decoded.
    if (zorvRleDecoder::frameLength(image) != frameLength)
        return "its RLE data does not fit the image";
    if (fragment.length == 0)
        return "its RLE data holds an empty fragment";
    const std::unique_ptr<char[]> encoded(new char[fragment.length]);
    if (!zorvFileBytes::readAt(fileName, fragment.offset, encoded.get(), fragment.length))
        return CANNOT_BE_READ;
    const std::string why = zorvRleDecoder::decodeFrame(image, reinterpret_cast<const unsigned char*>(encoded.get()),
                                                        fragment.length, reinterpret_cast<unsigned char*>(out));
    return why.empty() ? why : "its RLE data " + why;
}
