#include "Thread.h"

#include <atomic>

#include <sched.h>
#include <unistd.h>

namespace {

// glibc keeps up to 40 MiB of freed stacks for reuse: with the default
// 8 MiB stacks only five fit, so a metric evaluation with more workers
// mapped and unmapped stacks every time, and unmapping memory that other
// cores have used is slow (2.6 ms per evaluation of twelve workers against
// 0.6 ms with reused stacks). The workers' own frames are small.
std::atomic<std::size_t> threadStackSize(std::size_t(1) << 20);

} // namespace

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
    pthread_attr_t attributes;
    const bool custom = pthread_attr_init(&attributes) == 0;
    if (custom)
        pthread_attr_setstacksize(&attributes, stackSize());
    running = pthread_create(&handle, custom ? &attributes : nullptr, entry, argument) == 0;
    if (custom)
        pthread_attr_destroy(&attributes);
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

int Thread::availableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::size_t Thread::stackSize()
{
    return threadStackSize.load();
}

void Thread::setStackSize(std::size_t bytes)
{
    threadStackSize.store(bytes);
}
