/*
 * Carries messages between two processes over a file descriptor, and passes open descriptors over
 * a socket. A message is built by the put methods and sent as a small frame, holding kind and
 * length, followed by the payload; receive takes in the frame, checks its length and then reads
 * the payload, which the get methods consume from the front in the order it was written. Blocking
 * and deadline transfers share the same loops: a null deadline means blocking, otherwise each read
 * or write first waits in awaitReady. Descriptors take a path of their own and never touch a
 * message's payload.
 */
#include "zorvDicomHelperMessage.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Goes over the descriptor byte for byte, so both ends need the same layout. The length counts the
// payload only, not these 8 bytes.
struct Frame {
    std::uint32_t kind;
    std::uint32_t length;
};

using Clock = std::chrono::steady_clock;

// How a transfer waits: for ever (the helper's blocking end), or by a
// deadline, asking the watch every WATCH_INTERVAL.
struct Wait {
    // Null means no deadline; the transfer loops then skip awaitReady, and the watch is not asked
    // either.
    const Clock::time_point* deadline;
    const zorvDicomHelperMessage::Watch* watch;
};

int pollTimeout(const Wait& wait)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*wait.deadline - Clock::now());
    // The cast drops fractions of a millisecond, so one is added: with 0.4 ms left, poll waits 1
    // ms instead of spinning on a timeout of 0. Once the deadline has passed, the result is 0 or a
    // last millisecond.
    long long timeout = std::max<long long>(0, left.count() + 1);
    if (wait.watch && *wait.watch)
        timeout = std::min<long long>(timeout, zorvDicomHelperMessage::WATCH_INTERVAL.count());
    // Keeps a far deadline within the int that poll takes; awaitReady simply goes round again when
    // the shortened wait ends.
    return int(std::min<long long>(timeout, 1 << 30));
}

// Waits until fd is ready for events, the deadline passes or the watch
// gives up. A watch that gives up just as the other end became ready is
// overruled by one last look.
zorvDicomHelperMessage::Received awaitReady(int fd, short events, const Wait& wait)
{
    for (;;) {
        pollfd ready{fd, events, 0};
        const int n = ::poll(&ready, 1, pollTimeout(wait));
        // poll also reports a hang-up or an error this way. That counts as ready, and the read or
        // write that follows finds out that the other end is gone.
        if (n > 0)
            return zorvDicomHelperMessage::RECEIVED;
        if (n < 0 && errno != EINTR)
            return zorvDicomHelperMessage::CLOSED;
        if (n < 0)
            continue;
        // Reached only when poll ran out of time, which may be just one watch interval, so the
        // deadline itself has to be looked at.
        if (Clock::now() >= *wait.deadline)
            return zorvDicomHelperMessage::TIMED_OUT;
        if (wait.watch && *wait.watch && !(*wait.watch)()) {
            pollfd last{fd, events, 0};
            return ::poll(&last, 1, 0) > 0 ? zorvDicomHelperMessage::RECEIVED : zorvDicomHelperMessage::SILENT;
        }
    }
}

// Without a deadline the read blocks: an idle helper waits in read on its
// requests, where the loader can see that it waits.
zorvDicomHelperMessage::Received readFully(int fd, void* out, std::size_t size, const Wait& wait)
{
    auto* bytes = static_cast<char*>(out);
    // A pipe may hand over a message in pieces, so the loop goes on until size bytes are there. A
    // size of 0, as for an empty payload, succeeds without a read.
    while (size > 0) {
        if (wait.deadline) {
            const zorvDicomHelperMessage::Received ready = awaitReady(fd, POLLIN, wait);
            if (ready != zorvDicomHelperMessage::RECEIVED)
                return ready;
        }
        const ssize_t n = ::read(fd, bytes, size);
        // EAGAIN can follow even a successful poll; the loop then waits again under the same
        // deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A result of 0 is the end of the stream. Bytes already read are of no use by then, as the
        // message can no longer be completed.
        if (n <= 0)
            return zorvDicomHelperMessage::CLOSED;
        bytes += n;
        size -= std::size_t(n);
    }
    return zorvDicomHelperMessage::RECEIVED;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the whole viewer: the signal is held back in this thread for the write,
// and one it caused is taken off again before it is let through.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Looked up before the signal is blocked, so that the destructor can tell a SIGPIPE that
        // was already waiting from one raised by the write.
        sigset_t pending;
        sigpending(&pending);
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    }
    ~SigpipeHeld()
    {
        // Takes the signal off only if a write here failed with EPIPE and none was waiting before;
        // one that was already pending belongs to other code and stays. The zero timeout keeps
        // this from blocking when there is nothing to take.
        if (raised && !alreadyPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        // Has to come last: with the old mask back while SIGPIPE is still pending, the signal
        // would be delivered.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

    void noteBrokenPipe() { raised = true; }

private:
    sigset_t pipeSignal;
    sigset_t previous;
    bool alreadyPending = false;
    bool raised = false;
};

zorvDicomHelperMessage::Received writeFully(int fd, const void* in, std::size_t size, const Wait& wait)
{
    // Spans the whole loop, so every return path restores the signal mask.
    SigpipeHeld held;
    const auto* bytes = static_cast<const char*>(in);
    while (size > 0) {
        if (wait.deadline) {
            const zorvDicomHelperMessage::Received ready = awaitReady(fd, POLLOUT, wait);
            if (ready != zorvDicomHelperMessage::RECEIVED)
                return ready;
        }
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // The only error that comes with a SIGPIPE; without this note the destructor would leave
        // the signal pending and then let it through.
        if (n < 0 && errno == EPIPE)
            held.noteBrokenPipe();
        if (n <= 0)
            return zorvDicomHelperMessage::CLOSED;
        bytes += n;
        size -= std::size_t(n);
    }
    return zorvDicomHelperMessage::RECEIVED;
}

} // namespace

