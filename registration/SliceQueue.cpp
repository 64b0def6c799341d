#include "SliceQueue.h"

#include <sched.h>

SliceQueue::SliceQueue(int slices, int slots)
    : slices(slices)
    , slots(slots < 1 ? 1 : slots)
    , next(0)
    , turn(new std::atomic<int>[this->slots])
{
    for (int slot = 0; slot < this->slots; ++slot)
        turn[slot].store(slot, std::memory_order_relaxed);
}

int SliceQueue::take()
{
    const int slice = next.fetch_add(1, std::memory_order_relaxed);
    if (slice >= slices)
        return -1;
    // The slice before it in the slot was handed out a whole round of slots
    // earlier, so it has nearly always finished; when its worker was
    // preempted, giving up the core lets it finish.
    const std::atomic<int>& slotTurn = turn[slotOf(slice)];
    while (slotTurn.load(std::memory_order_acquire) != slice)
        sched_yield();
    return slice;
}

void SliceQueue::finish(int slice)
{
    turn[slotOf(slice)].store(slice + slots, std::memory_order_release);
}
