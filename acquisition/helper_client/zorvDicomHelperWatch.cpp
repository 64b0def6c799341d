#include "zorvDicomHelperWatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The loader looks at a helper it waits for any number of times, as the
// helper's speed decides. What it does for a look is therefore written in
// plain C, calling no template of the standard library's: the fuzz tree
// builds this file without coverage, but an instance of a template it
// shared with the code under test (a number written into a string, say)
// would be the one instrumented copy the linker keeps, and its counts
// would follow the timing.

// The start of a small /proc file of the helper's, in bytes (NUL-ended),
// empty when it cannot be read (the helper is gone, or /proc/PID/syscall
// is not ours to read).
template <std::size_t N>
void procFile(pid_t pid, const char* name, char (&bytes)[N])
{
    bytes[0] = '\0';
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/%s", long(pid), name);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = -1;
    do {
        n = ::read(fd, bytes, N - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    bytes[n > 0 ? n : 0] = '\0';
}

// The state letter of /proc/PID/stat, after the command name, which may
// hold any character but ends at the last ')'.
char stateOf(pid_t pid)
{
    char stat[512];
    procFile(pid, "stat", stat);
    const char* end = std::strrchr(stat, ')');
    return end && end[1] != '\0' && end[2] != '\0' ? end[2] : '?';
}

// /proc/PID/syscall gives the number of the call the helper is blocked in
// and its arguments, or "running".
bool readsItsRequests(pid_t pid)
{
    char call[512];
    procFile(pid, "syscall", call);
    if (call[0] < '0' || call[0] > '9')
        return false;
    char* rest = nullptr;
    const long number = std::strtol(call, &rest, 10);
    if (number != SYS_read && number != SYS_readv)
        return false;
    const unsigned long fd = std::strtoul(rest, nullptr, 16);
    return fd == STDIN_FILENO;
}

} // namespace

bool zorvDicomHelperWatch::hasEnded(pid_t pid)
{
    siginfo_t info{};
    int done = -1;
    do {
        done = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (done < 0 && errno == EINTR);
    return done < 0 ? errno == ECHILD : info.si_pid == pid;
}

zorvDicomHelperWatch::State zorvDicomHelperWatch::look(pid_t pid, bool requestSent)
{
    if (hasEnded(pid))
        return ENDED;
    // Stopped by a signal; a helper a debugger holds ('t') goes on.
    const char state = stateOf(pid);
    if (state == 'T')
        return STOPPED;
    if (state == 'Z' || state == 'X')
        return ENDED;
    return requestSent && readsItsRequests(pid) ? WAITING_FOR_REQUEST : MAY_ANSWER;
}

bool zorvDicomHelperWatch::awaitEnd(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}
