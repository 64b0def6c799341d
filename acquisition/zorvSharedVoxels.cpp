/*
 * Holds a shared mapping from constructor to destructor; the pointer stays null if mapping fails,
 * and nothing is then unmapped.
 */
#include "zorvSharedVoxels.h"

#include <sys/mman.h>

zorvSharedVoxels::zorvSharedVoxels(int fd, std::size_t size)
{
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (mapping != MAP_FAILED) {
        bytes = static_cast<const char*>(mapping);
        length = size;
    }
}

zorvSharedVoxels::~zorvSharedVoxels()
{
    if (bytes)
        ::munmap(const_cast<char*>(bytes), length);
}
