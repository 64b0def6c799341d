#ifndef ZORV_INFLATED_BYTES_H
#define ZORV_INFLATED_BYTES_H

#include <cstddef>

// The bytes of a data set as it inflates, in memory that grows in place:
// mapped in huge pages where the system gives them, and moved by remapping
// its pages as it grows, never by copying them. A data set of many
// megabytes then costs a few page faults rather than one for every 4 KiB
// of every copy, so that inflating up to a bound stays quick.
class zorvInflatedBytes {
public:
    zorvInflatedBytes() = default;
    ~zorvInflatedBytes();
    zorvInflatedBytes(zorvInflatedBytes&& other) noexcept;
    zorvInflatedBytes& operator=(zorvInflatedBytes&&) = delete;
    zorvInflatedBytes(const zorvInflatedBytes&) = delete;
    zorvInflatedBytes& operator=(const zorvInflatedBytes&) = delete;

    // Appends count bytes; false when there is no memory for them.
    bool append(const unsigned char* from, std::size_t count);
    const unsigned char* data() const { return bytes; }
    std::size_t size() const { return length; }

private:
    bool grow(std::size_t needed);

    unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
};

#endif
