#ifndef ZORV_TESTS_SCRATCH_DIRECTORY_H
#define ZORV_TESTS_SCRATCH_DIRECTORY_H

#include <string>

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDirectory {
public:
    // Enter makes it the working directory for the object's lifetime, for
    // code that writes into the working directory (the registration
    // engine's report files); the previous one is restored at the end. Each
    // test runs in a process of its own, so no other test sees the change.
    enum class WorkingDirectory { Keep, Enter };

    explicit ScratchDirectory(WorkingDirectory working = WorkingDirectory::Keep);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return root; }
    // path/name, with the folders on the way made.
    std::string file(const std::string& name) const;

private:
    std::string root;
    // Empty unless the directory was entered.
    std::string previous;
};

#endif
