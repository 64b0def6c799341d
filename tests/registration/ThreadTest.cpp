/*
 * Checks that a thread group runs the work handed to it, waits for it on joinAll and on
 * destruction, and does it in the calling thread where no thread can be started. Each thread gets
 * its own Work record, which points at a counter and, where needed, a release flag owned by the
 * test. The tests judge the outcome by that counter and by the recorded thread id.
 */
#include "ThreadGroup.h"
#include "UnstartableThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// A null release means the work does not wait. ranIn is a plain field written by the thread that
// runs the work, so the tests read it after joinAll.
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
    // No thread can count itself before the release, so this zero does not depend on timing.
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
    // The release has to come from another thread, since this one blocks in the group's destructor
    // at the end of the inner scope.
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

#ifndef ZORV_UNDER_A_SANITIZER
TEST_F(UnstartableThreads, WorkOfAThreadThatCannotStartIsDoneInTheCallingThread)
{
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    std::atomic<int> finished(0);
    // The null release matters: the work runs inside addThread here, and waiting for a flag that
    // this same thread sets later would hang.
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

} // namespace
