#ifndef ZORV_SHARED_VOXELS_H
#define ZORV_SHARED_VOXELS_H

#include <cstddef>
#include <memory>

// Voxels the DICOM helper decoded into the loader's shared memory, copied
// out of it. The loader maps none of that memory: a helper can shrink it at
// any time, and a mapping past its end would fault in the viewer.
class zorvSharedVoxels {
public:
    // Room for length bytes; false when there is no memory for them. The
    // buffer is kept for the next copy.
    bool reserve(std::size_t length);
    // Copies exactly length bytes (within the room reserved) from the start
    // of the shared memory fd; false, and empty, when it holds fewer.
    bool copyFrom(int fd, std::size_t length);

    const char* data() const { return bytes.get(); }
    std::size_t size() const { return length; }

private:
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t length = 0;
};

#endif
