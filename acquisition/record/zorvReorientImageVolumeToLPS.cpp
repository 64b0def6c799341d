/*
 * Turns a volume so that its axes follow the patient's x, y and z in LPS. plan() reads the
 * direction cosines and works out which axes to reverse and how to reorder them. Voxels then move
 * in one of two ways: reorient() reverses and permutes a loaded buffer in place, while place()
 * puts single slices straight where they belong, after which reorientPlaced() corrects the
 * geometry alone. Both ways share reorientBy, and the plan must be made before the record's
 * geometry changes.
 */
#include "zorvReorientImageVolumeToLPS.h"

#include "zorvAcquisition.h"
#include "zorvAcquisitionRecordLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Patient axis (0 x, 1 y, 2 z) that dominates a row; ties and rows of zeros
// go to z.
int dominantAxis(const double row[3])
{
    // Signs are ignored here and read later for the reversal. A row of (-0.9, 0.3, 0.1) gives 0,
    // while (0.7, 0.7, 0) passes neither strict test and gives 2.
    const double a = std::fabs(row[0]);
    const double b = std::fabs(row[1]);
    const double c = std::fabs(row[2]);
    if (a > b && a > c)
        return 0;
    if (b > a && b > c)
        return 1;
    return 2;
}

// A view of the record's buffer that owns nothing. Its dimensions are those before any
// permutation, which reversals leave as they are.
struct Volume {
    char* voxels;
    std::size_t width; // bytes per voxel
    std::size_t dims[3];

    std::size_t lineBytes() const { return dims[0] * width; }
    std::size_t sliceBytes() const { return dims[0] * dims[1] * width; }
};

// Swaps whole voxels, so the bytes of a 16-bit value or of a colour keep their order within the
// voxel.
void swapVoxels(char* a, char* b, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        std::swap(a[i], b[i]);
}

// Swaps the two ends inwards for n / 2 pairs: with n = 5 that is 0 with 4 and 1 with 3, the middle
// staying. An axis of 0 or 1 voxels is left untouched. Only the z axis uses scratch, which must
// hold one whole slice.
void reverseAlong(const Volume& v, int axis, std::vector<char>& scratch)
{
    const std::size_t n = v.dims[axis];
    if (axis == 0) {
        for (std::size_t line = 0; line < v.dims[1] * v.dims[2]; ++line) {
            char* start = v.voxels + line * v.lineBytes();
            for (std::size_t k = 0; k < n / 2; ++k)
                swapVoxels(start + k * v.width, start + (n - 1 - k) * v.width, v.width);
        }
    } else if (axis == 1) {
        for (std::size_t z = 0; z < v.dims[2]; ++z) {
            char* slice = v.voxels + z * v.sliceBytes();
            for (std::size_t k = 0; k < n / 2; ++k)
                std::swap_ranges(slice + k * v.lineBytes(), slice + (k + 1) * v.lineBytes(),
                                 slice + (n - 1 - k) * v.lineBytes());
        }
    } else {
        const std::size_t bytes = v.sliceBytes();
        for (std::size_t k = 0; k < n / 2; ++k) {
            char* a = v.voxels + k * bytes;
            char* b = v.voxels + (n - 1 - k) * bytes;
            std::memcpy(scratch.data(), a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, scratch.data(), bytes);
        }
    }
}

// The permutations of the orientation code: new axis k takes old axis
// source[k].
struct Permutation {
    // The dominant axes of the three rows as digits in base 4. Rows dominated by y, z and x give 1
    // x 16 + 2 x 4 + 0 = 24, and new x then comes from old axis 2, new y from 0 and new z from 1.
    unsigned char code;
    const char* name;
    int source[3];
};

// The order x, y, z, code 6, has no entry because it needs no permutation.
const Permutation PERMUTATIONS[] = {
    {9, "LSP", {0, 2, 1}},  {18, "PLS", {1, 0, 2}}, {24, "PSL", {2, 0, 1}},
    {33, "SLP", {1, 2, 0}}, {36, "SPL", {2, 1, 0}},
};

