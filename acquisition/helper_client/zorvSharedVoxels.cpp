/*
 * Keeps one reusable buffer and fills it from a descriptor by positioned reads: reserve makes the
 * room, copyFrom then fills it, and size() stays 0 unless the whole copy succeeded.
 */
#include "zorvSharedVoxels.h"

#include <cerrno>
#include <new>
#include <unistd.h>

bool zorvSharedVoxels::reserve(std::size_t wanted)
{
    length = 0;
    // Not zero-filled: every byte is read over.
    if (wanted > capacity) {
        bytes.reset(new (std::nothrow) char[wanted]);
        capacity = bytes ? wanted : 0;
    }
    return wanted <= capacity;
}

bool zorvSharedVoxels::copyFrom(int fd, std::size_t wanted)
{
    length = 0;
    if (wanted > capacity)
        return false;
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(fd, bytes.get() + done, wanted - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the memory ends before wanted bytes.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    length = wanted;
    return true;
}
