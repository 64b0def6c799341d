#include "zorvEarlyVolume.h"

#include "zorvParallelFor.h"
#include "zorvVolumeMemory.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr std::size_t CHUNK = std::size_t(2) << 20;

} // namespace

// Faulting in is worth another thread only where the load may use several:
// held to one, it waits for the slices as before.
zorvEarlyVolume::zorvEarlyVolume(std::size_t length)
{
    if (length == 0 || zorvParallelFor::threadsFor(2) < 2)
        return;
    buffer.reset(new char[length]);
    size = length;
    zorvVolumeMemory::adviseHugePages(buffer.get(), length);
    char* const bytes = buffer.get();
    faulting = std::thread([bytes, length] {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        zorvParallelFor::run((length + CHUNK - 1) / CHUNK, [&](std::size_t chunk) {
            const std::size_t end = std::min(length, (chunk + 1) * CHUNK);
            for (std::size_t at = chunk * CHUNK; at < end; at += page)
                bytes[at] = 0;
        });
    });
}

zorvEarlyVolume::~zorvEarlyVolume()
{
    finish();
}

void zorvEarlyVolume::finish()
{
    if (faulting.joinable())
        faulting.join();
}

char* zorvEarlyVolume::take(std::size_t length)
{
    finish();
    if (!buffer || length != size) {
        buffer.reset();
        return nullptr;
    }
    return buffer.release();
}