void zorvDicomHelperMessage::putU64(std::uint64_t value)
{
    payload.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void zorvDicomHelperMessage::putI64(std::int64_t value)
{
    payload.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void zorvDicomHelperMessage::putDouble(double value)
{
    payload.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void zorvDicomHelperMessage::putText(const std::string& text)
{
    putU64(text.size());
    payload.append(text);
}

bool zorvDicomHelperMessage::take(void* out, std::size_t size)
{
    // position never exceeds the payload's size, so the subtraction cannot wrap, whereas position
    // + size might for a huge size.
    if (payload.size() - position < size)
        return false;
    std::memcpy(out, payload.data() + position, size);
    position += size;
    return true;
}

bool zorvDicomHelperMessage::getU64(std::uint64_t& value)
{
    return take(&value, sizeof value);
}

bool zorvDicomHelperMessage::getI64(std::int64_t& value)
{
    return take(&value, sizeof value);
}

bool zorvDicomHelperMessage::getDouble(double& value)
{
    return take(&value, sizeof value);
}

bool zorvDicomHelperMessage::getText(std::string& text)
{
    std::uint64_t length = 0;
    // Remembered so that a failed read consumes nothing: if the length says 10 and only 4 bytes
    // are left, position goes back to before the length.
    const std::size_t start = position;
    if (!getU64(length) || payload.size() - position < length) {
        position = start;
        return false;
    }
    text.assign(payload, position, std::size_t(length));
    position += std::size_t(length);
    return true;
}

bool zorvDicomHelperMessage::send(int fd) const
{
    return sendUntil(fd, nullptr, nullptr) == RECEIVED;
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::send(int fd, Clock::time_point deadline,
                                                              const Watch& watch) const
{
    return sendUntil(fd, &deadline, &watch);
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::sendUntil(int fd, const Clock::time_point* deadline,
                                                                   const Watch* watch) const
{
    // Checked before anything is written, so the other end sees no part of a message it would
    // refuse. It also keeps the length within the frame's 32 bits.
    if (payload.size() > MAX_PAYLOAD)
        return TOO_LONG;
    const Frame frame{messageKind, static_cast<std::uint32_t>(payload.size())};
    // Frame and payload go into one buffer, so that a single writeFully call covers both.
    std::string bytes(reinterpret_cast<const char*>(&frame), sizeof frame);
    bytes += payload;
    return writeFully(fd, bytes.data(), bytes.size(), Wait{deadline, watch});
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receive(int fd)
{
    return receiveUntil(fd, nullptr, nullptr);
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receive(int fd, Clock::time_point deadline, const Watch& watch)
{
    return receiveUntil(fd, &deadline, &watch);
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receiveUntil(int fd, const Clock::time_point* deadline,
                                                                      const Watch* watch)
{
    const Wait wait{deadline, watch};
    Frame frame{};
    Received got = readFully(fd, &frame, sizeof frame, wait);
    if (got != RECEIVED)
        return got;
    // Tested before the buffer is allocated. The payload stays unread, so the descriptor is then
    // no longer at the start of a message.
    if (frame.length > MAX_PAYLOAD) {
        claimed = frame.length;
        return TOO_LONG;
    }
    std::string bytes(frame.length, '\0');
    got = readFully(fd, bytes.data(), bytes.size(), wait);
    if (got != RECEIVED)
        return got;
    // The object changes only once the whole message is in; after a failure the earlier kind,
    // payload and position still stand.
    messageKind = static_cast<Kind>(frame.kind);
    payload = std::move(bytes);
    position = 0;
    return RECEIVED;
}

// The descriptor travels as SCM_RIGHTS with one byte of data. Neither end
// waits: the loader hands a file over just before the request that needs
// it, so the helper finds it there or not at all.
bool zorvDicomHelperMessage::sendDescriptor(int socket, int fd)
{
    char byte = 0;
    iovec data{&byte, 1};
    // The kernel reads a cmsghdr from the start of this buffer, hence the alignment. CMSG_SPACE
    // includes the trailing padding, while cmsg_len below takes CMSG_LEN, which does not.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent = -1;
    do {
        // MSG_NOSIGNAL does for the socket what SigpipeHeld does for writes. With a full queue the
        // call fails at once and the result is false.
        sent = ::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == 1;
}

int zorvDicomHelperMessage::receiveDescriptor(int socket)
{
    char byte = 0;
    iovec data{&byte, 1};
    // Has room for more than the one descriptor expected, so that extra ones turn up in the loop
    // below and can be closed.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = -1;
    do {
        // The descriptor arrives already marked close-on-exec, which leaves no moment in which a
        // program started by another thread could inherit it.
        got = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        return -1;
    int kept = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The header's own length is taken off first: with 16 bytes of header and a cmsg_len of
        // 24, two descriptors of 4 bytes remain.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            // Received descriptors are open in this process. The first goes to the caller, who has
            // to close it; the others are closed here, or they would leak.
            if (kept < 0)
                kept = fd;
            else
                ::close(fd);
        }
    }
    return kept;
}

const char* zorvDicomHelperMessage::build()
{
    return ZORV_DICOM_HELPER_BUILD;
}