// Reads from a full copy, since a permutation in place would overwrite voxels still to be read;
// for a moment the volume takes twice its memory. The output runs straight through, while the
// input steps by the old strides, in bytes, of the axes that become x, y and z.
void permuteVoxels(const Volume& v, const Permutation& p)
{
    const std::size_t total = v.sliceBytes() * v.dims[2];
    const std::vector<char> old(v.voxels, v.voxels + total);
    std::memset(v.voxels, 0, total);
    const std::size_t oldStride[3] = {v.width, v.lineBytes(), v.sliceBytes()};
    const std::size_t newDims[3] = {v.dims[p.source[0]], v.dims[p.source[1]], v.dims[p.source[2]]};
    const std::size_t stride[3] = {oldStride[p.source[0]], oldStride[p.source[1]], oldStride[p.source[2]]};
    char* out = v.voxels;
    for (std::size_t z = 0; z < newDims[2]; ++z)
        for (std::size_t y = 0; y < newDims[1]; ++y) {
            const char* in = old.data() + z * stride[2] + y * stride[1];
            for (std::size_t x = 0; x < newDims[0]; ++x, out += v.width, in += stride[0])
                std::memcpy(out, in, v.width);
        }
}

// Dimensions, spacings and direction cosines of the permuted axes.
void permuteGeometry(zorvAcquisition& record, const Permutation& p)
{
    // All values are read before any is written, because the setters overwrite the rows still
    // needed. The origin is unaffected: a permutation leaves the first voxel first.
    std::size_t dims[3];
    double spacing[3];
    double rows[3][3];
    for (unsigned short k = 0; k < 3; ++k) {
        dims[k] = record.getDimensions(static_cast<unsigned short>(p.source[k]));
        spacing[k] = record.getPixelSpacing(static_cast<unsigned short>(p.source[k]));
        for (unsigned short c = 0; c < 3; ++c)
            rows[k][c] = record.getDirCos(static_cast<unsigned short>(p.source[k]), c);
    }
    for (unsigned short k = 0; k < 3; ++k) {
        record.setDimensions(k, static_cast<std::uint16_t>(dims[k]));
        record.setPixelSpacing(k, static_cast<float>(spacing[k]));
        for (unsigned short c = 0; c < 3; ++c)
            record.setDirCos(k, c, rows[k][c]);
    }
}

void printRow(const char* label, const zorvAcquisition& record, unsigned short row)
{
    zorvAcquisitionRecordLog().debug() << label << "(" << record.getDirCos(row, 0) << "," << record.getDirCos(row, 1)
                                       << "," << record.getDirCos(row, 2) << ")";
}

} // namespace

// Zero samples count as one, and any depth other than 8 bits as two bytes: RGB of 8 bits gives 3,
// a single 16-bit sample 2.
std::size_t zorvReorientImageVolumeToLPS::voxelWidth(const zorvAcquisition& record)
{
    const std::size_t samples = std::max<std::size_t>(1, record.getSamplesPerPixel());
    return (record.getBitsAllocated() == 8 ? 1 : 2) * samples;
}

