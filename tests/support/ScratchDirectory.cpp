/*
 * Makes a uniquely named folder, optionally steps into it, and deletes the whole tree on
 * destruction.
 */
#include "ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

ScratchDirectory::ScratchDirectory(WorkingDirectory working)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorv-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("cannot make a scratch directory");
    root = name.data();
    if (working == WorkingDirectory::Enter) {
        previous = std::filesystem::current_path().string();
        std::filesystem::current_path(root);
    }
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // Step out before the folder is deleted; the error_code overloads report failure without
    // throwing out of the destructor.
    if (!previous.empty())
        std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(root, ignored);
}

std::string ScratchDirectory::file(const std::string& name) const
{
    const std::filesystem::path full = std::filesystem::path(root) / name;
    std::filesystem::create_directories(full.parent_path());
    return full.string();
}
