/*
 * Checks that a parallel loop visits each index exactly once, and that its thread limit, which
 * outlasts a single call, can be set and lifted.
 */
#include "zorvParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Restores one thread per core whatever a test leaves behind.
class ParallelForTest : public ::testing::Test {
protected:
    void TearDown() override { zorvParallelFor::limitThreads(0); }
};

TEST_F(ParallelForTest, RunsEveryIndexOnce)
{
    // Atomic counters, since several threads may increment at once; a skipped index would leave 0
    // and a repeated one 2.
    std::vector<std::atomic<int>> runs(1000);
    zorvParallelFor::run(runs.size(), [&](std::size_t i) { ++runs[i]; });
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }));
}

TEST_F(ParallelForTest, LimitedToOneThreadRunsInOrderInTheCaller)
{
    zorvParallelFor::limitThreads(1);
    EXPECT_EQ(zorvParallelFor::threadsFor(1000), 1u);

    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> order;
    bool elsewhere = false;
    // The unsynchronised flag and push_back rely on the limit of one thread set above.
    zorvParallelFor::run(100, [&](std::size_t i) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        order.push_back(i);
    });

    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(ParallelForTest, NoLimitGivesOneThreadPerCoreAgain)
{
    // hardware_concurrency() may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    zorvParallelFor::limitThreads(1);
    zorvParallelFor::limitThreads(0);
    EXPECT_EQ(zorvParallelFor::threadsFor(1000), std::min(cores, 1000u));
    // A single index needs one thread, however many cores there are.
    EXPECT_EQ(zorvParallelFor::threadsFor(1), 1u);
}

} // namespace
