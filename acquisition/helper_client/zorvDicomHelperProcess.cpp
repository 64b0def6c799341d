#include "zorvDicomHelperProcess.h"

#include "zorvDicomHelperMemory.h"
#include "zorvDicomHelperMessage.h"
#include "zorvDicomHelperReplyCheck.h"
#include "zorvDicomHelperWatch.h"
#include "zorvDicomWalkedFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const STOPPED_ON_FILE = "the DICOM reader stopped on this file";
const char* const CANNOT_START = "the DICOM reader cannot be started";
const char* const FORBIDDEN_CALL = "the DICOM reader was stopped: it tried a forbidden system call";
// SIGKILL is sent by no decoder; the loader's own kills come with their
// reasons.
const char* const KILLED = "the DICOM reader was killed (by another process or the system)";
// A confined helper cannot stop itself, nor end itself by any signal but
// SIGABRT (zorvDicomHelperSandbox): other signals come from outside. One
// stopped from outside may be continued, and goes on; one still stopped at
// its deadline is said to be so.
const char* const FROM_OUTSIDE = "the DICOM reader was stopped from outside the viewer and cannot answer";
const char* const ENDED_FROM_OUTSIDE = "the DICOM reader was ended from outside the viewer";

// The descriptors the helper gets, at these numbers: its requests, its
// replies, /dev/null for its errors, the shared memory for decoded voxels
// and the socket its files come over.
constexpr int HELPER_VOXELS = 3;
constexpr int HELPER_FILES = 4;
constexpr int HELPER_DESCRIPTORS = 5;
// What the helper may hold open (its own and the file of a request).
constexpr rlim_t HELPER_OPEN_FILES = 32;
// The helper's whole environment, none of it the viewer's: glibc's malloc
// asks for transparent huge pages. A file whose lengths make GDCM allocate
// and fill a large buffer (a gigabyte before the read of it fails) then
// costs a fault a 2 MiB page instead of one each 4 KiB, so such a file
// ends far sooner; the address space it may take stays the same.
char HELPER_MALLOC_TUNABLES[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
// How long a helper that closed its pipes has to end by itself before it
// is ended, so that its own ending (a crash, say) is what is reported.
constexpr std::chrono::milliseconds ENDING_TIME{1000};

// Moves a descriptor the helper is to receive above the numbers it gets
// them at, so that placing it there is always a real copy. A process
// without a free descriptor there reads as one with too many files open.
int raised(int fd, int& error)
{
    if (fd < 0) {
        error = errno;
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, HELPER_DESCRIPTORS);
    if (moved < 0)
        error = errno == EINVAL ? EMFILE : errno;
    ::close(fd);
    return moved;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends above the helper's descriptors, closed on exec.
bool raiseBoth(int (&ends)[2], int& error)
{
    ends[0] = raised(ends[0], error);
    ends[1] = raised(ends[1], error);
    return ends[0] >= 0 && ends[1] >= 0;
}

bool makePipe(int (&ends)[2], int& error)
{
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return false;
    }
    return raiseBoth(ends, error);
}

// One file descriptor per datagram, the loader's end first.
bool makeFilesSocket(int (&ends)[2], int& error)
{
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = errno;
        return false;
    }
    return raiseBoth(ends, error);
}

// The loader's ends never block: every wait on the helper is a poll with
// a deadline.
void neverBlock(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t factor)
{
    return factor != 0 && a > UINT64_MAX / factor ? UINT64_MAX : a * factor;
}

// Hard limits rise in powers of two, so that a series of files of about
// one size shares one helper.
std::uint64_t powerOfTwoAbove(std::uint64_t value)
{
    std::uint64_t power = 1;
    while (power < value && power <= UINT64_MAX / 2)
        power *= 2;
    return power < value ? UINT64_MAX : power;
}

std::uint64_t fileSizeOf(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

bool wasKilled(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The signals a helper's own doing can end it with: its faults, its
// limits, its abort and its filter.
bool endsFromWithin(int signal)
{
    for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGXFSZ, SIGXCPU})
        if (signal == own)
            return true;
    return false;
}

std::string& programOverride()
{
    static std::string program;
    return program;
}

// A limit as it was set: whole seconds, or with as many decimals as it has.
std::string secondsText(Clock::duration time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    std::string text = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0) {
        std::string decimals = std::to_string(1000 + milliseconds % 1000).substr(1);
        decimals.erase(decimals.find_last_not_of('0') + 1);
        text += "." + decimals;
    }
    return text + " s";
}

} // namespace

