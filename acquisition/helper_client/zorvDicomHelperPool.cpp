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
    helpers.push_back(std::make_unique<zorvDicomHelperProcess>(memory));
    idle.push_back(helpers.back().get());
}

zorvDicomHelperPool::~zorvDicomHelperPool() = default;

zorvDicomHelperProcess& zorvDicomHelperPool::primary()
{
    return *helpers.front();
}

zorvDicomHelperProcess* zorvDicomHelperPool::take()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (!idle.empty()) {
            zorvDicomHelperProcess* helper = idle.back();
            idle.pop_back();
            return helper;
        }
        if (!full && memory->hasRoomFor(zorvDicomHelperProcess::limits().addressSpace)) {
            auto started = std::make_unique<zorvDicomHelperProcess>(memory);
            if (started->pid() != 0) {
                helpers.push_back(std::move(started));
                return helpers.back().get();
            }
            full = true;
        }
        // Every helper is busy, and there is at least one.
        freed.wait(guard);
    }
}

void zorvDicomHelperPool::withHelper(const std::function<void(zorvDicomHelperProcess&)>& task)
{
    zorvDicomHelperProcess* helper = take();
    task(*helper);
    {
        const std::lock_guard<std::mutex> guard(lock);
        idle.push_back(helper);
    }
    freed.notify_one();
}
