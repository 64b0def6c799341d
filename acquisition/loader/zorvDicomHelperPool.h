#ifndef ZORV_DICOM_HELPER_POOL_H
#define ZORV_DICOM_HELPER_POOL_H

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class zorvDicomHelperBudget;
class zorvDicomHelperProcess;

// The DICOM helpers of a load: one started as the load begins, so that its
// start-up (GDCM's dictionaries) overlaps the directory scan, and more for
// a series whose slices GDCM must decode, one for each thread decoding at
// once. They share the load's time. The helpers end with the last holder
// of the pool; a caller that holds one across loads (a fuzz driver) keeps
// them running between loads.
class zorvDicomHelperPool
{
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
    // none is free. The task must not throw.
    void withHelper(const std::function<void(zorvDicomHelperProcess&)>& task);

private:
    std::mutex lock;
    const std::shared_ptr<zorvDicomHelperBudget> budget;
    std::vector<std::unique_ptr<zorvDicomHelperProcess>> helpers;
    std::vector<zorvDicomHelperProcess*> idle;
};

#endif
