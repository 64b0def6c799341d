#ifndef ZORV_WORKER_POOL_H
#define ZORV_WORKER_POOL_H

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// Shares the slices of a volume out among worker threads, each worker with a
// record of the caller's type (a histogram, sums, an output). Slice z is
// counted into record z mod workers, and every record takes its slices one
// after the other in increasing order, whichever thread counts them: what a
// record sums depends on the worker count alone, not on the cores, the
// threads or their timing, and the caller reduces the records in their
// order.
//
// Slices are handed out one at a time to whichever thread is free, since the
// cores of a shared machine do not run equally fast and fixed blocks left
// every call waiting for the slowest: a free thread takes the next slice of
// the record that is not being counted and has the most slices left (its
// own last record unless that has two fewer: the thread still has its
// histogram in its cache). A
// call runs on no more threads than records or cores, the calling thread
// among them, so that some record is always free for a thread that looks for
// one: no thread ever waits for another while slices are left. The other threads are started on first use and kept,
// asleep, from one call to the next, so that a call does not pay for
// starting and ending threads; a thread the system refuses leaves its share
// to the others.
//
// One object is used from one thread at a time; the work must not throw.
class zorvWorkerPool {
public:
    zorvWorkerPool();
    // Wakes the kept threads to end and joins them.
    ~zorvWorkerPool();

    zorvWorkerPool(const zorvWorkerPool&) = delete;
    zorvWorkerPool& operator=(const zorvWorkerPool&) = delete;

    // Workers for a volume of the given depth: at most maxWorkers and never
    // more than its slices; none for a volume without slices or a limit
    // below one.
    static int workerCount(int maxWorkers, int slices);

    // Calls work(records[z % records.size()], z) for every slice z from 0 to
    // slices - 1 and returns when all are done. A record's first slice is the
    // one below records.size().
    template <class Record, class Work>
    void forEachSlice(int slices, std::vector<Record>& records, Work&& work)
    {
        if (records.empty() || slices < 1)
            return;
        Job<Record, typename std::remove_reference<Work>::type> job{records.data(), &work};
        share(slices, static_cast<int>(records.size()), &decltype(job)::countSlice, &job);
    }

    // Calls task(i) for every i below count, in no particular order, on as
    // many threads as threadsFor(count) gives (in the calling thread alone
    // when that is one, in increasing order).
    template <class Task>
    void forEachIndex(std::size_t count, Task&& task)
    {
        IndexJob<typename std::remove_reference<Task>::type> job{&task, 0};
        for (; job.first < count; job.first += maxSpan) {
            const int span = static_cast<int>(std::min<std::size_t>(count - job.first, maxSpan));
            share(span, static_cast<int>(threadsFor(span)), &decltype(job)::runIndex, &job);
        }
    }

    // As forEachIndex, for a task that may throw (memory the system
    // refuses, say): an exception must not leave a worker thread, so the
    // first one any task throws is thrown again in the calling thread
    // once every task has run.
    template <class Task>
    void forEachIndexRethrowing(std::size_t count, Task&& task)
    {
        std::mutex failureLock;
        std::exception_ptr failure;
        forEachIndex(count, [&](std::size_t i) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> guard(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    }

    // Threads kept for the calls, besides the calling thread.
    int keptThreads() const { return static_cast<int>(threads.size()); }

    // Threads a call shares count pieces of work among: one per core under
    // the limit, never more than the pieces.
    static unsigned threadsFor(std::size_t count);
    // At most `threads` threads per call from now on, in every pool (0: one
    // per core again). A fuzz driver sets 1, so that what an input covers,
    // and so the inputs tried after it, does not depend on the cores or on
    // their timing. The records, and so the results, stay as they are.
    static void limitThreads(unsigned threads);

private:
    typedef void (*SliceFunction)(void* job, int record, int slice);

    // Indices a call hands out at most: a call counts its slices in int.
    static constexpr std::size_t maxSpan = 1u << 30;

    template <class Record, class Work>
    struct Job {
        Record* records;
        Work* work;
        static void countSlice(void* job, int record, int slice)
        {
            Job& self = *static_cast<Job*>(job);
            (*self.work)(self.records[record], slice);
        }
    };

    template <class Task>
    struct IndexJob {
        Task* task;
        std::size_t first;
        static void runIndex(void* job, int, int index)
        {
            IndexJob& self = *static_cast<IndexJob*>(job);
            (*self.task)(self.first + static_cast<std::size_t>(index));
        }
    };

    struct Helper {
        zorvWorkerPool* owner;
        int index;
    };

    void share(int slices, int records, SliceFunction function, void* job);
    void keepThreads(int wanted);
    // Takes slices until none is left.
    void countSlices();
    // The free record with the most slices left, claimed; -1 when no free
    // record has any left.
    int claimRecord(int last);
    static void* helperEntryPoint(void* helper);
    void serve(int index);

    // Set under the lock before a call's helpers are woken.
    SliceFunction function;
    void* job;
    int slices;
    int records;
    // Per record, the next slice it counts, and whether a thread counts it.
    // A record's slice is written by the thread that claimed it, and read
    // by the others only to choose a record.
    std::unique_ptr<std::atomic<int>[]> nextSlice;
    std::unique_ptr<std::atomic<bool>[]> busy;
    int recordCapacity;

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    unsigned generation;
    int helpersWanted;
    int helpersFinished;
    bool ending;

    std::vector<std::unique_ptr<Helper>> helpers;
    std::vector<pthread_t> threads;
};

#endif
