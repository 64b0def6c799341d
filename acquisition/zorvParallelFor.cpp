/*
 * Shares indices out through one atomic counter that the calling thread and its helpers draw from,
 * so a thread with short tasks takes more of them. The thread count is bounded by the cores, the
 * process-wide limit and the number of indices.
 */
#include "zorvParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<unsigned> threadLimit{0};

} // namespace

void zorvParallelFor::limitThreads(unsigned threads)
{
    threadLimit = threads;
}

unsigned zorvParallelFor::threadsFor(std::size_t count)
{
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Read once, so the test for 0 and the minimum use the same value.
    if (const unsigned limit = threadLimit)
        threads = std::min(threads, limit);
    return static_cast<unsigned>(std::min<std::size_t>(threads, count));
}

void zorvParallelFor::run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    const unsigned threads = threadsFor(count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    // The helpers use next, count and task by reference, so they must end before this returns.
    for (std::thread& helper : helpers)
        helper.join();
}
