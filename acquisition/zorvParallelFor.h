#ifndef ZORV_PARALLEL_FOR_H
#define ZORV_PARALLEL_FOR_H

#include <cstddef>
#include <functional>

// Runs task(i) for every i below count, sharing the indices out one at a
// time to one thread per core (at most count threads; in the caller's
// thread alone when one is enough). The task must not throw. Returns once
// every index is done.
class zorvParallelFor
{
public:
    static void run(std::size_t count, const std::function<void(std::size_t)>& task);
    static unsigned threadsFor(std::size_t count);

    // At most `threads` threads from now on (0: one per core again). A fuzz
    // driver sets 1, so that what an input covers, and so the inputs tried
    // after it, does not depend on the cores or on their timing.
    static void limitThreads(unsigned threads);
};

#endif
