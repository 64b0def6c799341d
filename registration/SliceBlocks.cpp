/*
 * Splits slices into contiguous blocks by arithmetic alone, so workers need no shared state.
 */
#include "SliceBlocks.h"

#include <algorithm>

int SliceBlocks::workerCount(int maxThreads, int slices)
{
    return std::max(0, std::min(maxThreads, slices));
}

std::pair<int, int> SliceBlocks::block(int worker, int slices, int workers)
{
    // Needs workers above 0. Ten slices for four workers give 0-2, 3-5, 6-7 and 8-9.
    const int base = slices / workers;
    const int longer = slices % workers;
    if (worker < longer) {
        const int start = worker * (base + 1);
        return std::make_pair(start, start + base);
    }
    const int start = longer * (base + 1) + (worker - longer) * base;
    return std::make_pair(start, start + base - 1);
}