// What one request may take, and what comes with it.
struct zorvDicomHelperProcess::Exchange {
    Clock::time_point deadline;
    Clock::duration allowed{};
    // A file handed over with the request, or -1.
    int file = -1;
};

zorvDicomHelperProcess::Limits& zorvDicomHelperProcess::limits()
{
    static Limits processLimits;
    return processLimits;
}

std::string zorvDicomHelperProcess::programPath()
{
    if (!programOverride().empty())
        return programOverride();
    static const std::string beside = [] {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return std::string();
        const std::string executable(self, std::size_t(n));
        return executable.substr(0, executable.rfind('/') + 1) + ZORV_DICOM_HELPER_NAME;
    }();
    return beside;
}

void zorvDicomHelperProcess::useProgram(const std::string& path)
{
    programOverride() = path;
}

zorvDicomHelperProcess::zorvDicomHelperProcess(std::shared_ptr<zorvDicomHelperMemory> loadMemory)
    : memory(std::move(loadMemory))
{
    start();
}

zorvDicomHelperProcess::~zorvDicomHelperProcess()
{
    stop();
    closeDescriptor(voxels);
}

bool zorvDicomHelperProcess::start()
{
    child = 0;
    greeted = false;
    addressCeiling = 0;
    startedCeiling = 0;
    int error = 0;
    if (voxels < 0)
        voxels = raised(::memfd_create("zorv-dicom-voxels", MFD_CLOEXEC), error);
    int toHelper[2] = {-1, -1};
    int fromHelper[2] = {-1, -1};
    int filesPair[2] = {-1, -1};
    program = programPath();
    if (voxels < 0 || !makePipe(toHelper, error) || !makePipe(fromHelper, error) ||
        !makeFilesSocket(filesPair, error)) {
        startFailure = error == EMFILE || error == ENFILE
                           ? std::string(CANNOT_START) + ": too many files are open (" + std::strerror(error) + ")"
                           : std::string(CANNOT_START) + " (" + std::strerror(error) + ")";
        for (int* ends : {toHelper, fromHelper, filesPair}) {
            closeDescriptor(ends[0]);
            closeDescriptor(ends[1]);
        }
        return false;
    }
    error = program.empty() ? ENOENT : spawn(toHelper[0], fromHelper[1], filesPair[1]);
    closeDescriptor(toHelper[0]);
    closeDescriptor(fromHelper[1]);
    closeDescriptor(filesPair[1]);
    if (error != 0) {
        child = 0;
        closeDescriptor(toHelper[1]);
        closeDescriptor(fromHelper[0]);
        closeDescriptor(filesPair[0]);
        startFailure = error == ENOENT
                           ? "the DICOM reader " + program + " is missing (it belongs beside the program)"
                           : "the DICOM reader " + program + " cannot be started (" + std::strerror(error) + ")";
        return false;
    }
    requests = toHelper[1];
    replies = fromHelper[0];
    files = filesPair[0];
    neverBlock(requests);
    neverBlock(replies);
    limitFixed();
    // The first request, answered while the loader does other work and read
    // at the first exchange: an empty pipe takes it at once.
    zorvDicomHelperMessage hello(zorvDicomHelperMessage::HELLO);
    hello.putText(zorvDicomHelperMessage::build());
    hello.send(requests, Clock::now(), zorvDicomHelperMessage::Watch());
    return true;
}

// The helper gets its requests on standard input, its replies' pipe on
// standard output, nothing to write its errors to, the shared memory as
// descriptor 3 and the files' socket as 4; nothing else of the viewer's
// (its display connection, its open files, its environment, its working
// directory) reaches it, nor its signal mask and handlers; its environment
// holds only its allocator's settings. It leads a
// process group of its own, which stop() ends as a whole.
int zorvDicomHelperProcess::spawn(int in, int out, int filesEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, voxels, HELPER_VOXELS);
    posix_spawn_file_actions_adddup2(&actions, filesEnd, HELPER_FILES);
    posix_spawn_file_actions_addclosefrom_np(&actions, HELPER_DESCRIPTORS);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    char* const environment[] = {HELPER_MALLOC_TUNABLES, nullptr};
    const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Set before the helper reads a request, as hard limits it cannot raise:
