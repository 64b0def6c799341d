#ifndef ZORV_SHARED_VOXELS_H
#define ZORV_SHARED_VOXELS_H

#include <cstddef>

// Voxels the DICOM helper decoded into the loader's shared memory, mapped
// read-only for as long as the object lives.
class zorvSharedVoxels
{
public:
    // Maps length bytes of the shared memory fd; empty when that fails.
    zorvSharedVoxels(int fd, std::size_t length);
    ~zorvSharedVoxels();
    zorvSharedVoxels(const zorvSharedVoxels&) = delete;
    zorvSharedVoxels& operator=(const zorvSharedVoxels&) = delete;

    bool mapped() const { return bytes != nullptr; }
    const char* data() const { return bytes; }
    std::size_t size() const { return length; }

private:
    const char* bytes = nullptr;
    std::size_t length = 0;
};

#endif
