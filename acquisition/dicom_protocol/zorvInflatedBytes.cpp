/*
 * Keeps appended bytes in one anonymous mapping that doubles when it is full. Growing may move the
 * mapping, so a pointer taken from data() does not outlast the next append.
 */
#include "zorvInflatedBytes.h"

#include <cstring>
#include <sys/mman.h>

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

} // namespace

zorvInflatedBytes::~zorvInflatedBytes()
{
    if (bytes)
        ::munmap(bytes, capacity);
}

zorvInflatedBytes::zorvInflatedBytes(zorvInflatedBytes&& other) noexcept
    : bytes(other.bytes), length(other.length), capacity(other.capacity)
{
    // The source must give up the mapping, or its destructor would unmap pages that now belong to
    // this object.
    other.bytes = nullptr;
    other.length = other.capacity = 0;
}

bool zorvInflatedBytes::append(const unsigned char* from, std::size_t count)
{
    // Nothing may be mapped yet, and memcpy takes no null pointer even for
    // no bytes.
    if (count == 0)
        return true;
    if (count > capacity - length && !grow(length + count))
        return false;
    std::memcpy(bytes + length, from, count);
    length += count;
    return true;
}

bool zorvInflatedBytes::grow(std::size_t needed)
{
    std::size_t wanted = capacity ? capacity : HUGE_PAGE;
    // Doubling from 2 MiB, a need of 5 MiB maps 8 MiB.
    while (wanted < needed) {
        if (wanted > (std::size_t(-1) >> 2))
            return false;
        wanted *= 2;
    }
    void* grown = bytes ? ::mremap(bytes, capacity, wanted, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mremap leaves the old mapping in place, so the bytes held so far stay readable.
    if (grown == MAP_FAILED)
        return false;
    ::madvise(grown, wanted, MADV_HUGEPAGE);
    bytes = static_cast<unsigned char*>(grown);
    capacity = wanted;
    return true;
}
