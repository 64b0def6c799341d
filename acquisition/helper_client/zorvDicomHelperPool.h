#ifndef ZORV_DICOM_HELPER_POOL_H
#define ZORV_DICOM_HELPER_POOL_H

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class zorvDicomHelperMemory;
class zorvDicomHelperProcess;

// The DICOM helpers of a load: one started as the load begins, so that its
// start-up (GDCM's dictionaries) overlaps the directory scan, and more for
// a series whose slices GDCM must decode, one for each thread decoding at
// once, started together before the volume is allocated (startHelpers).
// They share the load's memory (zorvDicomHelperMemory):
// no helper is started that the load's memory has no room for, nor once
// one could not be started (too many files open, say); a thread then waits
// for a helper another thread is done with. The helpers end with the last holder
// of the pool; a caller that holds one across loads (a fuzz driver) keeps
// them running between loads.
class zorvDicomHelperPool {
public:
    // The pool some caller holds, or a new one, for a load that begins now:
    // what its helpers know of the files of earlier loads is dropped, as
    // those files may have changed.
    static std::shared_ptr<zorvDicomHelperPool> acquire();

    zorvDicomHelperPool();
    ~zorvDicomHelperPool();
    zorvDicomHelperPool(const zorvDicomHelperPool&) = delete;
    zorvDicomHelperPool& operator=(const zorvDicomHelperPool&) = delete;

    // The helper of the load's own thread, for the steps taken one at a
    // time; not to be used while tasks run.
    zorvDicomHelperProcess& primary();
    // Runs task with a helper no other thread uses meanwhile, started when
    // none is free and one may be. The task must not throw.
    void withHelper(const std::function<void(zorvDicomHelperProcess&)>& task);
    // Starts helpers until the pool holds wanted, or no more may start,
    // while no task runs. Each starts loading GDCM at once, while the
    // loader goes on; and a helper started before the loader holds a
    // volume is not charged with it: a program started from the loader
    // inherits, as the peak of its resident memory, the loader's peak at
    // its start.
    void startHelpers(std::size_t wanted);

private:
    zorvDicomHelperProcess* take();
    // A helper started now, or null when none may start; the lock held.
    zorvDicomHelperProcess* started();

    std::mutex lock;
    std::condition_variable freed;
    const std::shared_ptr<zorvDicomHelperMemory> memory;
    // A helper could not be started: the load makes do with those it has.
    bool full = false;
    std::vector<std::unique_ptr<zorvDicomHelperProcess>> helpers;
    std::vector<zorvDicomHelperProcess*> idle;
};

#endif
