#ifndef ZORV_DICOM_HELPER_BUDGET_H
#define ZORV_DICOM_HELPER_BUDGET_H

#include <chrono>
#include <mutex>

// The time the DICOM helpers of one load may take in all, shared by every
// helper of the load's pool. Each request has a deadline of its own, but a
// helper that answers just inside it every time would stretch a load
// without end; the load as a whole gets a base time and a little more for
// every byte a request reads or decodes, far less than a request's own
// allowance, so that only the helpers' first answers can be slow.
class zorvDicomHelperBudget {
public:
    using Clock = std::chrono::steady_clock;

    // A load begins now, with base as its time.
    void begin(Clock::duration base);
    // The load's deadline once a request adds more to it.
    Clock::time_point extend(Clock::duration more);
    // The time the load has been given so far.
    Clock::duration allowed() const;

private:
    mutable std::mutex lock;
    Clock::time_point start = Clock::now();
    Clock::duration total{};
};

#endif
