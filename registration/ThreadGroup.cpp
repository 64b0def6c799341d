/*
 * Owns a set of threads and falls back to the calling thread when one cannot start.
 */
#include "ThreadGroup.h"

ThreadGroup::ThreadGroup() = default;

ThreadGroup::~ThreadGroup()
{
    joinAll();
    // Released from the last added to the first.
    while (!threads.empty())
        threads.pop_back();
}

void ThreadGroup::addThread(Thread* thread)
{
    threads.emplace_back(thread);
    // In this case addThread() returns after the work is done.
    if (!thread->run())
        thread->runInCallingThread();
}

void ThreadGroup::joinAll()
{
    for (const std::unique_ptr<Thread>& thread : threads)
        thread->join();
}
