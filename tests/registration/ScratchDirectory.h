#ifndef ZORV_TESTS_REGISTRATION_SCRATCHDIRECTORY_H
#define ZORV_TESTS_REGISTRATION_SCRATCHDIRECTORY_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

// A fresh working directory for the lifetime of the object: the engine
// writes its report files into the working directory. Each test runs in a
// process of its own, so changing the directory touches no other test.
class ScratchDirectory {
public:
    ScratchDirectory()
        : m_previous(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorv-registration-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch directory");
        m_path = pattern;
        std::filesystem::current_path(m_path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

#endif
