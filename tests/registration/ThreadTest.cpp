#include "OneCore.h"
#include "SliceBlocks.h"
#include "SliceQueue.h"
#include "ThreadGroup.h"
#include "UnstartableThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

struct Work {
    std::atomic<bool>* release;
    std::atomic<int>* finished;
    pthread_t ranIn;
};

void* waitThenFinish(void* record)
{
    Work* work = static_cast<Work*>(record);
    work->ranIn = pthread_self();
    while (work->release && !work->release->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    work->finished->fetch_add(1);
    return nullptr;
}

// An empty join neither blocks nor spoils the group: threads added after it
// run and are joined, and joining again waits for nothing more.
TEST(ThreadGroup, JoinAllOnAnEmptyGroupLeavesItUsable)
{
    std::atomic<int> finished(0);
    Work work{nullptr, &finished, pthread_t()};
    ThreadGroup group;
    group.joinAll();
    group.addThread(new Thread(&waitThenFinish, &work));
    group.joinAll();
    EXPECT_EQ(finished.load(), 1);
    group.joinAll();
    EXPECT_EQ(finished.load(), 1);
}

TEST(ThreadGroup, ThreadsRunBeforeJoinAllAndAreAllDoneAfterIt)
{
    std::atomic<bool> release(false);
    std::atomic<int> finished(0);
    std::vector<Work> work(4, Work{&release, &finished, pthread_t()});
    ThreadGroup group;
    for (Work& piece : work)
        group.addThread(new Thread(&waitThenFinish, &piece));
    EXPECT_EQ(finished.load(), 0) << "the threads wait for the release";
    release = true;
    group.joinAll();
    EXPECT_EQ(finished.load(), 4);
    for (const Work& piece : work)
        EXPECT_FALSE(pthread_equal(piece.ranIn, pthread_self()));
}

TEST(ThreadGroup, DestructionJoinsThreadsStillRunning)
{
    std::atomic<bool> release(false);
    std::atomic<int> finished(0);
    Work work{&release, &finished, pthread_t()};
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    {
        ThreadGroup group;
        group.addThread(new Thread(&waitThenFinish, &work));
    }
    EXPECT_EQ(finished.load(), 1);
    releaser.join();
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
TEST_F(UnstartableThreads, WorkOfAThreadThatCannotStartIsDoneInTheCallingThread)
{
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    std::atomic<int> finished(0);
    std::vector<Work> work(3, Work{nullptr, &finished, pthread_t()});
    ThreadGroup group;
    for (Work& piece : work)
        group.addThread(new Thread(&waitThenFinish, &piece));
    EXPECT_EQ(finished.load(), 3) << "done before addThread returned";
    group.joinAll();
    EXPECT_EQ(finished.load(), 3);
    for (const Work& piece : work)
        EXPECT_TRUE(pthread_equal(piece.ranIn, pthread_self()));
}
#endif

TEST(SliceBlocks, WorkersNeverOutnumberTheSlices)
{
    EXPECT_EQ(SliceBlocks::workerCount(12, 5), 5);
    EXPECT_EQ(SliceBlocks::workerCount(12, 30), 12);
    EXPECT_EQ(SliceBlocks::workerCount(12, 0), 0);
    EXPECT_EQ(SliceBlocks::workerCount(-3, 10), 0);
}

TEST(SliceBlocks, TheFirstBlocksAreOneSliceLonger)
{
    const std::vector<std::pair<int, int>> expected = {{0, 2},   {3, 5},   {6, 8},   {9, 11},  {12, 14}, {15, 17},
                                                       {18, 19}, {20, 21}, {22, 23}, {24, 25}, {26, 27}, {28, 29}};
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(SliceBlocks::block(j, 30, 12), expected[j]) << "worker " << j;
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(SliceBlocks::block(j, 5, 5), std::make_pair(j, j));
    EXPECT_EQ(SliceBlocks::block(0, 7, 1), std::make_pair(0, 6));
}

TEST(Thread, AvailableCoresFollowTheAffinity)
{
    const int all = Thread::availableCores();
    const OneCore oneCore;
    ASSERT_TRUE(oneCore.isActive());
    EXPECT_EQ(all, oneCore.coresBefore());
    EXPECT_EQ(Thread::availableCores(), 1);
}

TEST(SliceQueue, HandsEverySliceOutOnceAndThenMinusOne)
{
    SliceQueue queue(7, 3);
    for (int slice = 0; slice < 7; ++slice) {
        ASSERT_EQ(queue.take(), slice);
        EXPECT_EQ(queue.slotOf(slice), slice % 3);
        EXPECT_EQ(queue.opensSlot(slice), slice < 3);
        queue.finish(slice);
    }
    EXPECT_EQ(queue.take(), -1);
    EXPECT_EQ(queue.take(), -1);
    EXPECT_EQ(SliceQueue(0, 4).take(), -1);
}

// Many threads take slices of few slots and record, per slot, the order in
// which they were counted and whether two were ever counted at once.
TEST(SliceQueue, EachSlotCountsItsSlicesOneAtATimeInOrder)
{
    const int slices = 400, slots = 3, threads = 8;
    SliceQueue queue(slices, slots);
    std::vector<std::vector<int>> order(slots);
    std::vector<int> busy(slots, 0);
    std::atomic<bool> overlapped(false);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int slice; (slice = queue.take()) >= 0;) {
                const int slot = queue.slotOf(slice);
                // Plain data: the queue alone must order these writes, which
                // ThreadSanitizer checks.
                if (++busy[slot] != 1)
                    overlapped = true;
                order[slot].push_back(slice);
                std::this_thread::yield();
                --busy[slot];
                queue.finish(slice);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(overlapped);
    for (int slot = 0; slot < slots; ++slot) {
        std::vector<int> expected;
        for (int slice = slot; slice < slices; slice += slots)
            expected.push_back(slice);
        EXPECT_EQ(order[slot], expected) << "slot " << slot;
    }
}

} // namespace
