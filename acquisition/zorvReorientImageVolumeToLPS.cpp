/*
 * Brings a volume into patient order in place, in two stages. Each stored axis is first matched to
 * its dominant patient axis and, if it runs the negative way, reversed together with its direction
 * cosines and the origin. The three matches form a code that then selects a permutation of voxels,
 * dimensions, spacing and cosines. The reversals must come first, since they work on the stored
 * axis order that the permutation replaces.
 */
#include "zorvReorientImageVolumeToLPS.h"

#include "zorvAcquisition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

// Patient axis (0 x, 1 y, 2 z) that dominates a row; ties and rows of zeros
// go to z.
int dominantAxis(const double row[3])
{
    const double a = std::fabs(row[0]);
    const double b = std::fabs(row[1]);
    const double c = std::fabs(row[2]);
    if (a > b && a > c)
        return 0;
    if (b > a && b > c)
        return 1;
    return 2;
}

// A view of the record's buffer with x running fastest, then y, then z. The dimensions are a copy,
// so they keep the old order while permute changes the record's.
struct Volume
{
    char* voxels;
    std::size_t width; // bytes per voxel
    std::size_t dims[3];

    std::size_t lineBytes() const { return dims[0] * width; }
    std::size_t sliceBytes() const { return dims[0] * dims[1] * width; }
};

void swapVoxels(char* a, char* b, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        std::swap(a[i], b[i]);
}

// Swaps voxels, lines or slices pairwise from both ends, so an odd count leaves the middle one in
// place and a count of 0 or 1 changes nothing. Only the slice case uses scratch, which must hold
// one slice.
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
struct Permutation
{
    unsigned char code;
    const char* name;
    int source[3];
};

// The orders other than the identity. Code 33 is 2*16 + 0*4 + 1: old x runs along S, old y along L
// and old z along P, so the new axes take old 1, 2 and 0.
const Permutation PERMUTATIONS[] = {
    {9, "LSP", {0, 2, 1}},  {18, "PLS", {1, 0, 2}}, {24, "PSL", {2, 0, 1}},
    {33, "SLP", {1, 2, 0}}, {36, "SPL", {2, 1, 0}},
};

void permute(zorvAcquisition& record, const Volume& v, const Permutation& p)
{
    const std::size_t total = v.sliceBytes() * v.dims[2];
    // The voxels are rewritten in the same buffer, so they have to be read from a copy.
    const std::vector<char> old(v.voxels, v.voxels + total);
    std::memset(v.voxels, 0, total);
    const std::size_t oldStride[3] = {v.width, v.lineBytes(), v.sliceBytes()};
    const std::size_t newDims[3] = {v.dims[p.source[0]], v.dims[p.source[1]], v.dims[p.source[2]]};
    // Bytes to step in the old layout for one step along each new axis. For 4x3x2 voxels of 2
    // bytes the old strides are 2, 8 and 24; PLS gives dimensions 3, 4, 2 and strides 8, 2, 24.
    const std::size_t stride[3] = {oldStride[p.source[0]], oldStride[p.source[1]], oldStride[p.source[2]]};
    char* out = v.voxels;
    for (std::size_t z = 0; z < newDims[2]; ++z)
        for (std::size_t y = 0; y < newDims[1]; ++y) {
            const char* in = old.data() + z * stride[2] + y * stride[1];
            for (std::size_t x = 0; x < newDims[0]; ++x, out += v.width, in += stride[0])
                std::memcpy(out, in, v.width);
        }
    // All old values are fetched before any is set, because writing axis 0 would otherwise destroy
    // what a later axis still has to take from it.
    double spacing[3];
    double rows[3][3];
    for (unsigned short k = 0; k < 3; ++k) {
        spacing[k] = record.getPixelSpacing(static_cast<unsigned short>(p.source[k]));
        for (unsigned short c = 0; c < 3; ++c)
            rows[k][c] = record.getDirCos(static_cast<unsigned short>(p.source[k]), c);
    }
    for (unsigned short k = 0; k < 3; ++k) {
        record.setDimensions(k, static_cast<std::uint16_t>(newDims[k]));
        record.setPixelSpacing(k, static_cast<float>(spacing[k]));
        for (unsigned short c = 0; c < 3; ++c)
            record.setDirCos(k, c, rows[k][c]);
    }
}

void printRow(const char* label, const zorvAcquisition& record, unsigned short row)
{
    std::cout << label << "(" << record.getDirCos(row, 0) << "," << record.getDirCos(row, 1) << ","
              << record.getDirCos(row, 2) << ")" << std::endl;
}

} // namespace

bool zorvReorientImageVolumeToLPS::reorient(zorvAcquisition* record)
{
    const std::size_t width = record->getBitsAllocated() == 8 ? 1 : 2;
    const Volume volume{record->getImageBuffer(),
                        width,
                        {record->getDimensions(0), record->getDimensions(1), record->getDimensions(2)}};
    // One slice at two bytes per voxel, the larger of the two widths.
    std::vector<char> scratch(2 * volume.dims[0] * volume.dims[1]);
    std::cout << "Reorient the samples in LPS-reference ..." << std::endl;
    unsigned char code = 0;
    // Each axis number, 0 to 2, gets its own two bits of the code, so different matches never
    // share a code. A volume already in order gives 0*16 + 1*4 + 2 = 6.
    const unsigned char weight[3] = {16, 4, 1};
    for (unsigned short i = 0; i < 3; ++i) {
        double row[3];
        for (unsigned short c = 0; c < 3; ++c)
            row[c] = record->getDirCos(i, c);
        const int axis = dominantAxis(row);
        code = static_cast<unsigned char>(code + weight[i] * axis);
        if (row[axis] >= 0)
            continue;
        // The first voxel becomes the last one along this axis: the origin
        // moves there so it stays the position of the first voxel.
        const double extent = (static_cast<double>(volume.dims[i]) - 1.0) * record->getPixelSpacing(i);
        // With 5 voxels spaced 2 apart, row (-1,0,0) and origin x 10, extent is 8 and the origin
        // moves to x 2. The local row keeps its old sign throughout, and an axis without voxels
        // leaves the origin alone.
        for (unsigned short c = 0; c < 3; ++c) {
            if (volume.dims[i] > 0)
                record->setOrigin(c, record->getOrigin(c) + extent * row[c]);
            // Subtracting from 0.0 keeps a zero component from becoming -0.
            record->setDirCos(i, c, 0.0 - row[c]);
        }
        reverseAlong(volume, i, scratch);
    }
    std::cout << "code = " << static_cast<int>(code) << std::endl;
    // Reversals may have been made by now; only the permutation and the printout are skipped.
    if (code == 6)
        return true;
    const Permutation* found = nullptr;
    for (const Permutation& p : PERMUTATIONS)
        if (p.code == code)
            found = &p;
    // Two rows dominated by the same axis (ties, a zero row, a rotation of
    // 45 degrees): the volume stays as the reversals left it, which its
    // record still describes.
    if (found) {
        std::cout << found->name << std::endl;
        permute(*record, volume, *found);
    }
    printRow("reorientX: ", *record, 0);
    printRow("reorientY: ", *record, 1);
    printRow("reorientZ: ", *record, 2);
    std::cout << "reorientSpacings: (" << record->getPixelSpacing(0) << "," << record->getPixelSpacing(1) << ","
              << record->getPixelSpacing(2) << ")" << std::endl;
    std::cout << "reorientDims: (" << record->getDimensions(0) << "," << record->getDimensions(1) << ","
              << record->getDimensions(2) << ")" << std::endl;
    return true;
}
