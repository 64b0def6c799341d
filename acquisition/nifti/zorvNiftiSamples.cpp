/*
 * Turns NIfTI samples into the voxels of a record: colours are copied, and numbers become 8-bit or
 * 16-bit unsigned voxels with a slope and intercept that lead back to the true values. Numbers are
 * scanned once for their range, which decides whether they are merely shifted or scaled to the
 * full width, and then mapped in a second pass. The type switches must agree: a type that refusal
 * accepts needs a case in fill, and recordBytesOf must give the width that fill writes.
 */
#include "zorvNiftiSamples.h"

#include "zorvAcquisition.h"
#include "zorvVolumeMemory.h"

#include <nifti1.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace {

// Starts with its ends the wrong way round, so that the first number sets both. It stays empty
// where there are no values or all are NaN.
struct Range {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    bool whole = true;
    bool empty() const { return lowest > highest; }
};

template <class T>
Range rangeOf(const T* values, std::size_t count)
{
    Range range;
    for (std::size_t k = 0; k < count; ++k) {
        const double v = double(values[k]);
        // The order of the arguments matters: with the running end first, a comparison with NaN
        // keeps that end, so NaN never enters the range. It does clear whole below, as NaN differs
        // from itself.
        range.lowest = std::min(range.lowest, v);
        range.highest = std::max(range.highest, v);
        if (std::is_floating_point<T>::value && range.whole && v != std::nearbyint(v))
            range.whole = false;
    }
    return range;
}

