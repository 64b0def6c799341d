/*
 * Answers what a file says about one of its frames, or about the step between them, from the facts
 * already gathered, without opening the file. Most answers pass through one lookup that goes from
 * the frame to the shared groups to the top level, and the text found is turned into a number only
 * afterwards. The rescale functions build on each other: a frame's values are read, then checked,
 * and unscaled words the refusal when the parts of a volume fit no common scale.
 */
#include "zorvFrameValues.h"

#include "zorvDecimalString.h"
#include "zorvRescaleRules.h"

#include <gdcmPixelFormat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

std::string rescaleText(const zorvSampleConverter::Rescale& rescale)
{
    std::ostringstream text;
    text << "slope " << rescale.slope << ", intercept " << rescale.intercept;
    return text.str();
}

} // namespace

// Presence alone decides, so an attribute that is present but empty still hides the levels below
// it. A k past the listed frames starts at the shared values. The result refers into facts or to
// topLevel and lives no longer than they do.
const zorvFrameValues::Value& zorvFrameValues::of(const zorvDicomFileFacts& facts, std::size_t k,
                                                  Value Geometry::*field, const Value& topLevel)
{
    if (k < facts.frames.size() && (facts.frames[k].*field).present)
        return facts.frames[k].*field;
    if ((facts.sharedFrame.*field).present)
        return facts.sharedFrame.*field;
    return topLevel;
}

bool zorvFrameValues::hasValue(const Value& value)
{
    return value.present && !zorvDecimalString::unpadded(value.bytes).empty();
}

// Slope and intercept are looked up apart, so a frame's own slope may go with the intercept of the
// top level. A slope text that holds no number becomes 0, which checkRescale refuses.
zorvSampleConverter::Rescale zorvFrameValues::rescaleOf(const zorvDicomFileFacts& facts, std::size_t k,
                                                        zorvSampleConverter::Rescale given)
{
    const Value& slope = of(facts, k, &Geometry::rescaleSlope, facts.rescaleSlope);
    const Value& intercept = of(facts, k, &Geometry::rescaleIntercept, facts.rescaleIntercept);
    if (hasValue(slope))
        given.slope = std::strtod(slope.bytes.c_str(), nullptr);
    if (hasValue(intercept))
        given.intercept = std::strtod(intercept.bytes.c_str(), nullptr);
    return given;
}

void zorvFrameValues::checkRescale(const zorvSampleConverter::Rescale& rescale, const std::string& part)
{
    // Tested as float because a double can be finite and still too large for single precision:
    // 1e39 passes as a double but not here.
    if (!std::isfinite(static_cast<float>(rescale.slope)) || !std::isfinite(static_cast<float>(rescale.intercept)))
        throw std::runtime_error("zorvDicomProcessor::getRescaleSlopeIntercept -> The Rescale Slope or Intercept of " +
                                 part + " is not a finite number!");
    if (rescale.slope == 0)
        throw std::runtime_error("zorvDicomProcessor::getRescaleSlopeIntercept -> The file " + part +
                                 " gives a Rescale Slope of 0, which makes every voxel's value its intercept!");
    zorvRescaleRules::checkMagnitude(rescale, part);
}

std::string zorvFrameValues::unscaled(const std::vector<zorvVolumeScale::Part>& parts,
                                      const std::vector<std::string>& names, const std::string& lead,
                                      const std::string& whole, unsigned bytesPerVoxel)
{
    // Finds the first part that differs from the front one; its index then picks its name, so
    // names has to run parallel to parts.
    const auto other = std::find_if(parts.begin(), parts.end(), [&](const zorvVolumeScale::Part& part) {
        return part.rescale != parts.front().rescale;
    });
    if (bytesPerVoxel == 1 && other != parts.end())
        return lead + names.front() + " and " + names[std::size_t(other - parts.begin())] +
               " give different rescale values (" + rescaleText(parts.front().rescale) + "; " +
               rescaleText(other->rescale) + "): their true values fit no 8-bit voxels of one slope and intercept!";
    return "The true values of " + whole + " lie beyond single precision: a Rescale Slope or Intercept is too large!";
}

int zorvFrameValues::scalarTypeOf(const zorvDicomFileFacts& facts)
{
    const bool isSignedData = zorvDicomFileFacts::valueOr(facts.pixelRepresentation, 0) == 1;
    switch (zorvDicomFileFacts::valueOr(facts.bitsAllocated, 8)) {
    case 8:
        return isSignedData ? gdcm::PixelFormat::INT8 : gdcm::PixelFormat::UINT8;
    case 16:
        return isSignedData ? gdcm::PixelFormat::INT16 : gdcm::PixelFormat::UINT16;
    default:
        return -1;
    }
}

double zorvFrameValues::declaredFrameSpacing(const zorvDicomFileFacts& facts)
{
    const std::pair<Value Geometry::*, const Value*> declared[] = {
        {&Geometry::spacingBetweenSlices, &facts.spacingBetweenSlices},
        {&Geometry::sliceThickness, &facts.sliceThickness}};
    // Spacing Between Slices is tried first, and a value that is missing or no usable length
    // passes the choice on to Slice Thickness.
    for (const auto& [field, topLevel] : declared) {
        const Value& value = of(facts, 0, field, *topLevel);
        const double step = value.present ? std::strtod(value.bytes.c_str(), nullptr) : 0.0;
        if (zorvDecimalString::isLength(step))
            return step;
    }
    return 0;
}

bool zorvFrameValues::givesAFramePosition(const zorvDicomFileFacts& facts)
{
    // Only presence counts here, not whether the position can be read as numbers.
    return facts.imagePosition.present || facts.sharedFrame.position.present ||
           std::any_of(facts.frames.begin(), facts.frames.end(),
                       [](const Geometry& frame) { return frame.position.present; });
}

bool zorvFrameValues::readsFrameStepElsewhere(const zorvDicomFileFacts& facts)
{
    return facts.functionalGroupsGiven || facts.gridFrameOffsets.present;
}

double zorvFrameValues::classicFrameStep(const zorvDicomFileFacts& facts)
{
    // Reads the top level alone, not the functional groups. Text that is not exactly one number
    // gives 0, and a negative step keeps its sign.
    std::vector<double> step;
    if (!facts.spacingBetweenSlices.present || !zorvDecimalString::numbers(facts.spacingBetweenSlices.bytes, step) ||
        step.size() != 1)
        return 0;
    return step[0];
}
