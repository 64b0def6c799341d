#ifndef ZORV_FILE_NAMES_H
#define ZORV_FILE_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

// Files as the messages of a folder's load name and count them.
class zorvFileNames {
public:
    // "a", "a and b", "a, b and 3 files more": at most `most` of them by
    // name, and how many more.
    static std::string listed(const std::vector<std::string>& names, std::size_t most = 3);
    // "1 file", "2 files".
    static std::string counted(std::size_t count);
};

#endif