bool fitsFloat(double value)
{
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// How a value becomes a voxel: (value - base) / step, rounded, within
// [0, top]. A volume that keeps its
// values (exact) only has them moved by base.
struct Mapping {
    double base;
    double step;
    double top;
    bool exact;
    double voxelOf(double value) const
    {
        // The clamp absorbs rounding at the ends of the range and also settles NaN: max keeps its
        // first argument, 0, so a NaN voxel becomes 0. The step may be negative, which turns the
        // order of the levels round.
        const double level = std::min(top, std::max(0.0, (value - base) / step));
        return std::floor(level + 0.5);
    }
};

template <class T, class Voxel>
void mapAll(const T* values, std::size_t count, const Mapping& mapping, Voxel* out)
{
    // Integers are shifted without floating point: for 4000000000 to 4000000100 the base is
    // 4000000000 and the voxels run from 0 to 100. Whole floating-point values take the loop below
    // with a step of 1.
    if (mapping.exact && std::is_integral<T>::value) {
        const auto base = static_cast<std::int64_t>(mapping.base);
        for (std::size_t k = 0; k < count; ++k)
            out[k] = static_cast<Voxel>(std::int64_t(values[k]) - base);
        return;
    }
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<Voxel>(mapping.voxelOf(double(values[k])));
}

std::unique_ptr<char[]> bufferOf(std::size_t length)
{
    // The new bytes have no defined content, so the caller must write the full length.
    std::unique_ptr<char[]> buffer(new char[length]);
    zorvVolumeMemory::adviseHugePages(buffer.get(), length);
    return buffer;
}

void setFormat(zorvAcquisition& record, unsigned samples, unsigned bytes)
{
    record.setSamplesPerPixel(static_cast<std::uint16_t>(samples));
    record.setBitsAllocated(static_cast<std::uint16_t>(8 * bytes));
    record.setBitsStored(static_cast<std::uint16_t>(8 * bytes));
    record.setHighBit(static_cast<std::uint16_t>(8 * bytes - 1));
}

void setBuffer(zorvAcquisition& record, std::unique_ptr<char[]> buffer, std::size_t length)
{
    // Ownership leaves the unique_ptr here, so this comes after everything that may throw. The
    // length fits in 32 bits because checkSizes has refused larger records.
    record.setImageBuffer(buffer.release());
    record.setImageBufferLength(static_cast<std::uint32_t>(length));
}

void fillColour(zorvAcquisition& record, const void* data, std::size_t count)
{
    // Three bytes a voxel are kept in the file's order, and the file's scale is not applied to
    // them.
    const std::size_t length = 3 * count;
    std::unique_ptr<char[]> buffer = bufferOf(length);
    std::memcpy(buffer.get(), data, length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    const auto extremes = std::minmax_element(bytes, bytes + length);
    setFormat(record, 3, 1);
    record.setRescaleSlope(1);
    record.setRescaleIntercept(0);
    // With no voxels the extremes point at the end of the buffer and must not be read.
    record.setUmin(length ? *extremes.first : 0);
    record.setUmax(length ? *extremes.second : 0);
    setBuffer(record, std::move(buffer), length);
}

template <class T>
void fillTyped(zorvAcquisition& record, const T* values, std::size_t count, double slope, double intercept)
{
    const unsigned bytes = sizeof(T) == 1 ? 1 : 2;
    const double top = bytes == 1 ? 255 : 65535;
    const Range range = rangeOf(values, count);
    Mapping mapping{0, 1, top, false};
    double recordSlope = slope;
    double recordIntercept = intercept;
    // With no number to scale by, every voxel becomes 0 and the file's scale is dropped.
    if (range.empty()) {
        recordSlope = 1;
        recordIntercept = 0;
    } else if (range.whole && range.highest - range.lowest <= top) {
        // Values that fit the voxel stay as they are.
        mapping.exact = true;
        // Values already within the voxel's range are stored unchanged. Otherwise the lowest
        // becomes 0 and the intercept makes up for it: -1024 to 3071 with slope 1 and intercept 0
        // is stored as 0 to 4095 with intercept -1024.
        mapping.base = range.lowest >= 0 && range.highest <= top ? 0 : range.lowest;
        recordIntercept = intercept + slope * mapping.base;
    } else {
        // With a negative slope the lowest stored value has the highest true value, so the ends
        // are sorted again. An infinite value ends up here as well and is refused.
        const double a = slope * range.lowest + intercept;
        const double b = slope * range.highest + intercept;
        const double lowest = std::min(a, b);
        const double highest = std::max(a, b);
        if (!fitsFloat(lowest) || !fitsFloat(highest))
            throw std::runtime_error("its true values reach " + std::to_string(std::fabs(a) > std::fabs(b) ? a : b) +
                                     ", beyond what the viewer's single precision holds");
        // The step is rounded to single precision before the mapping is derived from it, so voxels
        // are made with the very slope the record keeps. A constant such as 0.5 gives a step of 0,
        // replaced by 1: all voxels are 0 and the intercept holds the value.
        const float step = static_cast<float>((highest - lowest) / top);
        recordSlope = step > 0 ? step : 1.0f;
        recordIntercept = static_cast<float>(lowest);
        // From the stored value straight to the level of its true value.
        mapping.step = recordSlope / slope;
        // For fractional values from 0 to 1 with slope -2 and intercept 3, true values run from 1
        // to 3. The base is then 1 and the step about -1/65535, so the stored 1 becomes voxel 0
        // and the stored 0 becomes 65535.
        mapping.base = (recordIntercept - intercept) / slope;
    }
    // Values that were only shifted have not had their scale checked yet, so this stands after
    // both branches.
    if (!fitsFloat(recordSlope) || !fitsFloat(recordIntercept))
        throw std::runtime_error("its scale (scl_slope " + std::to_string(slope) + ", scl_inter " +
                                 std::to_string(intercept) + ") lies beyond what the viewer's single precision holds");
    const std::size_t length = count * bytes;
    std::unique_ptr<char[]> buffer = bufferOf(length);
    if (bytes == 1)
        mapAll(values, count, mapping, reinterpret_cast<std::uint8_t*>(buffer.get()));
    else
        mapAll(values, count, mapping, reinterpret_cast<std::uint16_t*>(buffer.get()));
    setFormat(record, 1, bytes);
    record.setRescaleSlope(static_cast<float>(recordSlope));
    record.setRescaleIntercept(static_cast<float>(recordIntercept));
    // These are voxel levels, not true values. They come from the ends of the range without
    // another pass over the buffer, and are sorted because a negative step swaps them.
    const int a = range.empty() ? 0 : int(mapping.voxelOf(range.lowest));
    const int b = range.empty() ? 0 : int(mapping.voxelOf(range.highest));
    record.setUmin(std::min(a, b));
    record.setUmax(std::max(a, b));
    setBuffer(record, std::move(buffer), length);
}

} // namespace

bool zorvNiftiSamples::handles(int datatype)
{
    // The empty text from refusal is the mark of a type that can be loaded.
    return refusal(datatype).empty();
}

std::string zorvNiftiSamples::refusal(int datatype)
{
    switch (datatype) {
    case DT_UINT8:
    case DT_INT8:
    case DT_UINT16:
    case DT_INT16:
    case DT_UINT32:
    case DT_INT32:
    case DT_FLOAT32:
    case DT_FLOAT64:
    case DT_RGB24:
        return std::string();
    case DT_COMPLEX64:
    case DT_COMPLEX128:
    case DT_COMPLEX256:
        return "complex numbers, which the viewer cannot show";
    case DT_INT64:
    case DT_UINT64:
        return "64-bit integers, which the viewer cannot show";
    case DT_FLOAT128:
        return "128-bit floating-point numbers, which the viewer cannot show";
    case DT_RGBA32:
        return "RGBA colours (with an alpha channel), which the viewer cannot show";
    case DT_BINARY:
        return "single bits, which the viewer cannot show";
    default:
        return "of data type " + std::to_string(datatype) + ", which is no NIfTI data type";
    }
}

// checkSizes counts the record's memory with this before anything is read, so a width that differs
// from what fill allocates would make its limits wrong.
unsigned zorvNiftiSamples::recordBytesOf(int datatype)
{
    switch (datatype) {
    case DT_UINT8:
    case DT_INT8:
        return 1;
    case DT_RGB24:
        return 3;
    default:
        return 2;
    }
}

void zorvNiftiSamples::fill(zorvAcquisition& record, int datatype, const void* data, std::size_t count, double slope,
                            double intercept)
{
    // NIfTI takes a slope of zero as no scaling, so the intercept is dropped with it. An intercept
    // that is no number is dropped alone, and the slope stays.
    if (slope == 0 || !std::isfinite(slope)) {
        slope = 1;
        intercept = 0;
    }
    if (!std::isfinite(intercept))
        intercept = 0;
    switch (datatype) {
    case DT_RGB24:
        return fillColour(record, data, count);
    case DT_UINT8:
        return fillTyped(record, static_cast<const std::uint8_t*>(data), count, slope, intercept);
    case DT_INT8:
        return fillTyped(record, static_cast<const std::int8_t*>(data), count, slope, intercept);
    case DT_UINT16:
        return fillTyped(record, static_cast<const std::uint16_t*>(data), count, slope, intercept);
    case DT_INT16:
        return fillTyped(record, static_cast<const std::int16_t*>(data), count, slope, intercept);
    case DT_UINT32:
        return fillTyped(record, static_cast<const std::uint32_t*>(data), count, slope, intercept);
    case DT_INT32:
        return fillTyped(record, static_cast<const std::int32_t*>(data), count, slope, intercept);
    case DT_FLOAT32:
        return fillTyped(record, static_cast<const float*>(data), count, slope, intercept);
    case DT_FLOAT64:
        return fillTyped(record, static_cast<const double*>(data), count, slope, intercept);
    default:
        throw std::runtime_error("its voxels are " + refusal(datatype));
    }
}
