#ifndef ZORV_TESTS_UTILITIES_UNSTARTABLETHREADS_H
#define ZORV_TESTS_UTILITIES_UNSTARTABLETHREADS_H

#include "zorvThreadStart.h"

#include <gtest/gtest.h>

#include <cstddef>

// While a test of this fixture runs, threads ask for a stack larger than the
// address space, so that the system refuses every new thread.
class UnstartableThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = zorvThreadStart::stackSize();
        zorvThreadStart::setStackSize(std::size_t(1) << 46);
    }
    void TearDown() override { zorvThreadStart::setStackSize(saved); }

    // What work gives when threads start as they do outside this fixture.
    template <class Work>
    auto withStartableThreads(Work work) const -> decltype(work())
    {
        const std::size_t refused = zorvThreadStart::stackSize();
        zorvThreadStart::setStackSize(saved);
        auto result = work();
        zorvThreadStart::setStackSize(refused);
        return result;
    }

    // Whether this system refused a probe thread (some start any size).
    static bool threadsAreRefused()
    {
        pthread_t probe;
        if (!zorvThreadStart::start(probe, &nothing, nullptr))
            return true;
        pthread_join(probe, nullptr);
        return false;
    }

private:
    static void* nothing(void*) { return nullptr; }

    std::size_t saved = 0;
};

#endif
