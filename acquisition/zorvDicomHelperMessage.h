#ifndef ZORV_DICOM_HELPER_MESSAGE_H
#define ZORV_DICOM_HELPER_MESSAGE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// One message between the loader and its DICOM helper program: a kind and
// a payload of values written one after the other (fixed-width numbers in
// host order, texts with their length first). Both ends are the same build
// on the same machine, so no byte order is agreed on; a reader still checks
// every length against what is left, as a message from a dying helper may
// end anywhere.
class zorvDicomHelperMessage
{
public:
    enum Kind : std::uint32_t
    {
        // Loader to helper.
        OPEN = 1,
        DECODE = 2,
        // Helper to loader.
        HEADER = 101,
        DECODED = 102,
        FAILED = 103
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

    enum Received
    {
        RECEIVED,
        // The other end is gone, or the message was cut short or too long.
        CLOSED,
        TIMED_OUT
    };

    // Whole-message transfer over a pipe. send blocks and never raises
    // SIGPIPE; it is false when the other end is gone. receive waits until
    // the deadline (none when not given) for the whole message.
    bool send(int fd) const;
    Received receive(int fd);
    Received receive(int fd, std::chrono::steady_clock::time_point deadline);

    // The exit status of a helper that ran out of memory.
    static constexpr int OUT_OF_MEMORY_STATUS = 3;

    // Messages larger than this are refused by receive: no header or
    // request comes near it.
    static constexpr std::size_t MAX_PAYLOAD = 16u << 20;

private:
    bool take(void* out, std::size_t size);
    Received receiveUntil(int fd, const std::chrono::steady_clock::time_point* deadline);

    Kind messageKind = FAILED;
    std::string payload;
    std::size_t position = 0;
};

#endif
