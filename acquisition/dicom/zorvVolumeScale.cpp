#include "zorvVolumeScale.h"

#include "zorvAcquisition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far a whole multiple may lie from the value it stands for, in steps
// of the smallest slope, over the largest magnitude a part's values take:
// the true values stay within a thousandth of a step.
constexpr double WHOLE = 1e-3;

double magnitudeOf(const zorvSampleConverter::Range& values)
{
    return std::max(std::fabs(double(values.lowest)), std::fabs(double(values.highest)));
}

bool fitsFloat(double value)
{
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

} // namespace

zorvVolumeScale::zorvVolumeScale(const std::vector<Part>& parts, unsigned bytesPerVoxel) : mappings(parts.size())
{
    const std::int64_t top = bytesPerVoxel == 1 ? 255 : 65535;
    for (zorvSampleConverter::Mapping& mapping : mappings)
        mapping.top = top;
    isUsable = scaleExactly(parts, top) || (bytesPerVoxel == 2 && scaleFitted(parts, top));
}

bool zorvVolumeScale::keepsValues() const
{
    return std::all_of(mappings.begin(), mappings.end(),
                       [](const zorvSampleConverter::Mapping& m) { return m.identity(); });
}

// In steps of the slope of smallest magnitude (with its sign, so that one
// part keeps the order of its values): each part's values times the whole
// ratio of its slope, plus the whole steps its intercept lies from the
// first part's.
bool zorvVolumeScale::scaleExactly(const std::vector<Part>& parts, std::int64_t top)
{
    const Part* reference = nullptr;
    double unit = 0;
    for (const Part& part : parts)
        if (!part.values.empty() && (!reference || std::fabs(part.rescale.slope) < std::fabs(unit))) {
            unit = part.rescale.slope;
            reference = &part;
        }
    if (!reference)
        return false;
    const double base = reference->rescale.intercept;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& part = parts[k];
        if (part.values.empty())
            continue;
        const double ratio = std::nearbyint(part.rescale.slope / unit);
        const double steps = std::nearbyint((part.rescale.intercept - base) / unit);
        if (ratio == 0 || std::fabs(ratio) > 65535 || std::fabs(steps) > 65535 * 65535.0 ||
            std::fabs(part.rescale.slope - ratio * unit) * magnitudeOf(part.values) > WHOLE * std::fabs(unit) ||
            std::fabs(part.rescale.intercept - base - steps * unit) > WHOLE * std::fabs(unit))
            return false;
        mappings[k].factor = std::int64_t(ratio);
        mappings[k].offset = std::int64_t(steps);
        const std::int64_t a = mappings[k].voxelOf(part.values.lowest);
        const std::int64_t b = mappings[k].voxelOf(part.values.highest);
        lowest = std::min({lowest, a, b});
        highest = std::max({highest, a, b});
    }
    if (highest - lowest > top)
        return false;
    // Values that fit the voxel stay as they are.
    const std::int64_t shift = lowest >= 0 && highest <= top ? 0 : -lowest;
    for (zorvSampleConverter::Mapping& mapping : mappings)
        mapping.offset += shift;
    const double intercept = base - unit * double(shift);
    if (!fitsFloat(unit) || !fitsFloat(intercept) || !fitsFloat(unit * double(highest + shift) + intercept))
        return false;
    recordSlope = static_cast<float>(unit);
    recordIntercept = static_cast<float>(intercept);
    voxelRange = zorvSampleConverter::Range{int(lowest + shift), int(highest + shift)};
    return true;
}

// The true values from the smallest to the largest, top + 1 levels: the
// voxels are the nearest levels, in the record's own single precision.
bool zorvVolumeScale::scaleFitted(const std::vector<Part>& parts, std::int64_t top)
{
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const Part& part : parts)
        if (!part.values.empty())
            for (const int value : {part.values.lowest, part.values.highest}) {
                const double v = part.rescale.slope * value + part.rescale.intercept;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
    if (!fitsFloat(lowest) || !fitsFloat(highest))
        return false;
    const float step = static_cast<float>((highest - lowest) / double(top));
    recordSlope = step > 0 ? step : 1.0f;
    recordIntercept = static_cast<float>(lowest);
    voxelRange = zorvSampleConverter::Range();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        zorvSampleConverter::Mapping& mapping = mappings[k];
        mapping = zorvSampleConverter::Mapping{
            true, 1, 0, parts[k].rescale.slope, parts[k].rescale.intercept, recordIntercept, recordSlope, top};
        if (!parts[k].values.empty()) {
            voxelRange.widen(int(mapping.voxelOf(parts[k].values.lowest)));
            voxelRange.widen(int(mapping.voxelOf(parts[k].values.highest)));
        }
    }
    return true;
}

void zorvVolumeScale::setOn(zorvAcquisition& record) const
{
    record.setRescaleSlope(recordSlope);
    record.setRescaleIntercept(recordIntercept);
    record.setUmin(voxelRange.lowest);
    record.setUmax(voxelRange.highest);
}
