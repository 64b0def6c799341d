/*
 * Stretches grey levels linearly, in place, in two threaded passes over the planes. The first
 * gathers extremes in one record per worker; these are merged, and the second pass rewrites every
 * voxel from the merged pair, so it cannot start earlier.
 */
#include "BinRescaling.h"

#include "zorvThreadStart.h"
#include "zorvWorkerPool.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Starts inverted, so a record that received no plane leaves the merge unchanged.
struct Extremes {
    int smallest = std::numeric_limits<int>::max();
    int largest = std::numeric_limits<int>::min();
};

} // namespace

void BinRescaling::rescale(CImg<int>& volume, int bins)
{
    if (volume.is_empty())
        return;
    // Both passes shared out by planes of the buffer; each voxel's value
    // depends on the extremes alone, so the result does not depend on the
    // threads.
    const int planes = volume.depth() * volume.spectrum();
    // Widened before multiplying, so offsets into large volumes do not overflow int.
    const std::size_t planeSize = std::size_t(volume.width()) * volume.height();
    zorvWorkerPool workers;
    std::vector<Extremes> records(zorvWorkerPool::workerCount(zorvThreadStart::availableCores(), planes));
    workers.forEachSlice(planes, records, [&](Extremes& record, int plane) {
        const int* const first = volume.data() + planeSize * plane;
        const auto range = std::minmax_element(first, first + planeSize);
        record.smallest = std::min(record.smallest, *range.first);
        record.largest = std::max(record.largest, *range.second);
    });
    Extremes all;
    for (const Extremes& record : records) {
        all.smallest = std::min(all.smallest, record.smallest);
        all.largest = std::max(all.largest, record.largest);
    }
    const int smallest = all.smallest;
    const int largest = all.largest;
    // A zero range would be a division by zero below.
    if (smallest == largest) {
        volume.fill(0);
        return;
    }
    if (smallest == 0 && largest == bins - 1)
        return;
    const float low = static_cast<float>(smallest);
    // Subtracted as float because the int difference could overflow. Example: extremes -100 and
    // 300 with 5 bins take 50 to 150 / 400 * 4 = 1.5, stored as 1.
    const float range = static_cast<float>(largest) - low;
    const float top = static_cast<float>(bins - 1);
    // This pass gathers nothing; the records are placeholders.
    std::vector<char> planeRecords(records.size());
    workers.forEachSlice(planes, planeRecords, [&](char&, int plane) {
        int* const first = volume.data() + planeSize * plane;
        for (int* voxel = first; voxel != first + planeSize; ++voxel)
            *voxel = static_cast<int>((static_cast<float>(*voxel) - low) / range * top);
    });
}
