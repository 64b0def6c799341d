/*
 * Turns a list of file names, from a tree listing or given by the caller, into one walked entry
 * per name. The selections made afterwards read these entries and open nothing again. The pointers
 * that images() returns lead into the scan's own vector, so they last no longer than the scan.
 */
#include "zorvDicomDirectoryScan.h"

#include "zorvImageKind.h"
#include "zorvWorkerPool.h"

zorvDicomDirectoryScan::zorvDicomDirectoryScan(const std::string& directory) : root(directory), tree(directory)
{
    walkAll(tree.files());
}

zorvDicomDirectoryScan::zorvDicomDirectoryScan(const std::string& directory, const std::vector<std::string>& names)
    : root(directory)
{
    // The tree member stays empty here, so listing() reports nothing passed over for a scan of
    // given names.
    walkAll(names);
}

void zorvDicomDirectoryScan::walkAll(const std::vector<std::string>& names)
{
    listedCount = static_cast<unsigned>(names.size());
    // The vector gets its full size before the workers start: each writes only its own index, so
    // no lock is needed and the order of names is kept whichever file finishes first.
    files.resize(names.size());
    zorvWorkerPool().forEachIndexRethrowing(names.size(),
                                            [&](std::size_t i) { files[i] = zorvDicomWalkedFile::walk(names[i]); });
}

zorvDicomWalkedFile zorvDicomDirectoryScan::entryOf(const zorvDicomDirectoryScan* scan, const std::string& name)
{
    if (scan)
        for (const zorvDicomWalkedFile& entry : scan->files)
            if (entry.name == name)
                return entry;
    return zorvDicomWalkedFile::walk(name);
}

bool zorvDicomDirectoryScan::isPassedOver(const zorvDicomWalkedFile& entry)
{
    // Answered before the facts are consulted: a file that is not DICOM does not count as passed
    // over.
    if (entry.verdict == zorvDicomFileCheck::NOT_DICOM)
        return false;
    return zorvDicomWalkedFile::isKnownNonImage(entry.facts) || !zorvImageKind::taken(entry.facts);
}

std::string zorvDicomDirectoryScan::unreadText(const std::string& unread)
{
    return "Some of the folder could not be read, and what it holds was not looked at: " + unread + ".";
}

std::vector<const zorvDicomWalkedFile*> zorvDicomDirectoryScan::images() const
{
    std::vector<const zorvDicomWalkedFile*> taking;
    for (const zorvDicomWalkedFile& entry : files)
        if (entry.isImage() && zorvImageKind::taken(entry.facts))
            taking.push_back(&entry);
    return taking;
}
