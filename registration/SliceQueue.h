#ifndef ZORV_REGISTRATION_SLICEQUEUE_H
#define ZORV_REGISTRATION_SLICEQUEUE_H

#include <atomic>
#include <memory>

// Hands the slices of a volume out one at a time to whichever worker asks
// first, so that a worker on a busy or slow core takes fewer of them, while
// keeping what is counted independent of timing: slice z is counted into
// slot z mod slots, and each slot takes its slices one after the other in
// increasing order. Every sum therefore adds the same terms in the same
// order from run to run, whichever thread counted which slice.
class SliceQueue {
public:
    SliceQueue(int slices, int slots);

    SliceQueue(const SliceQueue&) = delete;
    SliceQueue& operator=(const SliceQueue&) = delete;

    // The next slice to count, or -1 once every slice has been handed out.
    // Returns only when the slice's slot has finished the slice before it.
    int take();
    // Frees the slice's slot for its next slice; everything written for
    // this slice is visible to whoever counts that one.
    void finish(int slice);

    int slotOf(int slice) const { return slice % slots; }
    // Whether the slice is the first of its slot (its slot is still empty).
    bool opensSlot(int slice) const { return slice < slots; }

private:
    const int slices;
    const int slots;
    std::atomic<int> next;
    // Per slot, the only slice it accepts now.
    std::unique_ptr<std::atomic<int>[]> turn;
};

#endif
