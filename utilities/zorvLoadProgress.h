#ifndef ZORV_LOAD_PROGRESS_H
#define ZORV_LOAD_PROGRESS_H

#include <string>

// How a load tells whoever shows its progress how far it is, and learns
// whether it is to stop. The loader knows nothing of the windows: a
// program that shows progress (the viewer, through its shared view state)
// listens; without a listener the load tells no one and runs to its end.
// A load runs in one thread, which is the one that calls.
class zorvLoadProgress {
public:
    virtual ~zorvLoadProgress() = default;
    // The step the load is at and how far it is, from 0 to 1.
    virtual void loadProgressed(const std::string& label, float fraction) = 0;
    // The load ended, however it ended: a display of its progress stops.
    virtual void loadEnded() = 0;
    // Whether the user asked to stop the load; a load asks after each step
    // it tells, and ends there.
    virtual bool loadCancelled() { return false; }

    // The one listener of every load's progress, or none (null); not owned.
    static void listen(zorvLoadProgress* listener);
    static void publish(const std::string& label, float fraction);
    static void end();
    static bool cancelled();
};

#endif
