/*
 * Finds the repeated images at each position and words the warning about them. The constructor
 * tests each image against the originals already found at its position, cheapest test first: how
 * the pixels are stored, the attributes that tell images apart, a digest of the pixels, then their
 * bytes. Pixel data is thus read only for pairs the headers leave undecided. The digests last as
 * long as the constructor runs; the list of copies stays, and without() subtracts it by pointer,
 * so it must be given the same Entry pointers as the constructor.
 */
#include "zorvSliceCopies.h"

#include "zorvDecimalString.h"
#include "zorvFileBytes.h"
#include "zorvFileNames.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

using Entry = zorvDicomWalkedFile;
using Facts = zorvDicomFileFacts;

// What tells images at one position apart, when it differs.
const Facts::Value Facts::*const TELLING[] = {&Facts::temporalPositionIndex, &Facts::temporalPositionIdentifier,
                                              &Facts::acquisitionNumber,     &Facts::diffusionBValue,
                                              &Facts::echoNumbers,           &Facts::echoTime,
                                              &Facts::inversionTime,         &Facts::triggerTime,
                                              &Facts::acquisitionTime,       &Facts::imageType};

// An attribute present in one file and absent from the other counts as a difference, even where
// the present value is empty.
bool sameValue(const Facts::Value& a, const Facts::Value& b)
{
    return a.present == b.present && zorvDecimalString::unpadded(a.bytes) == zorvDecimalString::unpadded(b.bytes);
}

// Empty when the file has no UID; copyOf checks for that, so two files without one are not said to
// share it.
std::string uidOf(const Entry& image)
{
    return image.facts.sopInstanceUid.present ? zorvDecimalString::unpadded(image.facts.sopInstanceUid.bytes)
                                              : std::string();
}

// The bytes of a file's pixel data as stored: its value, or for
// encapsulated data its items up to the end of the file's elements.
std::size_t storedPixelLength(const Facts& facts)
{
    // Content of 1000 bytes with pixel data from 400 on gives 600. An offset at or past the end
    // gives 0, which storedAlike refuses, instead of a subtraction that goes below zero.
    if (!facts.encapsulated)
        return facts.pixelDataLength;
    return facts.contentLength > facts.pixelDataOffset ? facts.contentLength - facts.pixelDataOffset : 0;
}

bool storedAlike(const Facts& a, const Facts& b)
{
    // Both files must have pixel data of one nonzero length, so two images with nothing stored are
    // not taken for copies of each other.
    return a.hasPixelData && b.hasPixelData && a.transferSyntax == b.transferSyntax && a.rows == b.rows &&
           a.columns == b.columns && a.samplesPerPixel == b.samplesPerPixel && a.bitsAllocated == b.bitsAllocated &&
           a.pixelRepresentation == b.pixelRepresentation && a.encapsulated == b.encapsulated &&
           storedPixelLength(a) == storedPixelLength(b) && storedPixelLength(a) > 0;
}

bool toldApart(const Facts& a, const Facts& b)
{
    // One differing attribute is enough to keep both images.
    return std::any_of(std::begin(TELLING), std::end(TELLING),
                       [&](const Facts::Value Facts::*field) { return !sameValue(a.*field, b.*field); });
}

} // namespace

// Each image's pixel data is read once for a digest, which images of
// other pixels all but always differ in; images of one digest are read
// again and compared byte for byte.
struct zorvSliceCopies::Pixels {
    // Keyed by the address of the entry, so the entries must stay where they are while this object
    // is in use.
    std::map<const Entry*, std::size_t> digests;

    static bool read(const Entry& image, std::string& bytes)
    {
        bytes.assign(storedPixelLength(image.facts), '\0');
        return zorvFileBytes::readAt(image.name, image.facts.pixelDataOffset, bytes.data(), bytes.size());
    }

    // 0 where the pixel data cannot be read.
    std::size_t digestOf(const Entry& image)
    {
        const auto found = digests.find(&image);
        // A failed read is remembered too, as 0, so an unreadable file is not tried again for each
        // comparison.
        if (found != digests.end())
            return found->second;
        std::string bytes;
        // Setting the lowest bit keeps 0 free to mean a failed read: a hash of 6 becomes 7, and 0
        // becomes 1. Hashes 6 and 7 then look alike, which costs a byte comparison in same() but
        // no wrong answer.
        const std::size_t digest = read(image, bytes) ? std::hash<std::string>()(bytes) | 1 : 0;
        return digests.emplace(&image, digest).first->second;
    }

    bool same(const Entry& a, const Entry& b)
    {
        const std::size_t digest = digestOf(a);
        if (digest == 0 || digest != digestOf(b))
            return false;
        std::string first;
        std::string second;
        // Only digests are kept, so both files are read again here. If either read fails now, the
        // images count as different and both stay in the series.
        return read(a, first) && read(b, second) && first == second;
    }
};

namespace {

// Why copy is a copy of original, or nothing: no attribute tells them
// apart, and their pixels are the same.
const char* copyOf(const Entry& copy, const Entry& original, zorvSliceCopies::Pixels& pixels)
{
    if (!storedAlike(copy.facts, original.facts) || toldApart(copy.facts, original.facts))
        return nullptr;
    if (!pixels.same(copy, original))
        return nullptr;
    // The UIDs choose the wording alone; by this point the image is already known to be a copy.
    const std::string uid = uidOf(copy);
    return !uid.empty() && uid == uidOf(original) ? "the same image, of one SOP Instance UID"
                                                  : "the same pixels under another SOP Instance UID";
}

} // namespace

zorvSliceCopies::zorvSliceCopies(const std::vector<std::vector<const Entry*>>& atPositions)
{
    Pixels pixels;
    const Entry* firstCopy = nullptr;
    const Entry* firstOriginal = nullptr;
    const char* firstWhy = nullptr;
    for (const std::vector<const Entry*>& images : atPositions) {
        // Starts empty for each position, so images at different positions are not compared,
        // however alike their pixels are.
        std::vector<const Entry*> originals;
        for (const Entry* image : images) {
            const char* why = nullptr;
            const Entry* original = nullptr;
            // Every original is tried, not just the first: with images A, B, A, B at one position,
            // A and B are both originals, and the fourth image matches only the second.
            for (const Entry* kept : originals)
                if ((why = copyOf(*image, *kept, pixels))) {
                    original = kept;
                    break;
                }
            // Still null when no original matched, or when there was none yet, as for the first
            // image of a position.
            if (!why) {
                originals.push_back(image);
                continue;
            }
            passedOver.push_back(image);
            // The first copy found serves as the example in the warning, with its original and the
            // reason.
            if (!firstCopy) {
                firstCopy = image;
                firstOriginal = original;
                firstWhy = why;
            }
        }
    }
    if (passedOver.empty())
        return;
    if (passedOver.size() == 1) {
        said = "The file " + firstCopy->name + " of this series is a copy of " + firstOriginal->name + " (" + firstWhy +
               "): it is passed over.";
        return;
    }
    std::vector<std::string> names;
    for (const Entry* copy : passedOver)
        names.push_back(copy->name);
    said = "The files " + zorvFileNames::listed(names) +
           " of this series are copies of other images at their positions (as " + firstCopy->name + " is of " +
           firstOriginal->name + ", " + firstWhy + "): they are passed over.";
}

std::vector<const zorvSliceCopies::Entry*> zorvSliceCopies::without(const std::vector<const Entry*>& images) const
{
    const std::set<const Entry*> copies(passedOver.begin(), passedOver.end());
    std::vector<const Entry*> rest;
    for (const Entry* image : images)
        if (!copies.count(image))
            rest.push_back(image);
    return rest;
}
