/*
 * Collects the regular files under a directory, subfolders included, and keeps a reason for each
 * entry it leaves out. The constructor starts walk, which sorts a folder's names and hands them
 * one by one to take; take records a file, goes back into walk for a folder, or calls skip. Device
 * and inode numbers identify files and folders, so a second path to one already met is passed
 * over.
 */
#include "zorvDirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

namespace {

// Why an entry that stat() refuses cannot be read.
std::string unreachable(const std::string& name, int error)
{
    // The caller's errno comes in as a copy because lstat may overwrite it. stat follows links and
    // lstat does not, so a dangling link fails the first and passes the second.
    struct stat link;
    const bool isLink = ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink && (error == ENOENT || error == ENOTDIR))
        return "a link to nothing";
    if (isLink && error == ELOOP)
        return "a link that loops";
    return "cannot be examined: " + std::string(std::strerror(error));
}

} // namespace

zorvDirectoryListing::zorvDirectoryListing(const std::string& directory)
{
    struct stat info;
    // The root is entered before the walk, so a link further down that leads back to it is not
    // walked again.
    if (::stat(directory.c_str(), &info) == 0)
        folders.insert(Identity{info.st_dev, info.st_ino});
    walk(directory);
}

void zorvDirectoryListing::walk(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    // Names read before the listing failed are still taken below.
    if (error)
        skip(directory, "cannot be listed: " + error.message());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        take(directory + "/" + name);
}

void zorvDirectoryListing::take(const std::string& name)
{
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        skip(name, unreachable(name, errno));
        return;
    }
    const Identity identity{info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode)) {
        // Entering the folder before walking it also ends the recursion where links form a cycle.
        if (folders.insert(identity).second)
            walk(name);
        else
            skip(name, "a folder listed already");
    } else if (S_ISREG(info.st_mode)) {
        // emplace keeps the path met first, so of two hard links a.dcm and b.dcm in one folder,
        // a.dcm is listed.
        const auto [first, fresh] = fileNames.emplace(identity, name);
        if (fresh)
            listed.push_back(name);
        else
            skip(name, "the same file as " + first->second);
    } else {
        skip(name, unreadKind(info.st_mode));
    }
}

std::string zorvDirectoryListing::unreadKind(unsigned mode)
{
    if (S_ISREG(mode))
        return std::string();
    const char* kind = S_ISFIFO(mode)                   ? "a FIFO"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISDIR(mode)                  ? "a folder"
                                                        : "of an unknown kind";
    return "not a regular file but " + std::string(kind);
}

void zorvDirectoryListing::skip(const std::string& name, const std::string& reason)
{
    passedOver.push_back(Skipped{name, reason});
}

std::string zorvDirectoryListing::describeSkipped(std::size_t most) const
{
    std::string text;
    for (std::size_t i = 0; i < passedOver.size() && i < most; ++i)
        text += (i ? "; " : "") + passedOver[i].name + " (" + passedOver[i].reason + ")";
    if (passedOver.size() > most)
        text += "; and " + std::to_string(passedOver.size() - most) + " more";
    return text;
}