zorvReorientImageVolumeToLPS::Plan zorvReorientImageVolumeToLPS::plan(const zorvAcquisition& record)
{
    Plan plan;
    plan.width = voxelWidth(record);
    const unsigned char weight[3] = {16, 4, 1};
    for (unsigned short i = 0; i < 3; ++i) {
        double row[3];
        for (unsigned short c = 0; c < 3; ++c)
            row[c] = record.getDirCos(i, c);
        // The sign of the dominant component decides the reversal: an axis pointing mostly against
        // the patient's axis is flipped.
        const int axis = dominantAxis(row);
        plan.code = static_cast<unsigned char>(plan.code + weight[i] * axis);
        plan.flip[i] = row[axis] < 0;
        plan.dims[i] = record.getDimensions(i);
    }
    // Code 6 and codes that repeat an axis match no entry, so source and name keep the values a
    // Plan starts with.
    for (const Permutation& p : PERMUTATIONS)
        if (p.code == plan.code) {
            plan.name = p.name;
            std::copy(p.source, p.source + 3, plan.source);
        }
    // New axis k has stride newStride[k]; old axis source[k] moves along it.
    std::ptrdiff_t newStride[3];
    // Strides and base count voxels, not bytes. With dimensions 4, 3, 2 and source {1, 2, 0} the
    // new strides are 1, 3 and 6, so the old axes x, y, z step by 6, 1 and 3, and old voxel (1, 2,
    // 1) lands at 6 + 2 + 3 = 11.
    newStride[0] = 1;
    newStride[1] = std::ptrdiff_t(plan.dims[plan.source[0]]);
    newStride[2] = newStride[1] * std::ptrdiff_t(plan.dims[plan.source[1]]);
    for (int k = 0; k < 3; ++k) {
        const int old = plan.source[k];
        plan.stride[old] = plan.flip[old] ? -newStride[k] : newStride[k];
        // A reversed axis starts at its far end and steps back: 4 voxels along a stride of 1 add 3
        // to base, so voxel 0 goes to 3 and voxel 3 to 0. An empty axis adds nothing, as its
        // length less one would wrap round.
        if (plan.flip[old] && plan.dims[old] > 0)
            plan.base += std::ptrdiff_t(plan.dims[old] - 1) * newStride[k];
    }
    return plan;
}

// True when each voxel's target is the index it already has. The strides are compared, so a
// flipped axis of a single voxel still gives false.
bool zorvReorientImageVolumeToLPS::keepsOrder(const Plan& plan)
{
    return plan.base == 0 && plan.stride[0] == 1 && plan.stride[1] == std::ptrdiff_t(plan.dims[0]) &&
           plan.stride[2] == std::ptrdiff_t(plan.dims[0] * plan.dims[1]);
}

// Puts slice z of the old order where the plan wants it in the whole volume. Slices may come in
// any order, as z alone decides the target, but z must be below dims[2] and volume must hold all
// the voxels.
void zorvReorientImageVolumeToLPS::place(const Plan& plan, std::size_t z, const char* slice, char* volume)
{
    const std::ptrdiff_t start = plan.base + std::ptrdiff_t(z) * plan.stride[2];
    // When x and y keep their order the slice stays one block, even if z is reversed. For 10 x 10
    // x 5 voxels with z flipped, base is 400: slice 0 is copied to 400 and slice 4 to 0.
    if (plan.stride[0] == 1 && plan.stride[1] == std::ptrdiff_t(plan.dims[0])) {
        std::memcpy(volume + start * std::ptrdiff_t(plan.width), slice, plan.dims[0] * plan.dims[1] * plan.width);
        return;
    }
    for (std::size_t y = 0; y < plan.dims[1]; ++y) {
        std::ptrdiff_t at = start + std::ptrdiff_t(y) * plan.stride[1];
        const char* in = slice + y * plan.dims[0] * plan.width;
        for (std::size_t x = 0; x < plan.dims[0]; ++x, at += plan.stride[0], in += plan.width)
            std::memcpy(volume + at * std::ptrdiff_t(plan.width), in, plan.width);
    }
}

// The inverse of place: it reads slice z of the old order back out of a volume already laid out by
// the same plan.
void zorvReorientImageVolumeToLPS::gather(const Plan& plan, std::size_t z, const char* volume, char* slice)
{
    const std::ptrdiff_t start = plan.base + std::ptrdiff_t(z) * plan.stride[2];
    for (std::size_t y = 0; y < plan.dims[1]; ++y) {
        std::ptrdiff_t at = start + std::ptrdiff_t(y) * plan.stride[1];
        char* out = slice + y * plan.dims[0] * plan.width;
        for (std::size_t x = 0; x < plan.dims[0]; ++x, at += plan.stride[0], out += plan.width)
            std::memcpy(out, volume + at * std::ptrdiff_t(plan.width), plan.width);
    }
}

