/*
 * Picks the depth of a single slice from what its file declares, trying Spacing Between Slices
 * first and Slice Thickness second, and otherwise keeps the assumed depth and explains it in a
 * warning.
 */
#include "zorvSliceDepth.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"

#include <cmath>
#include <vector>

namespace {

// The one number of a value, or 0 where it holds none or several.
double numberOf(const zorvDicomFileFacts::Value& value)
{
    std::vector<double> numbers;
    if (!value.present || !zorvDecimalString::numbers(value.bytes, numbers) || numbers.size() != 1)
        return 0;
    return numbers.front();
}

} // namespace

zorvSliceDepth zorvSliceDepth::of(const zorvDicomFileFacts& facts, const std::string& fileName)
{
    // Starts out at ASSUMED_MM, so the last branch sets only the warning. That text spells out 1
    // mm and has to change together with the constant.
    zorvSliceDepth depth;
    const double between = std::fabs(numberOf(facts.spacingBetweenSlices));
    const double thickness = numberOf(facts.sliceThickness);
    if (zorvDecimalString::isLength(between))
        depth.millimetres = between;
    else if (zorvDecimalString::isLength(thickness))
        depth.millimetres = thickness;
    else
        depth.warning = "The file " + fileName +
                        " gives no usable Spacing Between Slices or Slice Thickness: its slice is taken as 1 mm deep, "
                        "so the volume's depth is not known.";
    return depth;
}
