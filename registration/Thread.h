#ifndef ZORV_REGISTRATION_THREAD_H
#define ZORV_REGISTRATION_THREAD_H

#include <pthread.h>

// One POSIX thread with its entry function and (unowned) argument.
class Thread {
public:
    typedef void* (*EntryFunction)(void*);

    Thread(EntryFunction entry, void* argument);
    // A thread still running is joined: its entry function may use what the
    // owner of this object is about to release.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread (with zorvThreadStart's stack size); false when the
    // system could not create it (the entry function has then not run).
    bool run();
    // Waits for a started thread; does nothing for one that is not running.
    void join();
    // Runs the entry function in the calling thread instead.
    void runInCallingThread();

private:
    pthread_t handle;
    EntryFunction entry;
    void* argument;
    bool running;
};

#endif
