/*
 * Scans the files listed under a directory during construction, keeping a name, verdict and facts
 * for each. The static helpers then answer from those facts without reopening a file: whether an
 * entry is an image, whether its SOP class rules that out, and which modality it has.
 */
#include "zorvDicomDirectoryScan.h"

#include "zorvParallelFor.h"

#include <gdcmMediaStorage.h>

zorvDicomDirectoryScan::zorvDicomDirectoryScan(const std::string& directory) : root(directory), tree(directory)
{
    const std::vector<std::string>& names = tree.files();
    listedCount = static_cast<unsigned>(names.size());
    // Sized before the loop, since each call writes only its own slot; a rejected file keeps its
    // entry and verdict.
    files.resize(names.size());
    zorvParallelFor::run(names.size(), [&](std::size_t i) {
        files[i].name = names[i];
        files[i].verdict = zorvDicomFileCheck::scan(names[i], files[i].facts);
    });
}

bool zorvDicomDirectoryScan::isImage(const Entry& entry)
{
    if (entry.verdict != zorvDicomFileCheck::READABLE)
        return false;
    if (entry.facts.sopClass.empty())
        return entry.facts.hasPixelData;
    const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(entry.facts.sopClass.c_str());
    // MS_END means GDCM does not know the UID, so pixel data alone decides, as for an empty one.
    if (type == gdcm::MediaStorage::MS_END)
        return entry.facts.hasPixelData;
    return gdcm::MediaStorage::IsImage(type) && entry.facts.hasPixelData;
}

// The first SOP class GDCM knows, the data set's before the meta
// information's, decides.
bool zorvDicomDirectoryScan::isKnownNonImage(const zorvDicomFileFacts& facts)
{
    for (const std::string* uid : {&facts.sopClass, &facts.metaSopClass}) {
        if (uid->empty())
            continue;
        const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(uid->c_str());
        if (type != gdcm::MediaStorage::MS_END)
            return !gdcm::MediaStorage::IsImage(type);
    }
    // No known class proves nothing, so the answer is false.
    return false;
}

std::string zorvDicomDirectoryScan::modalityOf(const zorvDicomFileFacts& facts)
{
    std::string text = facts.modality.bytes;
    // Padding must go because isHandledModality compares exactly: " MR " becomes "MR", and all
    // blanks become empty.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

bool zorvDicomDirectoryScan::isHandledModality(const std::string& modality)
{
    return modality == "MR" || modality == "NM" || modality == "PT" || modality == "CT";
}
