/*
 * Lends helper processes to threads: withHelper takes an idle one, starts another or sleeps until
 * one is put back. One vector owns the processes and a second holds bare pointers to those not
 * lent out, both guarded by the pool's mutex.
 */
#include "zorvDicomHelperPool.h"

#include "zorvDicomHelperMemory.h"
#include "zorvDicomHelperProcess.h"

namespace {

std::mutex& currentLock()
{
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<zorvDicomHelperPool>& current()
{
    static std::weak_ptr<zorvDicomHelperPool> pool;
    return pool;
}

} // namespace

std::shared_ptr<zorvDicomHelperPool> zorvDicomHelperPool::acquire()
{
    const std::lock_guard<std::mutex> guard(currentLock());
    std::shared_ptr<zorvDicomHelperPool> pool = current().lock();
    if (!pool) {
        pool = std::make_shared<zorvDicomHelperPool>();
        current() = pool;
        return pool;
    }
    // The pool's lock is taken inside the global one; nothing here takes them the other way round,
    // which could deadlock.
    const std::lock_guard<std::mutex> helpersGuard(pool->lock);
    for (const std::unique_ptr<zorvDicomHelperProcess>& helper : pool->helpers)
        helper->forgetOpenFile();
    return pool;
}

zorvDicomHelperPool::zorvDicomHelperPool()
    : memory(std::make_shared<zorvDicomHelperMemory>(zorvDicomHelperProcess::limits().loadAddressSpace != 0
                                                         ? zorvDicomHelperProcess::limits().loadAddressSpace
                                                         : zorvDicomHelperMemory::machineShare()))
{
    // Kept even if its start failed: a later request tries to start it again, and take() needs at
    // least one helper to wait for.
    helpers.push_back(std::make_unique<zorvDicomHelperProcess>(memory));
    memory->grant(helpers.back().get(), zorvDicomHelperProcess::limits().addressSpace);
    idle.push_back(helpers.back().get());
}

// Defined here because the vector's deleter needs the complete helper type, which the header only
// declares.
zorvDicomHelperPool::~zorvDicomHelperPool() = default;

zorvDicomHelperProcess& zorvDicomHelperPool::primary()
{
    // Nothing leaves the owning vector, so the reference lasts as long as the pool. The same
    // helper is also in the idle list, so a task may be given it.
    return *helpers.front();
}

zorvDicomHelperProcess* zorvDicomHelperPool::take()
{
    std::unique_lock<std::mutex> guard(lock);
    // A wake-up can find the idle list empty again, so both ways are tried anew.
    for (;;) {
        if (!idle.empty()) {
            zorvDicomHelperProcess* helper = idle.back();
            idle.pop_back();
            return helper;
        }
        if (zorvDicomHelperProcess* helper = started())
            return helper;
        // Every helper is busy, and there is at least one.
        freed.wait(guard);
    }
}

// A helper is counted in the load's memory from its start, at the least
// it will ask for, so that helpers started together, before any asked,
// stay within the share.
zorvDicomHelperProcess* zorvDicomHelperPool::started()
{
    const std::uint64_t least = zorvDicomHelperProcess::limits().addressSpace;
    if (full || !memory->hasRoomFor(least))
        return nullptr;
    auto helper = std::make_unique<zorvDicomHelperProcess>(memory);
    if (helper->pid() == 0) {
        full = true;
        return nullptr;
    }
    memory->grant(helper.get(), least);
    helpers.push_back(std::move(helper));
    return helpers.back().get();
}

void zorvDicomHelperPool::startHelpers(std::size_t wanted)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Counts helpers already there: with one present, a wish for 4 starts at most 3.
    while (helpers.size() < wanted) {
        zorvDicomHelperProcess* helper = started();
        if (!helper)
            return;
        idle.push_back(helper);
    }
}

void zorvDicomHelperPool::withHelper(const std::function<void(zorvDicomHelperProcess&)>& task)
{
    zorvDicomHelperProcess* helper = take();
    // Runs without the lock, so that other threads can take and return helpers meanwhile.
    task(*helper);
    {
        const std::lock_guard<std::mutex> guard(lock);
        idle.push_back(helper);
    }
    freed.notify_one();
}
