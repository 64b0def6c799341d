#ifndef ZORV_DIRECTORY_LISTING_H
#define ZORV_DIRECTORY_LISTING_H

#include <map>
#include <set>
#include <string>
#include <vector>

// The files of a directory tree a load may read: every regular file, or link
// to one, once, walked depth first with the names of each folder in byte
// order, each named as the folder's name, '/' and its own. Nothing is opened
// but the folders: a FIFO, a socket or a device is never read, a link to
// nothing or to a file seen already under another name is passed over, and a
// link back into a folder walked already is not followed, so links that
// loop end the walk. A link is followed only to what lies inside the folder
// the load was given (by the real path of its target): the walk never
// leaves it, and each folder is walked once (by device and inode), however
// many names lead to it. What is passed over is kept with the reason.
class zorvDirectoryListing {
public:
    struct Skipped {
        std::string name;
        std::string reason;
        // A folder that could not be listed or an entry that could not be
        // examined (no permission, say), rather than one passed over by
        // design: what it holds was never looked at.
        bool unread = false;
    };

    explicit zorvDirectoryListing(const std::string& directory);
    // Nothing listed: of files a load names otherwise (a DICOMDIR's).
    zorvDirectoryListing() = default;

    const std::vector<std::string>& files() const { return listed; }
    const std::vector<Skipped>& skipped() const { return passedOver; }

    // Why a file of the given mode is not read ("not a regular file but a
    // FIFO"); empty for a regular file.
    static std::string unreadKind(unsigned mode);

    // "name (reason); ..." of at most `most` skipped entries, and how many
    // more there are; empty when nothing was skipped.
    std::string describeSkipped(std::size_t most = 8) const;
    // The same of the entries that could not be read; empty when all were.
    std::string describeUnread(std::size_t most = 8) const;

private:
    struct Identity {
        unsigned long long device;
        unsigned long long inode;
        bool operator<(const Identity& other) const
        {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };

    void walk(const std::string& directory);
    void take(const std::string& name, bool isLink);
    // Whether a link's target lies outside the folder walked; why then.
    std::string outside(const std::string& link) const;
    void skip(const std::string& name, const std::string& reason, bool unread = false);

    // The real path of the folder walked, empty where it has none.
    std::string root;
    std::vector<std::string> listed;
    std::vector<Skipped> passedOver;
    // The name each file was listed under, and the folders walked.
    std::map<Identity, std::string> fileNames;
    std::set<Identity> folders;
};

#endif
