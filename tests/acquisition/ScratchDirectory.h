#ifndef ZORV_TESTS_SCRATCH_DIRECTORY_H
#define ZORV_TESTS_SCRATCH_DIRECTORY_H

#include <string>

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return root; }
    // path/name, with the folders on the way made.
    std::string file(const std::string& name) const;

private:
    std::string root;
};

#endif
