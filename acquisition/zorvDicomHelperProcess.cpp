/*
 * Runs GDCM's work in a child process, so that a crash, an abort, a hang or a runaway allocation
 * there ends the child and not the viewer. open and decode each build a request and pass it to
 * exchange, which starts a helper if none runs, sets its limits, and waits for the reply until a
 * deadline. Requests and replies go through two pipes; voxels come back in shared memory that
 * outlives any one helper. A helper that fails to answer properly is killed, and the next exchange
 * starts another. decode relies on open, because its request carries only a length and no file
 * name.
 */
#include "zorvDicomHelperProcess.h"

#include "zorvDicomHelperMessage.h"
#include "zorvSharedVoxels.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const STOPPED_ON_FILE = "the DICOM reader stopped on this file";

// Moves a descriptor the helper is to receive above the standard ones, so
// that placing it at its number in the helper is always a real copy.
int raised(int fd)
{
    if (fd < 0)
        return fd;
    // Takes the lowest free descriptor from 10 up, clear of 0 to 3, which spawn assigns in the
    // helper.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends above the standard descriptors, closed on exec.
bool makePipe(int (&ends)[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = raised(ends[0]);
    ends[1] = raised(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

// Stops at the largest value instead of wrapping: a wrapped sum would turn a huge demand into a
// tiny limit. With b = 5, any a above UINT64_MAX - 5 gives UINT64_MAX.
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The test for 0 comes first, as it also guards the division.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t factor)
{
    return factor != 0 && a > UINT64_MAX / factor ? UINT64_MAX : a * factor;
}

std::uint64_t fileSizeOf(const std::string& fileName)
{
    struct stat info{};
    // A file that cannot be examined counts as 0 bytes, which leaves its request with the basic
    // limits.
    return ::stat(fileName.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

} // namespace

// One set for the whole process, read afresh by every exchange, so a change applies from the next
// request on.
zorvDicomHelperProcess::Limits& zorvDicomHelperProcess::limits()
{
    static Limits processLimits;
    return processLimits;
}

std::string zorvDicomHelperProcess::programPath()
{
    // Worked out once, at the first call. A helper beside the running program is preferred: for
    // /usr/bin/viewer the directory kept is /usr/bin/, slash included. Otherwise the built-in path
    // is returned untested, and a wrong one shows up as a spawn error.
    static const std::string path = [] {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            const std::string executable(self, std::size_t(n));
            const std::string beside =
                executable.substr(0, executable.rfind('/') + 1) + ZORV_DICOM_HELPER_NAME;
            if (::access(beside.c_str(), X_OK) == 0)
                return beside;
        }
        return std::string(ZORV_DICOM_HELPER_PATH);
    }();
    return path;
}

zorvDicomHelperProcess::zorvDicomHelperProcess()
{
    start();
}

zorvDicomHelperProcess::~zorvDicomHelperProcess()
{
    // The mapping goes before the descriptor of the memory it shows, and the helper is ended and
    // reaped in between.
    mapping.reset();
    stop();
    closeDescriptor(voxels);
}

bool zorvDicomHelperProcess::start()
{
    // The shared memory is created once and kept when a helper is replaced; stop leaves it open.
    if (voxels < 0)
        voxels = raised(::memfd_create("zorv-dicom-voxels", MFD_CLOEXEC));
    int toHelper[2] = {-1, -1};
    int fromHelper[2] = {-1, -1};
    if (voxels < 0 || !makePipe(toHelper) || !makePipe(fromHelper)) {
        startFailure = "the DICOM reader cannot be started (" + std::string(std::strerror(errno)) + ")";
        for (int* ends : {toHelper, fromHelper}) {
            closeDescriptor(ends[0]);
            closeDescriptor(ends[1]);
        }
        return false;
    }
    const std::string program = programPath();
    const int error = spawn(program, toHelper[0], fromHelper[1]);
    // The helper has its own copies now. If the viewer kept the writing end of the reply pipe, the
    // helper's death would never show as the end of input, and a wait without its help would last
    // until the deadline.
    closeDescriptor(toHelper[0]);
    closeDescriptor(fromHelper[1]);
    if (error != 0) {
        // After a failed spawn the process number is not to be relied on; 0 marks that no helper
        // runs and lets the next exchange try again.
        child = 0;
        closeDescriptor(toHelper[1]);
        closeDescriptor(fromHelper[0]);
        startFailure = "the DICOM reader " + program + " cannot be started (" + std::strerror(error) + ")";
        return false;
    }
    requests = toHelper[1];
    replies = fromHelper[0];
    return true;
}

// The helper gets its requests on standard input, its replies' pipe on
// standard output, nothing to write its errors to, and the shared memory as
// descriptor 3; nothing else of the viewer's (its display connection, its
// open files) reaches it, nor its signal mask and handlers.
int zorvDicomHelperProcess::spawn(const std::string& program, int in, int out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, voxels, 3);
    // Must come after the copies above, since it also closes the originals they are made from, all
    // of them numbered 10 or higher.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Without these flags the mask and the default handlers set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

void zorvDicomHelperProcess::stop()
{
    // Only a real process number may reach kill: 0 would signal the viewer's whole process group.
    // The wait collects the child, so that no zombie stays behind.
    if (child > 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    child = 0;
    closeDescriptor(requests);
    closeDescriptor(replies);
    // The header kept for reuse belongs to a helper that had the file open, and that helper is
    // gone.
    forgetOpenFile();
}

std::string zorvDicomHelperProcess::endingOf(int status) const
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == zorvDicomHelperMessage::OUT_OF_MEMORY_STATUS)
        return std::string(STOPPED_ON_FILE) + ": it ran out of memory";
    // Tested before the general case, which would otherwise report an abort as a crash.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
        return std::string(STOPPED_ON_FILE) + ": it aborted";
    if (WIFSIGNALED(status))
        return std::string(STOPPED_ON_FILE) + ": it crashed (" + strsignal(WTERMSIG(status)) + ")";
    return STOPPED_ON_FILE;
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::stopped(const std::string& reason)
{
    stop();
    return Reply{Reply::STOPPED, reason};
}

// The limits are set from outside for each request, before the helper
// sees the file: the helper cannot have raised them.
zorvDicomHelperProcess::Reply zorvDicomHelperProcess::exchange(const zorvDicomHelperMessage& request,
                                                               zorvDicomHelperMessage& reply, std::uint64_t fileBytes,
                                                               std::uint64_t decodedBytes)
{
    if (child == 0 && !start())
        return Reply{Reply::STOPPED, startFailure};
    const Limits& bounds = limits();
    rlimit space{};
    if (::prlimit(child, RLIMIT_AS, nullptr, &space) == 0) {
        // A base amount plus a multiple of the file's size and of the decoded size. With factors
        // of 2 and 3, a 10 MB file decoding to 50 MB gets the base plus 170 MB.
        const std::uint64_t wanted = saturatingSum(
            bounds.addressSpace, saturatingSum(saturatingProduct(fileBytes, bounds.fileFactor),
                                               saturatingProduct(decodedBytes, bounds.decodedFactor)));
        // The soft limit may not exceed the hard one, or the call would fail and leave the old
        // limit in force.
        space.rlim_cur = space.rlim_max == RLIM_INFINITY ? wanted : std::min<std::uint64_t>(wanted, space.rlim_max);
        ::prlimit(child, RLIMIT_AS, &space, nullptr);
    }
    // Time grows with the bytes handled: 300 MB at 100 MB per second adds 3000 ms to the fixed
    // part.
    const auto allowed =
        bounds.time + std::chrono::milliseconds(std::int64_t(double(saturatingSum(fileBytes, decodedBytes)) /
                                                             bounds.bytesPerSecond * 1000.0));
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    zorvDicomHelperMessage::Received got = zorvDicomHelperMessage::CLOSED;
    if (request.send(requests))
        got = reply.receive(replies, deadline);
    if (got == zorvDicomHelperMessage::RECEIVED)
        return Reply{Reply::DONE, std::string()};
    if (got == zorvDicomHelperMessage::TIMED_OUT) {
        // Rounded up to whole seconds: 2500 ms is reported as 3 s.
        const long long seconds = (allowed.count() + 999) / 1000;
        // The late answer could still arrive and be taken for the reply to the next request, so
        // the helper and its pipes are given up.
        return stopped(std::string(STOPPED_ON_FILE) + ": it took longer than " + std::to_string(seconds) + " s");
    }
    // The helper closed its end: it has ended or is ending.
    ::kill(child, SIGKILL);
    // A helper that had already ended keeps its own exit status despite the kill, and endingOf
    // turns it into the reason.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared before stopped runs, as the number has been collected and may soon belong to another
    // process.
    child = 0;
    return stopped(endingOf(status));
}

void zorvDicomHelperProcess::forgetOpenFile()
{
    openName.clear();
    openHeader.reset();
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::open(const std::string& fileName, std::uint64_t contentLength,
                                                           std::shared_ptr<const zorvDicomHeader>& header)
{
    // The header is reused only while the helper that read it still runs, as decode needs that
    // helper to have the file open.
    if (child != 0 && openHeader && openName == fileName) {
        header = openHeader;
        return Reply{Reply::DONE, std::string()};
    }
    // Done before asking, so that a refused or failed request leaves no earlier file recorded as
    // open.
    forgetOpenFile();
    zorvDicomHelperMessage request(zorvDicomHelperMessage::OPEN);
    request.putText(fileName);
    request.putU64(contentLength);
    zorvDicomHelperMessage reply;
    const Reply exchanged = exchange(request, reply, fileSizeOf(fileName), 0);
    if (exchanged.status != Reply::DONE)
        return exchanged;
    std::string why;
    // A refusal with a readable reason leaves the helper running. One whose text cannot be read
    // falls through to the next test and stops it.
    if (reply.kind() == zorvDicomHelperMessage::FAILED && reply.getText(why))
        return Reply{Reply::DECLINED, why};
    auto read = std::make_shared<zorvDicomHeader>();
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !read->decode(reply))
        return stopped(std::string(STOPPED_ON_FILE) + ": its answer cannot be read");
    openName = fileName;
    openHeader = read;
    header = read;
    return Reply{Reply::DONE, std::string()};
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::decode(const std::string& fileName, std::uint64_t contentLength,
                                                             std::uint64_t length, const zorvSharedVoxels*& decoded)
{
    // Any result of an earlier call ends here: the object belongs to this class and lasts until
    // the next decode or the destructor.
    decoded = nullptr;
    // The shared memory is resized below: nothing may map it any more.
    mapping.reset();
    std::shared_ptr<const zorvDicomHeader> header;
    // Costs no exchange when the helper already has this file open.
    const Reply opened = open(fileName, contentLength, header);
    if (opened.status != Reply::DONE)
        return opened;
    if (!header->read)
        return Reply{Reply::DECLINED, "GDCM cannot read it as an image"};
    // Fresh pages for every decoding: the previous voxels must not show
    // through where GDCM leaves bytes unwritten.
    if (::ftruncate(voxels, 0) != 0 || ::ftruncate(voxels, off_t(length)) != 0)
        return Reply{Reply::DECLINED, "there is no memory for its voxels"};
    zorvDicomHelperMessage request(zorvDicomHelperMessage::DECODE);
    request.putU64(length);
    zorvDicomHelperMessage reply;
    // Unlike in open, the decoded length counts here, towards both the memory and the time
    // allowed.
    const Reply exchanged = exchange(request, reply, fileSizeOf(fileName), length);
    if (exchanged.status != Reply::DONE)
        return exchanged;
    std::string why;
    if (reply.kind() == zorvDicomHelperMessage::FAILED && reply.getText(why))
        return Reply{Reply::DECLINED, why};
    if (reply.kind() != zorvDicomHelperMessage::DECODED)
        return stopped(std::string(STOPPED_ON_FILE) + ": its answer cannot be read");
    // Mapped only after the helper reports success, with the length the memory was just given.
    mapping = std::make_unique<zorvSharedVoxels>(voxels, std::size_t(length));
    if (!mapping->mapped())
        return Reply{Reply::DECLINED, "its voxels cannot be mapped"};
    decoded = mapping.get();
    return Reply{Reply::DONE, std::string()};
}