// no core dump (it would hold a patient's bytes), no file it may grow (the
// shared memory among them: the loader sizes it), no process of its own
// (all of the user's processes count, so a limit of none refuses every new
// one, except to root) and few descriptors.
void zorvDicomHelperProcess::limitFixed() const
{
    const std::pair<__rlimit_resource, rlim_t> fixed[] = {
        {RLIMIT_CORE, 0}, {RLIMIT_FSIZE, 0}, {RLIMIT_NPROC, 0}, {RLIMIT_NOFILE, HELPER_OPEN_FILES}};
    for (const auto& [resource, value] : fixed) {
        const rlimit limit{value, value};
        ::prlimit(child, resource, &limit, nullptr);
    }
}

// A helper that ended while it had nothing to do (killed from outside, or
// as the thread that started it ended) is started afresh, not blamed on
// the next file.
bool zorvDicomHelperProcess::running()
{
    if (child != 0 && zorvDicomHelperWatch::hasEnded(child))
        stop();
    return child != 0 || start();
}

int zorvDicomHelperProcess::stop()
{
    int status = 0;
    if (child > 0) {
        // The group first, while the helper's pid still names it: whatever
        // the helper started goes with it.
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    child = 0;
    greeted = false;
    if (memory)
        memory->release(this);
    closeDescriptor(requests);
    closeDescriptor(replies);
    closeDescriptor(files);
    forgetOpenFile();
    return status;
}

std::string zorvDicomHelperProcess::endingOf(int status) const
{
    if (wasKilled(status))
        return KILLED;
    if (WIFEXITED(status) && WEXITSTATUS(status) == zorvDicomHelperMessage::OUT_OF_MEMORY_STATUS)
        return std::string(STOPPED_ON_FILE) + ": it ran out of memory";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
        return std::string(STOPPED_ON_FILE) + ": it aborted";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        return FORBIDDEN_CALL;
    if (WIFSIGNALED(status) && !endsFromWithin(WTERMSIG(status)))
        return std::string(ENDED_FROM_OUTSIDE) + " (" + strsignal(WTERMSIG(status)) + ")";
    // The parent sees a fault's signal the same whether the helper's fault
    // raised it or another process sent it.
    if (WIFSIGNALED(status))
        return std::string(STOPPED_ON_FILE) + ": it ended on the signal \"" + strsignal(WTERMSIG(status)) +
               "\" (a crash of its own, unless another process sent it)";
    if (WIFEXITED(status))
        return std::string(STOPPED_ON_FILE) + ": it ended without answering (exit status " +
               std::to_string(WEXITSTATUS(status)) + ")";
    return STOPPED_ON_FILE;
}

// How a helper that ended without reading its request ended: by itself,
// or killed by a signal the loader did not send.
std::string zorvDicomHelperProcess::endingBetweenFiles(int status)
{
    if (WIFSIGNALED(status))
        return std::string("the DICOM reader was killed between files (") + strsignal(WTERMSIG(status)) + ")";
    return "the DICOM reader ended between files (exit status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 0) + ")";
}

