#include "zorvEarlyVolume.h"

#include "zorvFileBytes.h"
#include "zorvThreadStart.h"
#include "zorvVolumeMemory.h"
#include "zorvWorkerPool.h"

#include <unistd.h>

namespace {

void touch(char* bytes, std::size_t length)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < length; at += page)
        bytes[at] = 0;
}

} // namespace

// Filling on other threads is worth it only where the load may use
// several: held to one, or where the system refuses the thread, the load
// reads its slices as before.
zorvEarlyVolume::zorvEarlyVolume(std::size_t sliceLength, std::vector<Slice> series)
    : slice(sliceLength), slices(std::move(series))
{
    const std::size_t length = sliceLength * slices.size();
    if (length == 0 || zorvWorkerPool::threadsFor(2) < 2)
        return;
    buffer.reset(new char[length]);
    size = length;
    read.assign(slices.size(), 0);
    zorvVolumeMemory::adviseHugePages(buffer.get(), length);
    fillingStarted = zorvThreadStart::start(filling, &zorvEarlyVolume::fillEntry, this);
    if (!fillingStarted) {
        buffer.reset();
        size = 0;
        read.clear();
    }
}

void* zorvEarlyVolume::fillEntry(void* volume)
{
    static_cast<zorvEarlyVolume*>(volume)->fill();
    return nullptr;
}

// A fill the system refuses memory or threads for leaves no early volume:
// the load then reads its slices as they come.
void zorvEarlyVolume::fill()
{
    try {
        zorvWorkerPool().forEachIndexRethrowing(slices.size(), [this](std::size_t k) {
            char* const place = buffer.get() + k * slice;
            read[k] = slices[k].readAhead && zorvFileBytes::readAt(slices[k].file, slices[k].offset, place, slice);
            if (!read[k])
                touch(place, slice);
        });
    } catch (...) {
        failed = true;
    }
}

zorvEarlyVolume::~zorvEarlyVolume()
{
    finish();
}

void zorvEarlyVolume::finish()
{
    if (fillingStarted)
        pthread_join(filling, nullptr);
    fillingStarted = false;
}

char* zorvEarlyVolume::take(std::size_t length)
{
    finish();
    if (!buffer || length != size || failed) {
        buffer.reset();
        read.assign(read.size(), 0);
        return nullptr;
    }
    return buffer.release();
}

bool zorvEarlyVolume::holds(std::size_t k, const std::string& file) const
{
    return k < read.size() && read[k] && slices[k].file == file;
}
