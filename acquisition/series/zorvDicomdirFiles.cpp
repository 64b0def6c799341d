/*
 * Reads a DICOMDIR whole, parses it and resolves each record's path of components to a file on
 * disk, all in the constructor, which throws when nothing usable results. Folder contents are read
 * once and cached by path, since many records usually share a folder. Resolved names serve as keys
 * to the records, and warnings() later looks up the scan's entries by them, so the scan has to be
 * made from the names files() returns. Records that resolve to nothing are kept aside for the
 * messages and do not stop the load.
 */
#include "zorvDicomdirFiles.h"

#include "zorvDicomDirectoryScan.h"
#include "zorvDicomWalkedFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <system_error>

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Strips the trailing NUL or space that DICOM values carry to reach an even length, so UIDs
// compare equal however they were padded. An absent value gives an empty string.
std::string unpaddedUid(const zorvDicomFileFacts::Value& value)
{
    std::string uid = value.present ? value.bytes : std::string();
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.pop_back();
    return uid;
}

std::string joined(const std::vector<std::string>& id)
{
    std::string text;
    for (const std::string& component : id)
        text += (text.empty() ? "" : "\\") + component;
    return text;
}

// "a, b and 3 more" of names.
std::string listOf(const std::vector<std::string>& names, std::size_t most)
{
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < most; ++k)
        text += (k ? ", " : "") + names[k];
    if (names.size() > most)
        text += " and " + std::to_string(names.size() - most) + " more";
    return text;
}

} // namespace

zorvDicomdirFiles::zorvDicomdirFiles(const std::string& dicomdir) : path(dicomdir)
{
    const std::filesystem::path file(dicomdir);
    // A bare name such as "DICOMDIR" has no parent path, so its folder is the working directory
    // and the resolved names begin with "./".
    root = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    std::error_code error;
    // The overload with an error code keeps the library's own exception from escaping, so that the
    // caller gets the message worded here.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        throw std::runtime_error("Failed to read: " + path + ": it cannot be read");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > MOST_BYTES)
        throw std::runtime_error("The DICOMDIR " + path + " is larger than any DICOMDIR the viewer reads!");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(dicomdir, std::ios::binary);
    // The read fails when fewer bytes arrive than the size promised, as when the file shrinks in
    // between.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("Failed to read: " + path + ": it cannot be read");
    const zorvDicomdir read = zorvDicomdir::read(bytes.data(), bytes.size());
    if (!read.fault().empty())
        throw std::runtime_error("The DICOMDIR " + path + " cannot be read: it " + read.fault() + "!");
    std::set<std::string> seen;
    for (const zorvDicomdir::File& record : read.files()) {
        const std::string name = resolved(record.id);
        if (name.empty()) {
            missing.push_back(joined(record.id));
            continue;
        }
        // Several records may lead to one file: the multimap keeps them all for warnings(), while
        // the set lets the name into found only once, at its first record.
        records.emplace(name, record);
        if (seen.insert(name).second)
            found.push_back(name);
    }
    if (found.empty())
        throw std::runtime_error("The DICOMDIR " + path +
                                 (read.files().empty() ? " references no file!"
                                                       : " references no file that is in its folder: " +
                                                             listOf(missing, MOST_NAMED) + " are not there!"));
}

bool zorvDicomdirFiles::isDicomdir(const zorvDicomFileFacts& facts)
{
    // The data set's SOP class decides when there is one. The file meta header's is consulted only
    // when the data set gives none.
    return facts.sopClass == zorvDicomdir::SOP_CLASS ||
           (facts.sopClass.empty() && facts.metaSopClass == zorvDicomdir::SOP_CLASS);
}