namespace {

// The geometry of reversing the flipped axes: the first voxel becomes the
// last one along such an axis, so the origin moves there and stays the
// position of the first voxel.
void flipGeometry(zorvAcquisition& record, const zorvReorientImageVolumeToLPS::Plan& plan)
{
    for (unsigned short i = 0; i < 3; ++i) {
        if (!plan.flip[i])
            continue;
        // The distance from the first voxel's centre to the last one's: 256 voxels of 2 mm give
        // 510, so with a cosine of -1 an origin of 255 becomes -255.
        const double extent = (static_cast<double>(plan.dims[i]) - 1.0) * record.getPixelSpacing(i);
        for (unsigned short c = 0; c < 3; ++c) {
            // Kept before the cosine is negated, because the origin moves along the old direction.
            const double component = record.getDirCos(i, c);
            if (plan.dims[i] > 0)
                record.setOrigin(c, record.getOrigin(c) + extent * component);
            // Subtracting from 0.0 keeps a zero cosine at plain 0, where a negation would give -0.
            record.setDirCos(i, c, 0.0 - component);
        }
    }
}

// Null for code 6 as well as for codes that repeat an axis.
const Permutation* permutationOf(const zorvReorientImageVolumeToLPS::Plan& plan)
{
    for (const Permutation& p : PERMUTATIONS)
        if (p.code == plan.code)
            return &p;
    return nullptr;
}

void printResult(const zorvAcquisition& record)
{
    printRow("reorientX: ", record, 0);
    printRow("reorientY: ", record, 1);
    printRow("reorientZ: ", record, 2);
    const zorvLog& log = zorvAcquisitionRecordLog();
    log.debug() << "reorientSpacings: (" << record.getPixelSpacing(0) << "," << record.getPixelSpacing(1) << ","
                << record.getPixelSpacing(2) << ")";
    log.debug() << "reorientDims: (" << record.getDimensions(0) << "," << record.getDimensions(1) << ","
                << record.getDimensions(2) << ")";
}

} // namespace

namespace {

// Reorients the record's geometry by plan and, when given, the voxels too;
// without them the voxels are already where the plan puts them.
bool reorientBy(zorvAcquisition& record, const zorvReorientImageVolumeToLPS::Plan& plan, const Volume* voxels)
{
    const zorvLog& log = zorvAcquisitionRecordLog();
    log.debug() << "Reorient the samples in LPS-reference ...";
    if (voxels) {
        // Reversals come first, for voxels and geometry alike, because the plan's flips and
        // dimensions are numbered by the old axes, which a permutation would renumber.
        std::vector<char> scratch(voxels->sliceBytes());
        for (int i = 0; i < 3; ++i)
            if (plan.flip[i])
                reverseAlong(*voxels, i, scratch);
    }
    flipGeometry(record, plan);
    log.debug() << "code = " << static_cast<int>(plan.code);
    // Rows dominated by x, y and z in turn give 0 x 16 + 1 x 4 + 2 = 6: the axes are in order and
    // the reversals were enough.
    if (plan.code == 6)
        return true;
    // Two rows dominated by the same axis (ties, a zero row, a rotation of
    // 45 degrees): the volume stays as the reversals left it, which its
    // record still describes.
    if (const Permutation* p = permutationOf(plan)) {
        log.debug() << p->name;
        if (voxels)
            permuteVoxels(*voxels, *p);
        permuteGeometry(record, *p);
    }
    printResult(record);
    return true;
}

} // namespace

// The plan must be the one the voxels were placed by, made while the record still had its old
// geometry. A second call with it would reverse the axes again.
bool zorvReorientImageVolumeToLPS::reorientPlaced(zorvAcquisition* record, const Plan& plan)
{
    return reorientBy(*record, plan, nullptr);
}

// The record must hold a buffer of dims[0] x dims[1] x dims[2] x width bytes. It is rewritten in
// place, so the record keeps the same pointer and length.
bool zorvReorientImageVolumeToLPS::reorient(zorvAcquisition* record)
{
    const Plan plan = zorvReorientImageVolumeToLPS::plan(*record);
    const Volume volume{record->getImageBuffer(), plan.width, {plan.dims[0], plan.dims[1], plan.dims[2]}};
    return reorientBy(*record, plan, &volume);
}
