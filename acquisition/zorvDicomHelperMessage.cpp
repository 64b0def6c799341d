/*
 * Packs values into a payload, sends it over a pipe behind a small frame with its kind and length,
 * and unpacks it at the other end in the same order. The put methods append to the payload; the
 * get methods move a read position through it, and a failed get leaves that position where it was.
 * Receiving reads the frame first, then exactly the length it announces, so the next message stays
 * in the pipe.
 */
#include "zorvDicomHelperMessage.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

struct Frame
{
    std::uint32_t kind;
    std::uint32_t length;
};

using Clock = std::chrono::steady_clock;

// Waits for fd to become readable by the deadline, if there is one.
zorvDicomHelperMessage::Received awaitInput(int fd, const Clock::time_point* deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            // The cast drops fractions, so one millisecond is added to keep poll from giving up
            // early: 2.7 ms left becomes 2, then 3. A deadline already past gives 0, not a
            // negative number, which poll would take as no limit; input already there is then
            // still accepted.
            timeout = int(std::max<long long>(0, std::min<long long>(left.count() + 1, 1 << 30)));
        }
        pollfd input{fd, POLLIN, 0};
        const int ready = ::poll(&input, 1, timeout);
        // This also covers a hang-up or an error on the pipe, which the read that follows turns
        // into CLOSED.
        if (ready > 0)
            return zorvDicomHelperMessage::RECEIVED;
        if (ready == 0)
            return zorvDicomHelperMessage::TIMED_OUT;
        if (errno != EINTR)
            return zorvDicomHelperMessage::CLOSED;
    }
}

// A pipe may deliver the bytes in pieces; the one deadline holds for all of them together. A size
// of 0, as for an empty payload, succeeds without waiting.
zorvDicomHelperMessage::Received readFully(int fd, void* out, std::size_t size, const Clock::time_point* deadline)
{
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const zorvDicomHelperMessage::Received ready = awaitInput(fd, deadline);
        if (ready != zorvDicomHelperMessage::RECEIVED)
            return ready;
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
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
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending is not ours to remove. Signals of this kind do not queue, so
        // one raised by the write would merge with it.
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    }
    ~SigpipeHeld()
    {
        if (raised && !alreadyPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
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

bool writeFully(int fd, const void* in, std::size_t size)
{
    SigpipeHeld held;
    const auto* bytes = static_cast<const char*>(in);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Noted before returning, as the destructor of held removes the signal only when told of
        // it.
        if (n < 0 && errno == EPIPE)
            held.noteBrokenPipe();
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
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
    // position never passes the payload's end, so the subtraction cannot wrap, whereas position +
    // size could for a huge size.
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
    const std::size_t start = position;
    // The length may be readable while the text is cut short; going back to start then undoes the
    // read of the length too. With 8 bytes announcing 20 and only 5 following, nothing is
    // consumed.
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
    // The receiver would refuse it, and below this bound the length fits the frame's 32 bits.
    if (payload.size() > MAX_PAYLOAD)
        return false;
    const Frame frame{messageKind, static_cast<std::uint32_t>(payload.size())};
    std::string bytes(reinterpret_cast<const char*>(&frame), sizeof frame);
    bytes += payload;
    return writeFully(fd, bytes.data(), bytes.size());
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receive(int fd)
{
    return receiveUntil(fd, nullptr);
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receive(int fd, Clock::time_point deadline)
{
    return receiveUntil(fd, &deadline);
}

zorvDicomHelperMessage::Received zorvDicomHelperMessage::receiveUntil(int fd, const Clock::time_point* deadline)
{
    Frame frame{};
    Received got = readFully(fd, &frame, sizeof frame, deadline);
    if (got != RECEIVED)
        return got;
    // Checked before the buffer is allocated, so a garbled length cannot ask for gigabytes.
    if (frame.length > MAX_PAYLOAD)
        return CLOSED;
    std::string bytes(frame.length, '\0');
    got = readFully(fd, bytes.data(), bytes.size(), deadline);
    if (got != RECEIVED)
        return got;
    // The message changes only once everything has arrived; after a failure it keeps its former
    // contents. The kind is taken as sent, so callers must compare it with the ones they expect.
    messageKind = static_cast<Kind>(frame.kind);
    payload = std::move(bytes);
    position = 0;
    return RECEIVED;
}