std::string zorvDicomdirFiles::entryOf(const std::string& folder, const std::string& component)
{
    auto listed = folders.find(folder);
    if (listed == folders.end()) {
        // A folder that cannot be listed is cached with whatever names were read, possibly none,
        // and is not tried again. Its components then resolve to nothing and their records count
        // as missing.
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            names.push_back(entry->path().filename().string());
        // The binary search below relies on this order, and it also makes the case-insensitive
        // choice repeatable.
        std::sort(names.begin(), names.end());
        listed = folders.emplace(folder, std::move(names)).first;
    }
    const std::vector<std::string>& names = listed->second;
    if (std::binary_search(names.begin(), names.end(), component))
        return component;
    // Reached only when no name matches exactly. If a folder holds "Im1" and "im1" and the record
    // says "IM1", the first in byte order, "Im1", is taken.
    const std::string wanted = lowered(component);
    for (const std::string& name : names)
        if (lowered(name) == wanted)
            return name;
    return std::string();
}

// Components that would leave the folder, or name none, reference nothing.
std::string zorvDicomdirFiles::resolved(const std::vector<std::string>& id)
{
    std::string name = root;
    for (std::size_t k = 0; k < id.size(); ++k) {
        const std::string& component = id[k];
        // The explicit length of 2 keeps the NUL in the set of characters searched for; built from
        // the literal alone, the string would end after the slash. A slash inside a component
        // would otherwise step through several folders at once.
        if (component.empty() || component == "." || component == ".." ||
            component.find_first_of(std::string("/\0", 2)) != std::string::npos)
            return std::string();
        // The lookup uses the path built so far, spelled as on disk. With {"DICOM", "IM1"} and a
        // disc copied in lower case, name grows from root to root/dicom and then root/dicom/im1.
        const std::string entry = entryOf(name, component);
        if (entry.empty())
            return std::string();
        name += "/" + entry;
        std::error_code error;
        // Only the last component may be a file, and the ones before it must be folders; anything
        // else makes the whole reference resolve to nothing.
        const bool last = k + 1 == id.size();
        if (last ? !std::filesystem::is_regular_file(name, error) : !std::filesystem::is_directory(name, error))
            return std::string();
    }
    return name;
}

std::vector<std::string> zorvDicomdirFiles::warnings(const zorvDicomDirectoryScan& scan) const
{
    std::vector<std::string> warnings;
    if (!missing.empty())
        warnings.push_back(
            "The DICOMDIR " + path + " references " +
            (missing.size() == 1 ? "a file that is" : std::to_string(missing.size()) + " files that are") +
            " not in its folder: " + listOf(missing, MOST_NAMED) + ". " +
            (missing.size() == 1 ? "Its record is" : "Their records are") + " passed over.");
    std::vector<std::string> mismatched;
    std::string first;
    for (const zorvDicomWalkedFile& entry : scan.entries()) {
        const auto range = records.equal_range(entry.name);
        for (auto it = range.first; it != range.second; ++it) {
            const zorvDicomdir::File& record = it->second;
            const std::string sop = unpaddedUid(entry.facts.sopInstanceUid);
            const std::string series = zorvDicomWalkedFile::seriesUidOf(entry.facts);
            std::string differs;
            // The SOP Instance UID is compared first, and the series only when that raises no
            // difference. A record without a UID claims nothing and cannot differ. A file without
            // a SOP Instance UID does differ from a record that gives one, whereas a file without
            // a Series Instance UID is let pass.
            if (!record.sopInstanceUid.empty() && record.sopInstanceUid != sop)
                differs = "the SOP Instance UID " + record.sopInstanceUid + " where the file gives " +
                          (sop.empty() ? "none" : sop);
            else if (!record.seriesUid.empty() && entry.facts.seriesUid.present && record.seriesUid != series)
                differs = "the Series Instance UID " + record.seriesUid + " where the file gives " + series;
            if (differs.empty())
                continue;
            // Only the first mismatch is spelled out in the warning; the later files are just
            // named or counted.
            if (mismatched.empty())
                first = differs;
            mismatched.push_back(entry.name);
            // One differing record is enough: going on could list the same file twice.
            break;
        }
    }
    if (!mismatched.empty())
        warnings.push_back("The records of the DICOMDIR " + path + " do not match " +
                           (mismatched.size() == 1 ? "the file " : std::to_string(mismatched.size()) + " files, ") +
                           listOf(mismatched, MOST_NAMED) + " (the first's gives " + first +
                           "): the files are taken as they are.");
    return warnings;
}
