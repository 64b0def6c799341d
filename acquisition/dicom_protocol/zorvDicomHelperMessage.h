#ifndef ZORV_DICOM_HELPER_MESSAGE_H
#define ZORV_DICOM_HELPER_MESSAGE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// One message between the loader and its DICOM helper program: a kind and
// a payload of values written one after the other (fixed-width numbers in
// host order, texts with their length first). Both ends are the same build
// on the same machine (the first request and its answer say which build
// each is), so no byte order is agreed on; a reader still checks every length against
// what is left, as a message from a dying or hostile helper may end
// anywhere or hold anything.
class zorvDicomHelperMessage {
public:
    enum Kind : std::uint32_t {
        // Loader to helper.
        OPEN = 1,
        DECODE = 2,
        // The loader's first request: its build.
        HELLO = 3,
        // Helper to loader.
        HEADER = 101,
        DECODED = 102,
        FAILED = 103,
        // The answer to HELLO: the helper's build, and why it could not be
        // confined (empty when it is).
        READY = 104
    };

    zorvDicomHelperMessage() = default;
    explicit zorvDicomHelperMessage(Kind kind) : messageKind(kind) {}

    Kind kind() const { return messageKind; }

    void putU64(std::uint64_t value);
    void putI64(std::int64_t value);
    void putDouble(double value);
    void putText(const std::string& text);

    // Each read gives false once the payload has no more room for it; the
    // value is then left as it was.
    bool getU64(std::uint64_t& value);
    bool getI64(std::int64_t& value);
    bool getDouble(double& value);
    bool getText(std::string& text);
    bool atEnd() const { return position == payload.size(); }

    enum Received {
        RECEIVED,
        // The other end is gone, or the message was cut short.
        CLOSED,
        TIMED_OUT,
        // The frame claims more than MAX_PAYLOAD bytes.
        TOO_LONG,
        // The watch found that the other end cannot answer any more.
        SILENT
    };

    // Asked while a transfer waits, every WATCH_INTERVAL: false when the
    // other end can no longer take part, which ends the wait.
    using Watch = std::function<bool()>;
    static constexpr std::chrono::milliseconds WATCH_INTERVAL{100};

    // Whole-message transfer over a pipe, for the helper's end: send blocks
    // and never raises SIGPIPE, and is false when the other end is gone;
    // receive waits for the whole message.
    bool send(int fd) const;
    Received receive(int fd);
    // The same for the loader's end, whose descriptors do not block: both
    // end by the deadline, or sooner when the watch gives up. send gives
    // RECEIVED once the whole message is written.
    Received send(int fd, std::chrono::steady_clock::time_point deadline, const Watch& watch) const;
    Received receive(int fd, std::chrono::steady_clock::time_point deadline, const Watch& watch);
    // The length the last TOO_LONG frame claimed.
    std::uint64_t claimedLength() const { return claimed; }

    // A descriptor handed over a local socket, one per datagram; the
    // sender keeps its own. receiveDescriptor gives -1 when none came.
    static bool sendDescriptor(int socket, int fd);
    static int receiveDescriptor(int socket);

    // What HELLO and READY carry: the build both ends were made by.
    static const char* build();

    // The exit status of a helper that ran out of memory.
    static constexpr int OUT_OF_MEMORY_STATUS = 3;

    // Messages larger than this are refused by receive: no header or
    // request comes near it.
    static constexpr std::size_t MAX_PAYLOAD = 16u << 20;

private:
    bool take(void* out, std::size_t size);
    Received sendUntil(int fd, const std::chrono::steady_clock::time_point* deadline, const Watch* watch) const;
    Received receiveUntil(int fd, const std::chrono::steady_clock::time_point* deadline, const Watch* watch);

    Kind messageKind = FAILED;
    std::string payload;
    std::size_t position = 0;
    std::uint64_t claimed = 0;
};

#endif
