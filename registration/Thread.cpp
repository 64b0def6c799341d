/*
 * Wraps a POSIX thread so that it is joined at most once per start.
 */
#include "Thread.h"

#include "zorvThreadStart.h"

Thread::Thread(EntryFunction entry, void* argument) : handle(), entry(entry), argument(argument), running(false)
{
}

Thread::~Thread()
{
    join();
}

bool Thread::run()
{
    if (!running)
        running = zorvThreadStart::start(handle, entry, argument);
    return running;
}

void Thread::join()
{
    if (!running)
        return;
    pthread_join(handle, nullptr);
    // Cleared so that the destructor does not join the same handle again.
    running = false;
}

void Thread::runInCallingThread()
{
    entry(argument);
}
