#ifndef ZORV_REGISTRATION_SLICEBLOCKS_H
#define ZORV_REGISTRATION_SLICEBLOCKS_H

#include <utility>

// Contiguous blocks of slices for the metric workers: slices / workers each,
// the first slices % workers blocks one slice longer.
class SliceBlocks {
public:
    // Worker count for a volume of the given depth: never more than its
    // slices, none for a volume without slices.
    static int workerCount(int maxThreads, int slices);
    // First and last slice (both included) of the given worker's block.
    static std::pair<int, int> block(int worker, int slices, int workers);
};

#endif
