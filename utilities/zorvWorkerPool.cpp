/*
 * Runs one call at a time on the calling thread and on helper threads kept between calls. share
 * fills in the call's fields, raises the generation under the lock and wakes the helpers; then it
 * counts slices itself and waits for the helpers that take part. Caller and helpers run the same
 * loop, countSlices, which claims a record, counts its next slice and releases it. The call's
 * fields are read without the lock while slices are counted, so they are written only when no
 * helper is counting.
 */
#include "zorvWorkerPool.h"

#include "zorvThreadStart.h"

namespace {

std::atomic<unsigned> threadLimit{0};

} // namespace

zorvWorkerPool::zorvWorkerPool()
    : function(nullptr)
    , job(nullptr)
    , slices(0)
    , records(0)
    , recordCapacity(0)
    , generation(0)
    , helpersWanted(0)
    , helpersFinished(0)
    , ending(false)
{
}

zorvWorkerPool::~zorvWorkerPool()
{
    {
        // Set under the lock, so that a helper between its check and its sleep cannot miss the
        // wake-up.
        std::lock_guard<std::mutex> guard(lock);
        ending = true;
    }
    wake.notify_all();
    for (const pthread_t thread : threads)
        pthread_join(thread, nullptr);
}

int zorvWorkerPool::workerCount(int maxWorkers, int slices)
{
    return std::max(0, std::min(maxWorkers, slices));
}

unsigned zorvWorkerPool::threadsFor(std::size_t count)
{
    unsigned threads = static_cast<unsigned>(zorvThreadStart::availableCores());
    // Read once, so that the test and the use see the same value; 0 means no limit.
    if (const unsigned limit = threadLimit)
        threads = std::min(threads, limit);
    return static_cast<unsigned>(std::min<std::size_t>(threads, count));
}

void zorvWorkerPool::limitThreads(unsigned threads)
{
    threadLimit = threads;
}

void zorvWorkerPool::share(int sliceCount, int recordCount, SliceFunction sliceFunction, void* sliceJob)
{
    const int threadCount = static_cast<int>(threadsFor(static_cast<std::size_t>(recordCount)));
    keepThreads(threadCount - 1);
    if (recordCount > recordCapacity) {
        nextSlice.reset(new std::atomic<int>[recordCount]);
        busy.reset(new std::atomic<bool>[recordCount]);
        recordCapacity = recordCount;
    }
    for (int record = 0; record < recordCount; ++record) {
        // Record r starts at slice r and steps by the number of records: with 4 records, record 1
        // counts 1, 5, 9. Relaxed stores are enough, as the lock taken below publishes them to the
        // helpers.
        nextSlice[record].store(record, std::memory_order_relaxed);
        busy[record].store(false, std::memory_order_relaxed);
    }
    function = sliceFunction;
    job = sliceJob;
    slices = sliceCount;
    records = recordCount;

    const int wanted = std::min(threadCount - 1, keptThreads());
    {
        std::lock_guard<std::mutex> guard(lock);
        helpersWanted = wanted;
        helpersFinished = 0;
        ++generation;
    }
    if (wanted > 0)
        wake.notify_all();
    countSlices();
    std::unique_lock<std::mutex> guard(lock);
    // Waits for the helpers and not just for the slices: a helper may still be reading the fields
    // or the job, which lives on the caller's stack.
    done.wait(guard, [this] { return helpersFinished == helpersWanted; });
}

void zorvWorkerPool::keepThreads(int wanted)
{
    // A thread the system refuses is not asked for again: the calls go on
    // with the threads there are.
    while (keptThreads() < wanted && static_cast<int>(helpers.size()) == keptThreads()) {
        // Allocated singly, so that the pointer a thread holds survives the vector's growth. A
        // refused thread's entry stays, which makes helpers longer than threads and ends later
        // attempts.
        helpers.emplace_back(new Helper{this, keptThreads()});
        pthread_t thread;
        if (!zorvThreadStart::start(thread, &zorvWorkerPool::helperEntryPoint, helpers.back().get()))
            return;
        threads.push_back(thread);
    }
}

void zorvWorkerPool::countSlices()
{
    // A record that still has slices when no free one has any is being
    // counted, and the thread that counts it takes its next slices itself.
    for (int record = -1; (record = claimRecord(record)) >= 0;) {
        const int slice = nextSlice[record].load(std::memory_order_relaxed);
        function(job, record, slice);
        nextSlice[record].store(slice + records, std::memory_order_relaxed);
        // Pairs with the acquire in claimRecord: the next thread to claim this record sees what
        // was counted into it.
        busy[record].store(false, std::memory_order_release);
    }
}

int zorvWorkerPool::claimRecord(int last)
{
    for (;;) {
        int best = -1;
        int bestScore = 0;
        for (int record = 0; record < records; ++record) {
            if (busy[record].load(std::memory_order_relaxed))
                continue;
            const int left = slices - nextSlice[record].load(std::memory_order_relaxed);
            if (left <= 0)
                continue;
            // The slices it has left; the thread's last record wins unless
            // it has two fewer than another, so that the records end close
            // together while a thread mostly keeps its histogram.
            const int score = 2 * ((left + records - 1) / records) + (record == last ? 3 : 0);
            if (score > bestScore) {
                best = record;
                bestScore = score;
            }
        }
        if (best < 0)
            return -1;
        // Another thread may have claimed it since: look again.
        if (!busy[best].exchange(true, std::memory_order_acquire)) {
            // Its last slice may have been counted between the scan and the claim.
            if (nextSlice[best].load(std::memory_order_relaxed) < slices)
                return best;
            busy[best].store(false, std::memory_order_release);
        }
    }
}

void* zorvWorkerPool::helperEntryPoint(void* helper)
{
    const Helper& self = *static_cast<const Helper*>(helper);
    self.owner->serve(self.index);
    return nullptr;
}

void zorvWorkerPool::serve(int index)
{
    unsigned seen = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        // Comparing generations also catches a call announced before this thread first waits.
        wake.wait(guard, [&] { return ending || generation != seen; });
        if (ending)
            return;
        seen = generation;
        // A new helper may first see an earlier call's generation; its index is not below that
        // call's helpersWanted, so it neither counts slices nor reports itself finished.
        if (index >= helpersWanted)
            continue;
        guard.unlock();
        countSlices();
        guard.lock();
        if (++helpersFinished == helpersWanted)
            done.notify_one();
    }
}
