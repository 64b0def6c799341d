/*
 * Judges from the facts gathered on a file's header whether its image can belong to a volume, and
 * words the reason where it cannot. notAVolume asks tiles first, then cine, and only then weighs
 * modality, SOP class and frame count for an image that placed finds without a position. An empty
 * string means no objection, so callers test for emptiness, and taken turns that into a yes or no.
 * Nothing is kept between calls.
 */
#include "zorvImageKind.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomText.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameValues.h"
#include "zorvModality.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The uid is compared whole, so a UID that merely begins with a listed one does not match; the
// name goes into the refusal as it stands.
struct SopClassName {
    const char* uid;
    const char* name;
};

// The SOP classes of projection images: radiographs, angiograms and
// fluoroscopy, whose pixels lie on a detector, not in the patient.
const SopClassName PROJECTION_CLASSES[] = {{"1.2.840.10008.5.1.4.1.1.1", "Computed Radiography"},
                                           {"1.2.840.10008.5.1.4.1.1.1.1", "Digital X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.1.1.1", "Digital X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.1.2", "Digital Mammography X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.1.2.1", "Digital Mammography X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.1.3", "Digital Intra-Oral X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.1.3.1", "Digital Intra-Oral X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.12.1", "X-Ray Angiographic"},
                                           {"1.2.840.10008.5.1.4.1.1.12.1.1", "Enhanced X-Ray Angiographic"},
                                           {"1.2.840.10008.5.1.4.1.1.12.2", "X-Ray Radiofluoroscopic"},
                                           {"1.2.840.10008.5.1.4.1.1.12.2.1", "Enhanced X-Ray Radiofluoroscopic"},
                                           {"1.2.840.10008.5.1.4.1.1.12.3", "X-Ray Angiographic Bi-Plane"},
                                           {"1.2.840.10008.5.1.4.1.1.13.1.4", "Breast Projection X-Ray"},
                                           {"1.2.840.10008.5.1.4.1.1.13.1.5", "Breast Projection X-Ray"}};

// cine consults these classes last, once an image has shown neither a time pointer nor a place.
const char* const ULTRASOUND_MULTI_FRAME[] = {"1.2.840.10008.5.1.4.1.1.3.1", "1.2.840.10008.5.1.4.1.1.3"};

const char* const WHOLE_SLIDE = "1.2.840.10008.5.1.4.1.1.77.1.6";

// Tags are held as group in the high 16 bits and element in the low: 0x00181063 is (0018,1063),
// the form the entries of frameIncrementPointer have.
const std::uint32_t FRAME_TIME = 0x00181063;
const std::uint32_t FRAME_TIME_VECTOR = 0x00181065;

// The result points into the static table, so it stays valid; null means the class is not listed.
const SopClassName* projectionClassOf(const zorvDicomFileFacts& facts)
{
    const auto found = std::find_if(std::begin(PROJECTION_CLASSES), std::end(PROJECTION_CLASSES),
                                    [&](const SopClassName& named) { return facts.sopClass == named.uid; });
    return found == std::end(PROJECTION_CLASSES) ? nullptr : found;
}

} // namespace

bool zorvImageKind::placed(const zorvDicomFileFacts& facts)
{
    using Geometry = zorvDicomFileFacts::FrameGeometry;
    // One frame with a position is enough to place the whole file; with no frames listed, any_of
    // gives false.
    return zorvFrameValues::hasValue(facts.imagePosition) || zorvFrameValues::hasValue(facts.detectorPosition) ||
           zorvFrameValues::hasValue(facts.sharedFrame.position) ||
           std::any_of(facts.frames.begin(), facts.frames.end(),
                       [](const Geometry& frame) { return zorvFrameValues::hasValue(frame.position); });
}

