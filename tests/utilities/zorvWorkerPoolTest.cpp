#include "zorvWorkerPool.h"
#include "OneCore.h"
#include "UnstartableThreads.h"
#include "zorvThreadStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Restores one thread per core whatever a test leaves behind.
class WorkerPoolTest : public ::testing::Test {
protected:
    void TearDown() override { zorvWorkerPool::limitThreads(0); }
};

TEST(ThreadStart, AvailableCoresFollowTheAffinity)
{
    const int all = zorvThreadStart::availableCores();
    const OneCore oneCore;
    ASSERT_TRUE(oneCore.isActive());
    EXPECT_EQ(all, oneCore.coresBefore());
    EXPECT_EQ(zorvThreadStart::availableCores(), 1);
}

TEST(WorkerPoolCounts, WorkersNeverOutnumberTheSlices)
{
    EXPECT_EQ(zorvWorkerPool::workerCount(12, 5), 5);
    EXPECT_EQ(zorvWorkerPool::workerCount(12, 30), 12);
    EXPECT_EQ(zorvWorkerPool::workerCount(12, 0), 0);
    EXPECT_EQ(zorvWorkerPool::workerCount(-3, 10), 0);
}

TEST_F(WorkerPoolTest, ThreadsFollowTheCoresUnderTheLimit)
{
    const unsigned cores = static_cast<unsigned>(zorvThreadStart::availableCores());
    zorvWorkerPool::limitThreads(1);
    EXPECT_EQ(zorvWorkerPool::threadsFor(1000), 1u);
    zorvWorkerPool::limitThreads(0);
    EXPECT_EQ(zorvWorkerPool::threadsFor(1000), std::min(cores, 1000u));
    EXPECT_EQ(zorvWorkerPool::threadsFor(1), 1u);
    EXPECT_EQ(zorvWorkerPool::threadsFor(0), 0u);
}

// What one record saw: its slices in the order counted, and whether two
// threads ever counted into it at once. Plain data: the pool alone must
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
TEST_F(WorkerPoolTest, EachRecordCountsItsSlicesOneAtATimeInOrder)
{
    zorvWorkerPool workers;
    for (const int count : {3, 1, 16, 5}) {
        for (const int slices : {400, 7, 1}) {
            std::vector<Seen> records(count);
            workers.forEachSlice(slices, records, countInto);
            SCOPED_TRACE(testing::Message() << count << " records, " << slices << " slices");
            expectEveryRecordsSlicesInOrder(records, slices);
        }
    }
    EXPECT_LT(workers.keptThreads(), zorvThreadStart::availableCores()) << "the calling thread counts too";
}

TEST_F(WorkerPoolTest, NothingToDoCallsNothing)
{
    zorvWorkerPool workers;
    std::vector<Seen> none;
    workers.forEachSlice(10, none, countInto);
    std::vector<Seen> records(4);
    workers.forEachSlice(0, records, countInto);
    for (const Seen& record : records)
        EXPECT_TRUE(record.slices.empty());
    workers.forEachIndex(0, [](std::size_t) { ADD_FAILURE() << "no index to run"; });
    EXPECT_EQ(workers.keptThreads(), 0);
}

// One core, or the process-wide limit of one thread (what the fuzz drivers
// set): the calling thread does all the work, in order, with the records
// the worker count gives.
struct OneThread {
    const char* name;
    std::function<std::unique_ptr<OneCore>()> restrict;
};

class OnOneThread : public WorkerPoolTest, public ::testing::WithParamInterface<OneThread> {};

TEST_P(OnOneThread, TheCallingThreadDoesEverything)
{
    const std::unique_ptr<OneCore> oneCore = GetParam().restrict();
    ASSERT_TRUE(!oneCore || oneCore->isActive());
    zorvWorkerPool workers;
    std::vector<pthread_t> ranIn;
    std::vector<Seen> records(12);
    workers.forEachSlice(30, records, [&](Seen& record, int slice) {
        countInto(record, slice);
        ranIn.push_back(pthread_self());
    });
    expectEveryRecordsSlicesInOrder(records, 30);

    std::vector<std::size_t> order;
    workers.forEachIndex(100, [&](std::size_t i) {
        order.push_back(i);
        ranIn.push_back(pthread_self());
    });
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);

    EXPECT_EQ(workers.keptThreads(), 0);
    for (const pthread_t thread : ranIn)
        EXPECT_TRUE(pthread_equal(thread, pthread_self()));
}

INSTANTIATE_TEST_SUITE_P(Restrictions, OnOneThread,
                         ::testing::Values(OneThread{"OneCore", [] { return std::unique_ptr<OneCore>(new OneCore); }},
                                           OneThread{"LimitOfOne",
                                                     [] {
                                                         zorvWorkerPool::limitThreads(1);
                                                         return std::unique_ptr<OneCore>();
                                                     }}),
                         [](const ::testing::TestParamInfo<OneThread>& info) { return std::string(info.param.name); });

// Every index runs once, call after call on the kept threads.
TEST_F(WorkerPoolTest, RunsEveryIndexOnce)
{
    zorvWorkerPool workers;
    for (const std::size_t count : {1000u, 3u, 1u, 257u}) {
        std::vector<std::atomic<int>> runs(count);
        workers.forEachIndex(runs.size(), [&](std::size_t i) { ++runs[i]; });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }))
            << count << " indices";
    }
    EXPECT_LT(workers.keptThreads(), zorvThreadStart::availableCores());
}

// Pools of their own in several threads at once (as a load fills its early
// volume while it reads the first header) share nothing.
TEST_F(WorkerPoolTest, PoolsInSeveralThreadsAtOnceKeepApart)
{
    const int users = 3;
    std::vector<std::vector<int>> done(users, std::vector<int>(500, 0));
    std::vector<std::thread> threads;
    for (int user = 0; user < users; ++user) {
        threads.emplace_back([&done, user] {
            zorvWorkerPool workers;
            for (int call = 0; call < 4; ++call)
                workers.forEachIndex(done[user].size(), [&](std::size_t i) { ++done[user][i]; });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<int>& runs : done)
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](int n) { return n == 4; }));
}

#ifndef ZORV_UNDER_A_SANITIZER
TEST_F(UnstartableThreads, WorkOfThreadsThatCannotStartIsDoneByTheOthers)
{
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    zorvWorkerPool workers;
    std::vector<Seen> records(6);
    workers.forEachSlice(50, records, countInto);
    expectEveryRecordsSlicesInOrder(records, 50);
    std::vector<int> runs(40, 0);
    workers.forEachIndex(runs.size(), [&](std::size_t i) { ++runs[i]; });
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; }));
    EXPECT_EQ(workers.keptThreads(), 0);
}
#endif

} // namespace
