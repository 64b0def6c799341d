#ifndef ZORV_FILE_BYTES_H
#define ZORV_FILE_BYTES_H

#include <cstddef>
#include <string>

// Bytes read straight from a file where they lie, as native pixel data is.
class zorvFileBytes {
public:
    // length bytes from offset into out; false when the file cannot be
    // opened or ends before them.
    static bool readAt(const std::string& fileName, std::size_t offset, char* out, std::size_t length);
};

#endif
