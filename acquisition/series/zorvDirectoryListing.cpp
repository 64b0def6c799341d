/*
 * Walks a folder recursively and sorts what it meets into files to read and entries passed over
 * with a reason. walk() lists one folder and hands each name to take(), which examines it and
 * either records it or calls walk() again for a subfolder. Device and inode numbers, shared across
 * the whole recursion, tell whether a file or folder was met before under another name. Errors do
 * not throw out of the listing steps: they become skipped entries marked unread.
 */
#include "zorvDirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>

namespace {

// take() recognises an unread entry by this prefix, so the reasons that mean a failed examination
// must begin with it.
const char* const UNEXAMINED_PREFIX = "cannot be examined: ";

// Why an entry that stat() refuses cannot be read.
std::string unreachable(const std::string& name, int error)
{
    // lstat() looks at the link itself, where the stat() that failed had followed it. The error
    // comes in as a parameter because this call may overwrite errno.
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
        // all counts every matching entry and shown only those written, so the remainder stays
        // right: 11 matches with most at 8 end in "and 3 more".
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
    std::error_code error;
    root = std::filesystem::canonical(directory, error).string();
    struct stat info;
    // The starting folder is entered before the walk, so that a link leading back to it is found
    // as listed already.
    if (::stat(directory.c_str(), &info) == 0)
        folders.insert(Identity{info.st_dev, info.st_ino});
    walk(directory);
}

void zorvDirectoryListing::walk(const std::string& directory)
{
    // Each name, and whether it is a link (as the listing says, without a
    // call for each).
    std::vector<std::pair<std::string, bool>> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code unknown;
        // An entry whose kind cannot be told is treated as a link, so that its real path is still
        // checked against the folder.
        const bool isLink = entry->is_symlink(unknown) || unknown;
        names.emplace_back(entry->path().filename().string(), isLink);
    }
    // An error partway through leaves the names read before it in place: they are still taken
    // below, and the folder is reported as unread as well.
    if (error)
        skip(directory, "cannot be listed: " + error.message(), true);
    // Directory iteration comes in no set order. Sorting makes the listing repeatable, and with it
    // which of several names for one file is kept.
    std::sort(names.begin(), names.end());
    for (const auto& [name, isLink] : names)
        take(directory + "/" + name, isLink);
}

std::string zorvDirectoryListing::outside(const std::string& link) const
{
    std::error_code error;
    const std::string target = std::filesystem::canonical(link, error).string();
    if (error || root.empty())
        return std::string();
    // The slash after root keeps a sibling out: with root "/data/a", the target "/data/ab/x" is
    // outside. A root of "/" is tested apart because adding the slash would give "//", which no
    // target begins with.
    const bool inside = target == root || root == "/" || target.compare(0, root.size() + 1, root + "/") == 0;
    return inside ? std::string() : "a link to " + target + ", outside the folder";
}

void zorvDirectoryListing::take(const std::string& name, bool isLink)
{
    struct stat info;
    if (::stat(name.c_str(), &info) != 0) {
        const std::string why = unreachable(name, errno);
        // A link to nothing or one that loops is passed over by design and not marked unread; any
        // other failure of stat() is, since the entry's contents stay unknown.
        skip(name, why, why.rfind(UNEXAMINED_PREFIX, 0) == 0);
        return;
    }
    const std::string out = isLink ? outside(name) : std::string();
    if (!out.empty()) {
        skip(name, out);
        return;
    }
    const Identity identity{info.st_dev, info.st_ino};
    if (S_ISDIR(info.st_mode)) {
        // The folder is recorded before it is walked, so a link inside it that leads back finds it
        // there and the recursion ends.
        if (folders.insert(identity).second)
            walk(name);
        else
            skip(name, "a folder listed already");
    } else if (S_ISREG(info.st_mode)) {
        // emplace leaves an existing entry alone, so first->second is the name the file was listed
        // under. Hard links and symbolic links to one file meet here, as stat() gives both the
        // same identity.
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