std::string zorvImageKind::cine(const zorvDicomFileFacts& facts, const std::string& name)
{
    const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
    // A single frame cannot follow another, and files with functional groups have their time
    // points sorted out by zorvFrameVolumes instead.
    if (frames < 2 || facts.functionalGroups || zorvDicomWalkedFile::modalityOf(facts) == "NM")
        return std::string();
    const std::string lead = "The file " + name + " is a cine, not a volume: ";
    const std::string count = std::to_string(frames) + " frames";
    const std::vector<std::uint32_t>& pointer = facts.frameIncrementPointer;
    // A pointer to a time element settles the matter even for an image with a position, so this
    // test must stay ahead of placed. Where both tags are listed, Frame Time is the one named.
    for (const std::uint32_t time : {FRAME_TIME, FRAME_TIME_VECTOR})
        if (std::find(pointer.begin(), pointer.end(), time) != pointer.end())
            return lead + "its Frame Increment Pointer steps its " + count + " by their " +
                   (time == FRAME_TIME ? "Frame Time" : "Frame Time Vector") +
                   ", one after another in time, not in space!";
    // What follows is weaker evidence of time, which a place in the patient overrules.
    if (placed(facts))
        return std::string();
    // Frame Time counts only where the file gives no Frame Increment Pointer: a pointer that lists
    // some other index outranks it.
    if (!facts.frameIncrementPointerGiven && zorvFrameValues::hasValue(facts.frameTime))
        return lead + "its Frame Time (" + zorvDicomText::valueInMessage(facts.frameTime.bytes) + " ms) puts its " +
               count + " one after another in time, not in space!";
    if (std::find(std::begin(ULTRASOUND_MULTI_FRAME), std::end(ULTRASOUND_MULTI_FRAME), facts.sopClass) !=
        std::end(ULTRASOUND_MULTI_FRAME))
        return lead + "an ultrasound multi-frame image, whose " + count +
               " follow one another in time and give no place in the patient!";
    return std::string();
}

std::string zorvImageKind::tiles(const zorvDicomFileFacts& facts)
{
    const std::string organization = zorvDecimalString::unpadded(facts.dimensionOrganizationType.bytes);
    const bool tiled = organization == "TILED_FULL" || organization == "TILED_SPARSE";
    // Either sign suffices: a whole-slide class without an organization type, or a tiled
    // organization in another class.
    const bool wholeSlide = facts.sopClass == WHOLE_SLIDE;
    if (!tiled && !wholeSlide)
        return std::string();
    // With both signs the text reads "a whole-slide microscopy image, Dimension Organization Type
    // TILED_FULL".
    std::string what = wholeSlide ? "a whole-slide microscopy image" : "";
    if (tiled)
        what += (what.empty() ? "" : ", ") + std::string("Dimension Organization Type ") + organization;
    // The text must begin with "it ": notAVolume cuts those three characters to put the file's
    // name in their place.
    return "it holds the tiles of one picture (" + what + "), not the slices of a volume";
}

std::string zorvImageKind::notAVolume(const zorvDicomFileFacts& facts, const std::string& name)
{
    const std::string tiled = tiles(facts);
    if (!tiled.empty())
        return "The file " + name + " " + tiled.substr(3) + "!";
    const std::string inTime = cine(facts, name);
    if (!inTime.empty())
        return inTime;
    const std::string modality = zorvDicomWalkedFile::modalityOf(facts);
    const zorvModality* row = zorvModality::of(modality);
    // A modality without a row raises no objection here; taken turns it away by its own test.
    if (!row || !row->volumesOnly || placed(facts))
        return std::string();
    const std::string noPlace = "it gives no place in the patient (no Image Position) for its pixels to lie at!";
    // The class is tested before the frame count, so a listed projection class without a place is
    // refused however many frames it has.
    if (const SopClassName* projection = projectionClassOf(facts))
        return "The file " + name + " holds a projection image (" + projection->name + ", Modality " + modality +
               "), not a volume: " + noPlace;
    // Several unplaced frames of another class may still be the slices of a volume, so only single
    // pictures go on to the refusals below.
    if (zorvDicomWalkedFile::framesOf(facts) > 1)
        return std::string();
    if (row->projections)
        return "The file " + name + " holds a projection image (a radiograph of Modality " + modality +
               "), not a volume: " + noPlace;
    return "The file " + name + " holds a picture of Modality " + modality + ", not a slice of a volume: " + noPlace;
}

bool zorvImageKind::taken(const zorvDicomFileFacts& facts)
{
    // An absent Modality passes, while one that is present needs a row in the table. The name is
    // left empty because only the emptiness of the reason matters.
    return (!facts.modality.present || zorvModality::of(zorvDicomWalkedFile::modalityOf(facts))) &&
           notAVolume(facts, std::string()).empty();
}
