#ifndef ZORV_SLICE_PROGRESS_H
#define ZORV_SLICE_PROGRESS_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

// The slices of a series read on several threads at once, in one go: no
// thread waits for the others until the last slice is read. They are
// told in their order as they are done, by the load's own thread (the one
// that made this object, the only one a load's progress may be told
// from) whenever it is done with one of its own. A slice that fails
// stops the reading of those after it, never of those before: the first
// slice that fails is the one the slices read in order would have failed
// on. Once telling a slice finds the load cancelled, no slice is read
// any more.
class zorvSliceProgress {
public:
    // The slices first to end - 1.
    zorvSliceProgress(std::size_t first, std::size_t end);

    // Whether slice k is still to be read.
    bool wanted(std::size_t k) const;
    // Slice k is read, failed or not; then, on the load's thread, tells
    // the slices done since the last told, in order, up to the first that
    // failed: tell(k) for each, false when the load is cancelled.
    template <class Tell>
    void done(std::size_t k, bool failed, Tell&& tell)
    {
        finish(k, failed);
        if (std::this_thread::get_id() != loadThread)
            return;
        for (; next < end && !cancel && read[next - first].load(std::memory_order_acquire) && next < firstFailure;
             ++next)
            if (!tell(next))
                cancel = true;
    }

    // The first slice not told yet: every slice before it is read and
    // did not fail.
    std::size_t told() const { return next; }
    // Whether a slice told found the load cancelled.
    bool cancelled() const { return cancel; }

private:
    void finish(std::size_t k, bool failed);

    const std::size_t first;
    const std::size_t end;
    const std::thread::id loadThread;
    std::unique_ptr<std::atomic<bool>[]> read;
    std::atomic<std::size_t> firstFailure;
    // Written by the load's thread alone; cancel is read by every thread.
    std::size_t next;
    std::atomic<bool> cancel{false};
};

#endif
