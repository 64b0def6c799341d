#ifndef ZORV_DICOM_HELPER_WATCH_H
#define ZORV_DICOM_HELPER_WATCH_H

#include <chrono>
#include <sys/types.h>

// What the loader can see of a DICOM helper from outside while it waits for
// an answer: that the helper has ended (while something else still holds
// its pipe), has been stopped, or sits reading its requests although the
// whole request has reached it. Each means that no answer will come, which
// is then known long before the request's deadline. Nothing here reaps the
// helper, so that its process group stays its own until it is ended.
class zorvDicomHelperWatch {
public:
    enum State { MAY_ANSWER, ENDED, STOPPED, WAITING_FOR_REQUEST };

    // requestSent: the whole request lies in the helper's pipe, so that a
    // helper reading its requests waits for nothing the loader will send.
    static State look(pid_t pid, bool requestSent);
    // Whether the helper has ended.
    static bool hasEnded(pid_t pid);
    // Waits up to limit for the helper to end by itself.
    static bool awaitEnd(pid_t pid, std::chrono::milliseconds limit);
};

#endif
