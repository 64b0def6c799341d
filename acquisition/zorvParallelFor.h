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
};

#endif
