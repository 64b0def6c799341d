/*
 * Tells which files place their pixels by Pixel Spacing alone, whether a step between frames is
 * really a Frame Time, and what to warn when a spacing had to come from elsewhere. The warning
 * takes the first alternative element that has a value, then words itself by pixelSpacingOnly or
 * by comparing that value with the spacing in use. The methods keep no state and can be called in
 * any order.
 */
#include "zorvPixelSpacingSource.h"

#include "zorvDecimalString.h"
#include "zorvDicomText.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// An element that may stand in for Pixel Spacing: the member of the facts that holds it, and its
// name for the message.
struct Other {
    const zorvDicomFileFacts::Value zorvDicomFileFacts::*value;
    const char* name;
};

// The SOP classes of CT, MR, PET and NM images, classic and enhanced.
const char* const CROSS_SECTIONAL[] = {"1.2.840.10008.5.1.4.1.1.2",   "1.2.840.10008.5.1.4.1.1.2.1",
                                       "1.2.840.10008.5.1.4.1.1.4",   "1.2.840.10008.5.1.4.1.1.4.1",
                                       "1.2.840.10008.5.1.4.1.1.128", "1.2.840.10008.5.1.4.1.1.130",
                                       "1.2.840.10008.5.1.4.1.1.20"};

// The order matters: warning reports the first of these with a value and looks no further.
const Other OTHERS[] = {{&zorvDicomFileFacts::imagerPixelSpacing, "Imager Pixel Spacing"},
                        {&zorvDicomFileFacts::nominalScannedPixelSpacing, "Nominal Scanned Pixel Spacing"}};

// Whether the value (rows first) gives the spacing x by y.
bool gives(const zorvDicomFileFacts::Value& value, double x, double y)
{
    std::vector<double> numbers;
    // A single number counts for both directions. Text that does not parse, or more than two
    // numbers, gives no spacing.
    if (!zorvDecimalString::numbers(value.bytes, numbers) || numbers.empty() || numbers.size() > 2)
        return false;
    const double rows = numbers[0];
    const double columns = numbers.size() == 2 ? numbers[1] : numbers[0];
    // The tolerance is relative to the element's own value, one part in a million, so 0.2 matches
    // up to 0.0000002 away.
    return std::fabs(columns - x) <= 1e-6 * std::fabs(columns) && std::fabs(rows - y) <= 1e-6 * std::fabs(rows);
}

std::string millimetres(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g x %g mm", x, y);
    return text;
}

} // namespace

bool zorvPixelSpacingSource::pixelSpacingOnly(const zorvDicomFileFacts& facts)
{
    // A SOP class decides alone: one outside the list gives false even where the modality is CT.
    if (!facts.sopClass.empty())
        return std::find(std::begin(CROSS_SECTIONAL), std::end(CROSS_SECTIONAL), facts.sopClass) !=
               std::end(CROSS_SECTIONAL);
    const std::string modality = zorvDicomWalkedFile::modalityOf(facts);
    return modality == "CT" || modality == "MR" || modality == "PT" || modality == "NM";
}

bool zorvPixelSpacingSource::isFrameTime(const zorvDicomFileFacts& facts, double step)
{
    std::vector<double> time;
    // Signs are ignored, so a step of -40 matches a Frame Time of 40. A Frame Time of zero matches
    // no step.
    return zorvFrameValues::hasValue(facts.frameTime) && zorvDecimalString::numbers(facts.frameTime.bytes, time) &&
           time.size() == 1 && time[0] != 0 &&
           std::fabs(std::fabs(step) - std::fabs(time[0])) <= 1e-6 * std::fabs(time[0]);
}

std::string zorvPixelSpacingSource::warning(const zorvDicomFileFacts& facts, const std::string& fileName, double x,
                                            double y)
{
    for (const Other& other : OTHERS) {
        const zorvDicomFileFacts::Value& value = facts.*other.value;
        if (!zorvFrameValues::hasValue(value))
            continue;
        const std::string lead = "The file " + fileName + " gives no Pixel Spacing but an " + other.name + " (" +
                                 zorvDicomText::valueInMessage(value.bytes) + ")";
        // Asked before the values are compared: for these images the element has no bearing on the
        // spacing, even if the numbers agree.
        if (pixelSpacingOnly(facts))
            return lead + ", which does not place the pixels of a " + zorvDicomWalkedFile::modalityOf(facts) +
                   " image in the patient: its voxels are shown " + millimetres(x, y) + " apart.";
        return lead + (gives(value, x, y) ? ": its voxels are shown " + millimetres(x, y) + " apart, as it gives."
                                          : ": its voxels are shown " + millimetres(x, y) + " apart, not as it gives.");
    }
    return std::string();
}
