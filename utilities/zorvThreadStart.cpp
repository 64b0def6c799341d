#include "zorvThreadStart.h"

#include <atomic>

#include <sched.h>
#include <unistd.h>

namespace {

// glibc keeps up to 40 MiB of freed stacks for reuse: with the default
// 8 MiB stacks only five fit, so a metric evaluation with more workers
// would map and unmap stacks every time, and unmapping memory that other
// cores have used makes the kernel interrupt each of them: slow beside the
// evaluation's own work. The workers' own frames are small.
std::atomic<std::size_t> threadStackSize(std::size_t(1) << 20);

} // namespace

bool zorvThreadStart::start(pthread_t& handle, EntryFunction entry, void* argument)
{
    pthread_attr_t attributes;
    const bool custom = pthread_attr_init(&attributes) == 0;
    if (custom)
        pthread_attr_setstacksize(&attributes, stackSize());
    const bool started = pthread_create(&handle, custom ? &attributes : nullptr, entry, argument) == 0;
    if (custom)
        pthread_attr_destroy(&attributes);
    return started;
}

std::size_t zorvThreadStart::stackSize()
{
    return threadStackSize.load();
}

void zorvThreadStart::setStackSize(std::size_t bytes)
{
    threadStackSize.store(bytes);
}

int zorvThreadStart::availableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
