/*
 * Lends helper processes to threads and lets overlapping loads share one pool. The static
 * reference is weak, so it does not keep the helpers running by itself. helpers owns the processes
 * and idle points to the free ones; withHelper changes both under lock.
 */
#include "zorvDicomHelperPool.h"

#include "zorvDicomHelperBudget.h"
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
    // Held over lookup and creation, so that two loads starting together do not each make a pool.
    const std::lock_guard<std::mutex> guard(currentLock());
    std::shared_ptr<zorvDicomHelperPool> pool = current().lock();
    if (!pool) {
        pool = std::make_shared<zorvDicomHelperPool>();
        current() = pool;
        return pool;
    }
    pool->budget->begin(zorvDicomHelperProcess::limits().time);
    const std::lock_guard<std::mutex> helpersGuard(pool->lock);
    for (const std::unique_ptr<zorvDicomHelperProcess>& helper : pool->helpers)
        helper->forgetOpenFile();
    return pool;
}

zorvDicomHelperPool::zorvDicomHelperPool() : budget(std::make_shared<zorvDicomHelperBudget>())
{
    budget->begin(zorvDicomHelperProcess::limits().time);
    helpers.push_back(std::make_unique<zorvDicomHelperProcess>(budget));
    // The primary helper is lent out by withHelper too, which is why primary() must not be used
    // meanwhile.
    idle.push_back(helpers.back().get());
}

zorvDicomHelperPool::~zorvDicomHelperPool() = default;

zorvDicomHelperProcess& zorvDicomHelperPool::primary()
{
    return *helpers.front();
}

void zorvDicomHelperPool::withHelper(const std::function<void(zorvDicomHelperProcess&)>& task)
{
    zorvDicomHelperProcess* helper = nullptr;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!idle.empty()) {
            helper = idle.back();
            idle.pop_back();
        } else {
            helpers.push_back(std::make_unique<zorvDicomHelperProcess>(budget));
            helper = helpers.back().get();
        }
    }
    // Runs without the lock so that tasks can overlap; an exception here would keep the helper out
    // of idle.
    task(*helper);
    const std::lock_guard<std::mutex> guard(lock);
    idle.push_back(helper);
}
