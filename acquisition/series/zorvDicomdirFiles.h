#ifndef ZORV_DICOMDIR_FILES_H
#define ZORV_DICOMDIR_FILES_H

#include "zorvDicomFileFacts.h"
#include "zorvDicomdir.h"

#include <map>
#include <string>
#include <vector>

class zorvDicomDirectoryScan;

// The files a DICOMDIR given as the load's path references: each record's
// Referenced File ID resolved against the DICOMDIR's folder, component by
// component, case-insensitively where no name matches exactly (a disc's
// upper-case 8.3 names, copied by a system that changed their case), never
// out of that folder. A folder loads from these files as from its own
// (zorvDicomDirectoryScan), and the load says which records reference no
// file there, and which do not match their file.
class zorvDicomdirFiles {
public:
    // A DICOMDIR is read whole: one larger is refused.
    static constexpr std::size_t MOST_BYTES = std::size_t(256) << 20;

    // Reads the DICOMDIR at path; throws std::runtime_error, in words that
    // follow the load's prefix, where it cannot be read or references no
    // file.
    explicit zorvDicomdirFiles(const std::string& path);

    static bool isDicomdir(const zorvDicomFileFacts& facts);

    const std::string& folder() const { return root; }
    // The files its records reference that are there, each once, in the
    // order of the records.
    const std::vector<std::string>& files() const { return found; }
    // What the load says of the records: those whose file is missing, and
    // those whose file (walked by scan) gives another SOP Instance UID or
    // Series Instance UID than the record.
    std::vector<std::string> warnings(const zorvDicomDirectoryScan& scan) const;

    // The most files a warning names before it counts the rest.
    static constexpr std::size_t MOST_NAMED = 8;

private:
    // A component's name as a folder holds it, or empty.
    std::string entryOf(const std::string& folder, const std::string& component);
    std::string resolved(const std::vector<std::string>& id);

    std::string path;
    std::string root;
    std::vector<std::string> found;
    // The records of each file found, and the Referenced File IDs of those
    // whose file is missing, as written.
    std::multimap<std::string, zorvDicomdir::File> records;
    std::vector<std::string> missing;
    std::map<std::string, std::vector<std::string>> folders;
};

#endif
