#ifndef ZORV_TESTS_UTILITIES_ONECORE_H
#define ZORV_TESTS_UTILITIES_ONECORE_H

#include <sched.h>

// While it lives, the calling thread, and every thread it starts, may run on
// the first of its cores only.
class OneCore {
public:
    OneCore()
    {
        CPU_ZERO(&saved);
        if (sched_getaffinity(0, sizeof saved, &saved) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE && !CPU_COUNT(&one); ++cpu) {
            if (CPU_ISSET(cpu, &saved))
                CPU_SET(cpu, &one);
        }
        restricted = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore()
    {
        if (restricted)
            sched_setaffinity(0, sizeof saved, &saved);
    }

    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

    bool isActive() const { return restricted; }
    int coresBefore() const { return CPU_COUNT(&saved); }

private:
    cpu_set_t saved;
    bool restricted = false;
};

#endif
