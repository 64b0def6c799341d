#include "zorvDicomHelperWatch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The start of a small /proc file of the helper's, empty when it cannot be
// read (the helper is gone, or /proc/PID/syscall is not ours to read).
std::string procFile(pid_t pid, const char* name)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char bytes[512];
    ssize_t n = -1;
    do {
        n = ::read(fd, bytes, sizeof bytes - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 ? std::string(bytes, std::size_t(n)) : std::string();
}

// The state letter of /proc/PID/stat, after the command name, which may
// hold any character but ends at the last ')'.
char stateOf(pid_t pid)
{
    const std::string stat = procFile(pid, "stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// /proc/PID/syscall gives the number of the call the helper is blocked in
// and its arguments, or "running".
bool readsItsRequests(pid_t pid)
{
    const std::string call = procFile(pid, "syscall");
    if (call.empty() || call[0] < '0' || call[0] > '9')
        return false;
    char* rest = nullptr;
    const long number = std::strtol(call.c_str(), &rest, 10);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
