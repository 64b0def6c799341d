#include "SliceBlocks.h"
#include "ThreadGroup.h"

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

TEST(ThreadGroup, JoinAllOnAnEmptyGroupReturnsAtOnce)
{
    ThreadGroup group;
    group.joinAll();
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
// The default attributes ask for a stack larger than the address space, so
// that the system refuses every new thread.
class UnstartableThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t(1) << 46);
        ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
        pthread_attr_destroy(&huge);
    }
    void TearDown() override
    {
        pthread_setattr_default_np(&saved);
        pthread_attr_destroy(&saved);
    }
    pthread_attr_t saved;
};

TEST_F(UnstartableThreads, WorkOfAThreadThatCannotStartIsDoneInTheCallingThread)
{
    std::atomic<int> finished(0);
    std::vector<Work> work(3, Work{nullptr, &finished, pthread_t()});
    Thread probe(&waitThenFinish, &work[0]);
    if (probe.run()) {
        probe.join();
        GTEST_SKIP() << "this system starts threads with any stack size";
    }
    finished = 0;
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

} // namespace
