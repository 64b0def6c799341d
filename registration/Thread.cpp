#include "Thread.h"

Thread::Thread(EntryFunction entry, void* argument)
    : handle()
    , entry(entry)
    , argument(argument)
    , running(false)
{
}

Thread::~Thread()
{
    join();
}

bool Thread::run()
{
    if (running)
        return true;
    running = pthread_create(&handle, nullptr, entry, argument) == 0;
    return running;
}

void Thread::join()
{
    if (!running)
        return;
    pthread_join(handle, nullptr);
    running = false;
}

void Thread::runInCallingThread()
{
    entry(argument);
}
