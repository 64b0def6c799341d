#include "zorvDirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>

namespace {

const char* const UNEXAMINED_PREFIX = "cannot be examined: ";

// Why an entry that stat() refuses cannot be read.
std::string unreachable(const std::string& name, int error)
{
    struct stat link;
    const bool isLink = ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (isLink && (error == ENOENT || error == ENOTDIR))
        return "a link to nothing";
    if (isLink && error == ELOOP)
        return "a link that loops";
    return UNEXAMINED_PREFIX + std::string(std::strerror(error));
}

std::string describeEntries(const std::vector<zorvDirectoryListing::Skipped>& entries, std::size_t most,
                            const std::function<bool(const zorvDirectoryListing::Skipped&)>& which)
{
    std::string text;
    std::size_t shown = 0;
    std::size_t all = 0;
    for (const zorvDirectoryListing::Skipped& entry : entries) {
        if (!which(entry))
            continue;
        if (++all <= most)
            text += (shown++ ? "; " : "") + entry.name + " (" + entry.reason + ")";
    }
    if (all > most)
        text += "; and " + std::to_string(all - most) + " more";
    return text;
}

} // namespace

zorvDirectoryListing::zorvDirectoryListing(const std::string& directory)
{
    struct stat info;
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
    if (error)
        skip(directory, "cannot be listed: " + error.message(), true);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        take(directory + "/" + name);
}

void zorvDirectoryListing::take(const std::string& name)
{
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        const std::string why = unreachable(name, errno);
        skip(name, why, why.rfind(UNEXAMINED_PREFIX, 0) == 0);
        return;
    }
    const Identity identity{info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode)) {
        if (folders.insert(identity).second)
            walk(name);
        else
            skip(name, "a folder listed already");
    } else if (S_ISREG(info.st_mode)) {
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

void zorvDirectoryListing::skip(const std::string& name, const std::string& reason, bool unread)
{
    passedOver.push_back(Skipped{name, reason, unread});
}

std::string zorvDirectoryListing::describeSkipped(std::size_t most) const
{
    return describeEntries(passedOver, most, [](const Skipped&) { return true; });
}

std::string zorvDirectoryListing::describeUnread(std::size_t most) const
{
    return describeEntries(passedOver, most, [](const Skipped& entry) { return entry.unread; });
}