bool zorvDicomHelperProcess::requestUnread() const
{
    int unread = 0;
    return requests >= 0 && ::ioctl(requests, FIONREAD, &unread) == 0 && unread > 0;
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::stopped(const std::string& reason)
{
    stop();
    return Reply{Reply::STOPPED, reason};
}

// The address space is limited from outside for each request, before the
// helper sees the file. The hard limit is set at each open to cover the
// decoding the loader's own reading of the file expects, in powers of two,
// never above the one the helper was started with (the viewer's own);
// without privileges a hard limit can only be lowered, so an open that
// needs a higher one gets a fresh helper.
bool zorvDicomHelperProcess::limitAddressSpace(std::uint64_t fileBytes, std::uint64_t decodedBytes,
                                               std::uint64_t reserve)
{
    const Limits& bounds = limits();
    const auto needed = [&](std::uint64_t decoded) {
        return saturatingSum(bounds.addressSpace, saturatingSum(saturatingProduct(fileBytes, bounds.fileFactor),
                                                                saturatingProduct(decoded, bounds.decodedFactor)));
    };
    if (addressCeiling == 0) {
        rlimit started{};
        if (::prlimit(child, RLIMIT_AS, nullptr, &started) != 0)
            return true;
        addressCeiling = started.rlim_max == RLIM_INFINITY ? UINT64_MAX : std::uint64_t(started.rlim_max);
        startedCeiling = addressCeiling;
    }
    std::uint64_t ceiling = addressCeiling;
    if (decodedBytes == 0) {
        const std::uint64_t covering = std::min(powerOfTwoAbove(needed(reserve)), startedCeiling);
        if (ceiling == startedCeiling || covering > ceiling)
            ceiling = covering;
    }
    std::uint64_t wanted = std::min(needed(decodedBytes), ceiling);
    if (memory)
        wanted = memory->grant(this, wanted);
    const rlimit space{wanted == UINT64_MAX ? RLIM_INFINITY : rlim_t(wanted),
                       ceiling == UINT64_MAX ? RLIM_INFINITY : rlim_t(ceiling)};
    if (::prlimit(child, RLIMIT_AS, &space, nullptr) != 0) {
        if (errno == EPERM)
            return false;
        // The helper is gone; the exchange finds out how it ended.
        return true;
    }
    addressCeiling = ceiling;
    return true;
}

// The answer to the HELLO start() sent: a helper of another build (or of
// an older protocol, which does not know the request) is refused, and so
// is one that could not be confined.
zorvDicomHelperProcess::Reply zorvDicomHelperProcess::greet(const Exchange& what)
{
    std::string silent;
    const zorvDicomHelperMessage::Watch watch = [&] { return (silent = silence(true)).empty(); };
    zorvDicomHelperMessage ready;
    const int got = ready.receive(replies, what.deadline, watch);
    if (got != zorvDicomHelperMessage::RECEIVED)
        return failed(got, what, silent, ready.claimedLength());
    std::string build;
    std::string unconfined;
    if (ready.kind() != zorvDicomHelperMessage::READY || !ready.getText(build) || !ready.getText(unconfined) ||
        !ready.atEnd() || build != zorvDicomHelperMessage::build())
        return stopped("the DICOM reader " + program + " belongs to another build of the viewer");
    if (!unconfined.empty())
        return stopped(std::string(CANNOT_START) +
                       ": it cannot be confined here: " + zorvDicomHelperReplyCheck::printable(unconfined));
    greeted = true;
    return Reply{Reply::DONE, std::string()};
}

std::string zorvDicomHelperProcess::silence(bool requestSent) const
{
    switch (zorvDicomHelperWatch::look(child, requestSent)) {
    case zorvDicomHelperWatch::ENDED:
        return "ended";
    case zorvDicomHelperWatch::STOPPED:
        // Whoever stopped it may let it go on within the deadline.
        break;
    case zorvDicomHelperWatch::WAITING_FOR_REQUEST:
        return std::string(STOPPED_ON_FILE) + ": it waits for a request instead of answering";
    case zorvDicomHelperWatch::MAY_ANSWER:
        break;
    }
    return std::string();
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::failed(int outcome, const Exchange& what,
                                                             const std::string& silent, std::uint64_t claimed)
{
    if (outcome == zorvDicomHelperMessage::TIMED_OUT &&
        zorvDicomHelperWatch::look(child, false) == zorvDicomHelperWatch::STOPPED)
        return stopped(FROM_OUTSIDE);
    if (outcome == zorvDicomHelperMessage::TIMED_OUT)
        return stopped(std::string(STOPPED_ON_FILE) + ": it took longer than " + secondsText(what.allowed));
    if (outcome == zorvDicomHelperMessage::TOO_LONG)
        return stopped(std::string(STOPPED_ON_FILE) + ": it sent an answer of " + std::to_string(claimed) +
                       " bytes, more than any answer holds");
    if (outcome == zorvDicomHelperMessage::SILENT && silent != "ended")
        return stopped(silent);
    // It has ended, or closed its pipes and is ending, or should be.
    if (zorvDicomHelperWatch::awaitEnd(child, ENDING_TIME)) {
        // A helper that ended with the request still in its pipe never
        // read it: it ended after its last answer, not on this file.
        const bool betweenFiles = requestUnread();
        const int status = stop();
        lost = wasKilled(status) || betweenFiles;
        return Reply{Reply::STOPPED, betweenFiles ? endingBetweenFiles(status) : endingOf(status)};
    }
    return stopped(std::string(STOPPED_ON_FILE) + ": it closed its pipes without answering");
}

zorvDicomHelperProcess::Exchange zorvDicomHelperProcess::timeFor(std::uint64_t bytes, int file) const
{
    const Limits& bounds = limits();
    const auto timeAt = [bytes](double bytesPerSecond) {
        return std::chrono::milliseconds(std::int64_t(double(bytes) / bytesPerSecond * 1000.0));
    };
    Exchange what;
    what.allowed = bounds.time + timeAt(bounds.bytesPerSecond);
    what.deadline = Clock::now() + what.allowed;
    what.file = file;
    return what;
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::exchange(const zorvDicomHelperMessage& request,
                                                               zorvDicomHelperMessage& reply, std::uint64_t fileBytes,
                                                               std::uint64_t decodedBytes, std::uint64_t reserve,
                                                               int file)
{
    if (!running())
        return Reply{Reply::STOPPED, startFailure};
    if (!limitAddressSpace(fileBytes, decodedBytes, reserve)) {
        stop();
        if (!start())
            return Reply{Reply::STOPPED, startFailure};
        limitAddressSpace(fileBytes, decodedBytes, reserve);
    }
    // The helper that opened the file may have ended since it answered: a
    // helper started since holds no file open to decode.
    if (request.kind() == zorvDicomHelperMessage::DECODE && openName.empty()) {
        lost = true;
        return Reply{Reply::STOPPED, "the DICOM reader ended between files"};
    }
    const Exchange what = timeFor(saturatingSum(fileBytes, decodedBytes), file);
    if (!greeted) {
        const Reply greeting = greet(what);
        if (greeting.status != Reply::DONE)
            return greeting;
    }
    // A helper that cannot be handed the file has ended, or is ending,
    // without a byte of it: killed, say, since it greeted.
    if (what.file >= 0 && !zorvDicomHelperMessage::sendDescriptor(files, what.file)) {
        const bool ended = zorvDicomHelperWatch::awaitEnd(child, ENDING_TIME);
        const int status = stop();
        lost = ended;
        if (!ended)
            return Reply{Reply::STOPPED, std::string(STOPPED_ON_FILE) + ": it does not take the files it is given"};
        return Reply{Reply::STOPPED,
                     wasKilled(status) ? KILLED : "the DICOM reader ended before it was given the file"};
    }
    bool requestSent = false;
    std::string silent;
    const zorvDicomHelperMessage::Watch watch = [&] { return (silent = silence(requestSent)).empty(); };
    int got = request.send(requests, what.deadline, watch);
    if (got == zorvDicomHelperMessage::RECEIVED) {
        requestSent = true;
        got = reply.receive(replies, what.deadline, watch);
    }
    if (got == zorvDicomHelperMessage::RECEIVED)
        return Reply{Reply::DONE, std::string()};
    return failed(got, what, silent, reply.claimedLength());
}

void zorvDicomHelperProcess::forgetOpenFile()
{
    openName.clear();
    openHeader.reset();
}

// A helper lost to no doing of the file's (killed from outside, or ended
// before it was handed the file) is replaced once, and the request asked
// again of the new one.
zorvDicomHelperProcess::Reply zorvDicomHelperProcess::againIfLost(const std::function<Reply()>& request)
{
    lost = false;
    Reply reply = request();
    if (reply.status == Reply::STOPPED && lost)
        reply = request();
    lost = false;
    return reply;
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::open(const std::string& fileName, std::uint64_t contentLength,
                                                           std::shared_ptr<const zorvDicomHeader>& header,
                                                           const zorvDicomFileFacts* walked, bool withPixelData)
{
    return againIfLost([&] { return openOnce(fileName, contentLength, header, walked, withPixelData); });
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::decode(const std::string& fileName, std::uint64_t contentLength,
                                                             std::uint64_t length, const zorvSharedVoxels*& decoded)
{
    return againIfLost([&] { return decodeOnce(fileName, contentLength, length, decoded); });
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::openOnce(const std::string& fileName, std::uint64_t contentLength,
                                                               std::shared_ptr<const zorvDicomHeader>& header,
                                                               const zorvDicomFileFacts* walked, bool withPixelData)
{
    if (child != 0 && openHeader && openName == fileName && (openWithPixelData || !withPixelData) &&
        !zorvDicomHelperWatch::hasEnded(child)) {
        header = openHeader;
        return Reply{Reply::DONE, std::string()};
    }
    forgetOpenFile();
    if (!running())
        return Reply{Reply::STOPPED, startFailure};
    // Opened here, without waiting on a FIFO, and handed over: the helper
    // opens no path.
    const int file = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return Reply{Reply::DECLINED, std::string("it cannot be read (") + std::strerror(errno) + ")"};
    // A folder put in the file's place would give the helper somewhere to
    // look up paths from.
    struct stat opened {};
    if (::fstat(file, &opened) != 0 || S_ISDIR(opened.st_mode)) {
        ::close(file);
        return Reply{Reply::DECLINED, "it is a folder"};
    }
    const std::uint64_t fileBytes = std::uint64_t(opened.st_size);
    const std::uint64_t expected =
        walked ? std::min<std::uint64_t>(zorvDicomWalkedFile::pixelLengthOf(*walked), UINT32_MAX) : 0;
    zorvDicomHelperMessage request(zorvDicomHelperMessage::OPEN);
    request.putU64(contentLength);
    request.putU64(withPixelData ? 1 : 0);
    zorvDicomHelperMessage reply;
    const Reply exchanged = exchange(request, reply, fileBytes, 0, expected, file);
    ::close(file);
    if (exchanged.status != Reply::DONE)
        return exchanged;
    std::string why;
    if (reply.kind() == zorvDicomHelperMessage::FAILED && reply.getText(why))
        return Reply{Reply::DECLINED, zorvDicomHelperReplyCheck::readerFailure(why)};
    auto read = std::make_shared<zorvDicomHeader>();
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !read->decode(reply))
        return stopped(std::string(STOPPED_ON_FILE) + ": its answer cannot be read");
    read->scalarTypeName = zorvDicomHelperReplyCheck::printable(read->scalarTypeName);
    read->photometricName = zorvDicomHelperReplyCheck::printable(read->photometricName);
    const std::string disagreement =
        walked ? zorvDicomHelperReplyCheck::disagreement(*read, *walked, withPixelData) : std::string();
    if (!disagreement.empty())
        return stopped(disagreement);
    openName = fileName;
    openHeader = read;
    openWithPixelData = withPixelData;
    header = read;
    return Reply{Reply::DONE, std::string()};
}

zorvDicomHelperProcess::Reply zorvDicomHelperProcess::decodeOnce(const std::string& fileName,
                                                                 std::uint64_t contentLength, std::uint64_t length,
                                                                 const zorvSharedVoxels*& decoded)
{
    decoded = nullptr;
    std::shared_ptr<const zorvDicomHeader> header;
    const Reply opened = openOnce(fileName, contentLength, header, nullptr, true);
    if (opened.status != Reply::DONE)
        return opened;
    if (!header->read)
        return Reply{Reply::DECLINED, zorvDicomHelperReplyCheck::READ_NO_IMAGE};
    // Fresh pages for every decoding: the previous voxels must not show
    // through where GDCM leaves bytes unwritten.
    if (!copied.reserve(std::size_t(length)) || ::ftruncate(voxels, 0) != 0 || ::ftruncate(voxels, off_t(length)) != 0)
        return Reply{Reply::DECLINED, "there is no memory for its voxels"};
    zorvDicomHelperMessage request(zorvDicomHelperMessage::DECODE);
    request.putU64(length);
    zorvDicomHelperMessage reply;
    const Reply exchanged = exchange(request, reply, fileSizeOf(fileName), length, 0, -1);
    if (exchanged.status != Reply::DONE)
        return exchanged;
    std::string why;
    if (reply.kind() == zorvDicomHelperMessage::FAILED && reply.getText(why))
        return Reply{Reply::DECLINED, zorvDicomHelperReplyCheck::readerFailure(why)};
    if (reply.kind() != zorvDicomHelperMessage::DECODED || !reply.atEnd())
        return stopped(std::string(STOPPED_ON_FILE) + ": its answer cannot be read");
    struct stat shared {};
    const bool fits = ::fstat(voxels, &shared) == 0 && std::uint64_t(shared.st_size) == length &&
                      copied.copyFrom(voxels, std::size_t(length));
    ::ftruncate(voxels, 0);
    if (!fits)
        return stopped(std::string(STOPPED_ON_FILE) + ": it left the shared memory another size than its image");
    decoded = &copied;
    return Reply{Reply::DONE, std::string()};
}
