/*
 * Tunes glibc's malloc so that large blocks are reused from the heap, and asks the kernel for huge
 * pages over address ranges.
 */
#include "zorvVolumeMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;

void adviseRange(std::uintptr_t from, std::uintptr_t to)
{
    // Rounds inwards so that memory outside the range is not advised: 3 MiB to 9 MiB gives 4 MiB
    // to 8 MiB.
    const std::uintptr_t begin = (from + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = to & ~(hugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

void zorvVolumeMemory::keepFreedVolumes()
{
    const int largestFromHeap = 32 << 20;
    const std::size_t reserve = std::size_t(1) << 30;
    mallopt(M_MMAP_THRESHOLD, largestFromHeap);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve));
    // The pad makes the probe's heap growth take an extra gigabyte with it.
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* const probe = std::malloc(largestFromHeap / 2);
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(probe);
    // Freed while the pad is still large, since trimming keeps that much at the heap's top.
    std::free(probe);
    mallopt(M_TOP_PAD, 128 << 10);
    // Only the range the heap grew by to hold the probe, which nothing has
    // touched yet.
    if (after <= before || address >= after)
        return;
    adviseRange(before, after);
}

void zorvVolumeMemory::adviseHugePages(void* buffer, std::size_t length)
{
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
    adviseRange(start, start + length);
}
