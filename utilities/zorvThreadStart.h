#ifndef ZORV_THREAD_START_H
#define ZORV_THREAD_START_H

#include <pthread.h>

#include <cstddef>

// How this program starts its POSIX threads, and how many cores they have.
class zorvThreadStart {
public:
    typedef void* (*EntryFunction)(void*);

    // Starts entry(argument) in a new thread with the stack size below;
    // false when the system could not create it (entry has then not run).
    static bool start(pthread_t& handle, EntryFunction entry, void* argument);

    // Stack size of the threads started from now on (1 MiB to begin with).
    static std::size_t stackSize();
    static void setStackSize(std::size_t bytes);

    // Cores this process may run on (at least 1).
    static int availableCores();
};

#endif
