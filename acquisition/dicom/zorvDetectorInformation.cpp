/*
 * Picks the frame position and orientation out of the detector values of the walk, for NM files
 * alone; placesByDetector() guards both and lets either the SOP class or the modality qualify.
 */
#include "zorvDetectorInformation.h"

#include "zorvDecimalString.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameValues.h"

namespace {

const char* const NM_IMAGE_STORAGE = "1.2.840.10008.5.1.4.1.1.20";

} // namespace

bool zorvDetectorInformation::placesByDetector(const zorvDicomFileFacts& facts)
{
    return facts.sopClass == NM_IMAGE_STORAGE || zorvDicomWalkedFile::modalityOf(facts) == "NM";
}

std::vector<double> zorvDetectorInformation::position(const zorvDicomFileFacts& facts)
{
    std::vector<double> numbers;
    // Anything but exactly three numbers gives an empty result, so a caller never sees part of a
    // position.
    if (!placesByDetector(facts) || !zorvFrameValues::hasValue(facts.detectorPosition) ||
        !zorvDecimalString::numbers(facts.detectorPosition.bytes, numbers) || numbers.size() != 3)
        return std::vector<double>();
    return numbers;
}

const zorvDicomFileFacts::Value* zorvDetectorInformation::orientation(const zorvDicomFileFacts& facts)
{
    // The pointer leads into facts and is valid only as long as that object lives.
    return placesByDetector(facts) && zorvFrameValues::hasValue(facts.detectorOrientation) ? &facts.detectorOrientation
                                                                                           : nullptr;
}
