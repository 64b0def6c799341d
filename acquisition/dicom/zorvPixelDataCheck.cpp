#include "zorvPixelDataCheck.h"

#include "zorvDicomFileHandle.h"
#include "zorvFileBytes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Stored bytes of a frame whose chroma is subsampled horizontally take two
// thirds of what GDCM hands out after expanding it.
std::uint64_t storedLengthOf(const zorvDicomImageDescription& image, std::uint64_t decodedLength)
{
    return image.subsampled() ? decodedLength / 3 * 2 : decodedLength;
}

// How many bytes of image a byte of compressed data can give, and up to
// what claim an image is decoded whatever its data holds. An RLE run of two
// bytes gives at most 128, and lossless JPEG spends at least a bit on a
// sample: bounds no image can pass, so they hold for any claim. The other
// codecs have no such bound; beyond 32 MB one that no real image comes near
// keeps GDCM from filling memory on a header's word.
struct Expansion {
    std::uint64_t ratio;
    std::uint64_t anyClaim;
};

Expansion expansionOf(const std::string& transferSyntax)
{
    if (transferSyntax == "1.2.840.10008.1.2.5")
        return {64, 0};
    if (transferSyntax == "1.2.840.10008.1.2.4.57" || transferSyntax == "1.2.840.10008.1.2.4.70")
        return {16, 0};
    return {1024, std::uint64_t(32) << 20};
}

// Where the walk found native pixel data in the file: little endian as
// the loader reads it in place, or big endian (elsewhere, deflated say, its
// offsets are not the file's).
bool liesInTheFile(const zorvDicomFileFacts& facts)
{
    return facts.pixelDataInPlace || facts.transferSyntax == "1.2.840.10008.1.2.2";
}

} // namespace

// Whether the count bytes of a file from offset on are all zero (or cannot
// be read, which the read of the pixel data then reports).
bool zorvPixelDataCheck::zeroAt(const std::string& fileName, std::uint64_t offset, std::uint64_t count)
{
    std::vector<char> bytes(std::size_t(std::min<std::uint64_t>(count, 1 << 16)));
    for (std::uint64_t done = 0; done < count; done += bytes.size()) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), count - done));
        if (!zorvFileBytes::readAt(fileName, std::size_t(offset + done), bytes.data(), n))
            return true;
        if (std::any_of(bytes.begin(), bytes.begin() + long(n), [](char b) { return b != 0; }))
            return false;
    }
    return true;
}

// Why an image's pixel data cannot be what its header says, or nothing:
// too large for the record (its loaded bytes; a multi-frame file may keep
// some of its frames), raw data shorter than the dimensions need, or
// compressed data too short to hold the image.
std::string zorvPixelDataCheck::problem(const zorvDicomFileHandle& file, const std::string& name, std::uint64_t loaded)
{
    const zorvDicomFileFacts& facts = file.walk.facts;
    const std::uint64_t length = file.decodedLength();
    if (loaded > std::numeric_limits<std::uint32_t>::max())
        return "The image of " + name + " is too large to be loaded!";
    if (!facts.encapsulated) {
        const std::uint64_t stored = storedLengthOf(file.description, length);
        if (facts.pixelDataLength < stored)
            return "The Pixel Data of " + name + " is shorter than its dimensions need!";
        // Where the file's bytes after the image are no more than its zero
        // padding, the reader's count of the bytes before the padding must
        // be one they bear out. (Where they are more, the image is read
        // from the first bytes: longer.)
        const std::uint64_t padded = stored + stored % 2;
        if (liesInTheFile(facts) && file.header->rawPixelData && file.header->rawContentLength > padded &&
            !longer(facts, name, stored))
            return name + ": the DICOM reader's answer does not fit the file: it gives " +
                   std::to_string(file.header->rawContentLength) + " bytes of Pixel Data before its zero padding, " +
                   "where the file holds only zeros after the " + std::to_string(padded) + " its image takes";
    } else if (length > expansionOf(facts.transferSyntax).anyClaim &&
               length / expansionOf(facts.transferSyntax).ratio > facts.contentLength) {
        return "The Pixel Data of " + name + " cannot hold the image its header describes!";
    }
    return std::string();
}

// Where raw data lies in the file, its bytes after the image are looked at
// here; elsewhere (deflated, say) GDCM's count of them before its zero
// padding stands, which the file's length bounds.
bool zorvPixelDataCheck::longer(const zorvDicomFileHandle& file, const std::string& name)
{
    const zorvDicomFileFacts& facts = file.walk.facts;
    if (facts.encapsulated)
        return false;
    const std::uint64_t stored = storedLengthOf(file.description, file.decodedLength());
    if (liesInTheFile(facts))
        return longer(facts, name, stored);
    return (file.header->rawPixelData ? file.header->rawContentLength : facts.pixelDataLength) > stored + stored % 2;
}

bool zorvPixelDataCheck::longer(const zorvDicomFileFacts& facts, const std::string& name, std::uint64_t stored)
{
    const std::uint64_t padded = stored + stored % 2;
    return facts.pixelDataLength > padded &&
           !zeroAt(name, facts.pixelDataOffset + padded, facts.pixelDataLength - padded);
}

std::string zorvPixelDataCheck::longerWarning(const std::string& name, std::size_t more)
{
    return "The Pixel Data of " + name + " is longer than its dimensions need" +
           (more ? ", as are those of " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
                       " of this series"
                 : std::string()) +
           ": the image is read from its first bytes, and what follows them is left out.";
}

// Why the viewer does not show an image of these samples.
std::string zorvPixelDataCheck::unshownSamples(const zorvDicomImageDescription& image)
{
    const std::string bits = std::to_string(image.bitsAllocated) + (image.bitsAllocated == 1 ? " bit" : " bits");
    return "its samples are of " + bits + " (" + image.scalarTypeName +
           "); the viewer shows images of 8- or 16-bit integer samples";
}
