/*
 * Keeps one flag for each slice read and the lowest index that failed, both set by the reading
 * threads.
 */
#include "zorvSliceProgress.h"

zorvSliceProgress::zorvSliceProgress(std::size_t first, std::size_t end)
    : first(first)
    , end(end)
    , loadThread(std::this_thread::get_id())
    , read(new std::atomic<bool>[end > first ? end - first : 0])
    , firstFailure(end)
    , next(first)
{
    for (std::size_t k = first; k < end; ++k)
        read[k - first] = false;
}

bool zorvSliceProgress::wanted(std::size_t k) const
{
    return !cancel && k < firstFailure.load(std::memory_order_relaxed);
}

void zorvSliceProgress::finish(std::size_t k, bool failed)
{
    if (failed) {
        std::size_t failure = firstFailure.load(std::memory_order_relaxed);
        // Lowers the index, never raises it: failures at 7, then 4, then 9 leave 4.
        while (k < failure && !firstFailure.compare_exchange_weak(failure, k, std::memory_order_relaxed)) {
        }
    }
    // Set after the failure is recorded, so a thread that sees this flag in done() also sees the
    // failure.
    read[k - first].store(true, std::memory_order_release);
}
