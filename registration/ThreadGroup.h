#ifndef ZORV_REGISTRATION_THREADGROUP_H
#define ZORV_REGISTRATION_THREADGROUP_H

#include "Thread.h"

#include <memory>
#include <vector>

// Threads started as they are added and joined together. Every piece of work
// added is done by the time joinAll() returns: a thread the system refuses to
// create has its work done at once in the calling thread.
class ThreadGroup {
public:
    ThreadGroup();
    // Joins whatever is still running before the threads are released.
    ~ThreadGroup();

    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Takes ownership of the thread and starts it.
    void addThread(Thread* thread);
    // Joins the threads in the order they were added.
    void joinAll();

private:
    std::vector<std::unique_ptr<Thread>> threads;
};

#endif
