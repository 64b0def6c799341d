/*
 * Keeps a start time and a growing total under one mutex; begin sets both anew, so time added for
 * an earlier load never carries over.
 */
#include "zorvDicomHelperBudget.h"

void zorvDicomHelperBudget::begin(Clock::duration base)
{
    const std::lock_guard<std::mutex> guard(lock);
    start = Clock::now();
    total = base;
}

zorvDicomHelperBudget::Clock::time_point zorvDicomHelperBudget::extend(Clock::duration more)
{
    const std::lock_guard<std::mutex> guard(lock);
    total += more;
    return start + total;
}

zorvDicomHelperBudget::Clock::duration zorvDicomHelperBudget::allowed() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return total;
}
