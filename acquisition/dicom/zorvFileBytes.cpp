/*
 * Reads a run of bytes by repeated pread, since one call may return fewer than asked; on false,
 * out may already hold some of them.
 */
#include "zorvFileBytes.h"

#include <fcntl.h>
#include <unistd.h>

bool zorvFileBytes::readAt(const std::string& fileName, std::size_t offset, char* out, std::size_t length)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, out + got, length - got, off_t(offset + got));
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    return got == length;
}
