#include "OneCore.h"
#include "ParallelSlices.h"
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

TEST(Thread, AvailableCoresFollowTheAffinity)
{
    const int all = Thread::availableCores();
    const OneCore oneCore;
    ASSERT_TRUE(oneCore.isActive());
    EXPECT_EQ(all, oneCore.coresBefore());
    EXPECT_EQ(Thread::availableCores(), 1);
}

TEST(ParallelSlices, WorkersNeverOutnumberTheSlices)
{
    EXPECT_EQ(ParallelSlices::workerCount(12, 5), 5);
    EXPECT_EQ(ParallelSlices::workerCount(12, 30), 12);
    EXPECT_EQ(ParallelSlices::workerCount(12, 0), 0);
    EXPECT_EQ(ParallelSlices::workerCount(-3, 10), 0);
}

// What one record saw: its slices in the order counted, and whether two
// threads ever counted into it at once. Plain data: the helper alone must
// order these writes, which ThreadSanitizer checks.
struct Seen {
    std::vector<int> slices;
    int busy = 0;
    bool overlapped = false;
};

void countInto(Seen& record, int slice)
{
    if (++record.busy != 1)
        record.overlapped = true;
    record.slices.push_back(slice);
    std::this_thread::yield();
    --record.busy;
}

void expectEveryRecordsSlicesInOrder(const std::vector<Seen>& records, int slices)
{
    const int count = static_cast<int>(records.size());
    for (int record = 0; record < count; ++record) {
        std::vector<int> expected;
        for (int slice = record; slice < slices; slice += count)
            expected.push_back(slice);
        EXPECT_EQ(records[record].slices, expected) << "record " << record;
        EXPECT_FALSE(records[record].overlapped) << "record " << record;
    }
}

// Record j counts slices j, j + n, j + 2n ... in that order, one at a time,
// for calls after calls on the kept threads, with fewer or more records
// than cores.
TEST(ParallelSlices, EachRecordCountsItsSlicesOneAtATimeInOrder)
{
    ParallelSlices workers;
    for (const int count : {3, 1, 16, 5}) {
        for (const int slices : {400, 7, 1}) {
            std::vector<Seen> records(count);
            workers.forEachSlice(slices, records, countInto);
            SCOPED_TRACE(testing::Message() << count << " records, " << slices << " slices");
            expectEveryRecordsSlicesInOrder(records, slices);
        }
    }
    EXPECT_LT(workers.keptThreads(), Thread::availableCores()) << "the calling thread counts too";
}

TEST(ParallelSlices, NothingToCountCallsNothing)
{
    ParallelSlices workers;
    std::vector<Seen> none;
    workers.forEachSlice(10, none, countInto);
    std::vector<Seen> records(4);
    workers.forEachSlice(0, records, countInto);
    for (const Seen& record : records)
        EXPECT_TRUE(record.slices.empty());
}

TEST(ParallelSlices, OnOneCoreTheCallingThreadCountsEverySlice)
{
    const OneCore oneCore;
    ASSERT_TRUE(oneCore.isActive());
    ParallelSlices workers;
    std::vector<pthread_t> ranIn;
    std::vector<Seen> records(12);
    workers.forEachSlice(30, records, [&](Seen& record, int slice) {
        countInto(record, slice);
        ranIn.push_back(pthread_self());
    });
    EXPECT_EQ(workers.keptThreads(), 0);
    expectEveryRecordsSlicesInOrder(records, 30);
    for (const pthread_t thread : ranIn)
        EXPECT_TRUE(pthread_equal(thread, pthread_self()));
}

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
TEST_F(UnstartableThreads, SlicesOfThreadsThatCannotStartAreCountedByTheOthers)
{
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    ParallelSlices workers;
    std::vector<Seen> records(6);
    workers.forEachSlice(50, records, countInto);
    EXPECT_EQ(workers.keptThreads(), 0);
    expectEveryRecordsSlicesInOrder(records, 50);
}
#endif

} // namespace
