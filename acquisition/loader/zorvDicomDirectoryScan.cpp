/*
 * Checks the files of a directory tree in parallel and answers questions about what the check
 * learnt. The constructor lists the tree and has scanFile fill one entry for each name; images()
 * later picks from these entries without reading a file again. The text values in the facts may
 * still carry padding, so modalityOf, photometricOf and seriesUidOf strip it before anything is
 * compared.
 */
#include "zorvDicomDirectoryScan.h"

#include "zorvWorkerPool.h"

#include <gdcmMediaStorage.h>

#include <cstdlib>

zorvDicomDirectoryScan::zorvDicomDirectoryScan(const std::string& directory) : root(directory), tree(directory)
{
    const std::vector<std::string>& names = tree.files();
    listedCount = static_cast<unsigned>(names.size());
    // Sized before the workers start: each writes only its own slot, so the entries need no lock
    // and keep the listing's order whichever file is done first.
    files.resize(names.size());
    zorvWorkerPool().forEachIndexRethrowing(names.size(), [&](std::size_t i) { files[i] = scanFile(names[i]); });
}

zorvDicomDirectoryScan::Entry zorvDicomDirectoryScan::scanFile(const std::string& name)
{
    Entry entry;
    entry.name = name;
    entry.verdict = zorvDicomFileCheck::scan(name, entry.facts, &entry.reason);
    return entry;
}

zorvDicomDirectoryScan::Entry zorvDicomDirectoryScan::entryOf(const zorvDicomDirectoryScan* scan,
                                                             const std::string& name)
{
    // The name must match the listing's spelling exactly; otherwise the file is walked anew.
    if (scan)
        for (const Entry& entry : scan->files)
            if (entry.name == name)
                return entry;
    return scanFile(name);
}

bool zorvDicomDirectoryScan::isImage(const Entry& entry)
{
    if (entry.verdict != zorvDicomFileCheck::READABLE)
        return false;
    if (entry.facts.sopClass.empty())
        return entry.facts.hasPixelData;
    const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(entry.facts.sopClass.c_str());
    // A class GDCM does not know, such as a private one, is judged by its pixel data, as a missing
    // one is.
    if (type == gdcm::MediaStorage::MS_END)
        return entry.facts.hasPixelData;
    return gdcm::MediaStorage::IsImage(type) && entry.facts.hasPixelData;
}

// The first SOP class GDCM knows, the data set's before the meta
// information's, decides.
bool zorvDicomDirectoryScan::isKnownNonImage(const zorvDicomFileFacts& facts)
{
    for (const std::string* uid : {&facts.sopClass, &facts.metaSopClass}) {
        // A DICOMDIR has no SOP Class UID in its data set, so only the meta information's can tell
        // it.
        if (uid->empty())
            continue;
        const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(uid->c_str());
        if (type != gdcm::MediaStorage::MS_END)
            return !gdcm::MediaStorage::IsImage(type);
    }
    return false;
}

std::string zorvDicomDirectoryScan::modalityOf(const zorvDicomFileFacts& facts)
{
    std::string text = facts.modality.bytes;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

bool zorvDicomDirectoryScan::isPassedOver(const Entry& entry)
{
    if (entry.verdict == zorvDicomFileCheck::NOT_DICOM)
        return false;
    // A missing Modality rules nothing out, but one that is present and blank trims to an empty
    // text, which is not a handled modality, so the file is passed over.
    return isKnownNonImage(entry.facts) ||
           (entry.facts.modality.present && !isHandledModality(modalityOf(entry.facts)));
}

bool zorvDicomDirectoryScan::isHandledModality(const std::string& modality)
{
    return modality == "MR" || modality == "NM" || modality == "PT" || modality == "CT";
}

std::string zorvDicomDirectoryScan::photometricOf(const zorvDicomFileFacts& facts)
{
    std::string pi = facts.photometric.bytes;
    while (!pi.empty() && (pi.back() == ' ' || pi.back() == '\0'))
        pi.pop_back();
    return pi;
}

bool zorvDicomDirectoryScan::readableInPlace(const zorvDicomFileFacts& facts)
{
    const std::string pi = photometricOf(facts);
    // The 4:2:2 forms share colour samples between neighbouring pixels, so their bytes are not one
    // full set of samples for each pixel. Of the transfer syntaxes, only the two uncompressed
    // little endian ones, implicit and explicit, or none named, will do.
    return facts.pixelDataInPlace && !facts.encapsulated && pi != "YBR_FULL_422" && pi != "YBR_PARTIAL_422" &&
           (facts.transferSyntax.empty() || facts.transferSyntax == "1.2.840.10008.1.2" ||
            facts.transferSyntax == "1.2.840.10008.1.2.1");
}

std::uint64_t zorvDicomDirectoryScan::framesOf(const zorvDicomFileFacts& facts)
{
    if (!facts.numberOfFrames.present)
        return 1;
    // atol stops at the first character that is no digit: "12 " gives 12, while "abc" gives 0 and
    // so counts as one frame.
    const long frames = std::atol(facts.numberOfFrames.bytes.c_str());
    return frames > 0 ? std::uint64_t(frames) : 1;
}

std::uint64_t zorvDicomDirectoryScan::pixelLengthOf(const zorvDicomFileFacts& facts)
{
    using Facts = zorvDicomFileFacts;
    // Bits are rounded up to whole bytes: 512 rows by 512 columns, one frame, one sample and 16
    // bits give 512 * 512 * 1 * 1 * 2 = 524288. The first factor is widened so that the product is
    // formed in 64 bits.
    return std::uint64_t(Facts::valueOr(facts.rows, 0)) * Facts::valueOr(facts.columns, 0) * framesOf(facts) *
           Facts::valueOr(facts.samplesPerPixel, 1) * ((Facts::valueOr(facts.bitsAllocated, 8) + 7) / 8);
}

std::string zorvDicomDirectoryScan::seriesUidOf(const zorvDicomFileFacts& facts)
{
    std::string uid = facts.seriesUid.bytes;
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.pop_back();
    return uid;
}

std::string zorvDicomDirectoryScan::unreadText(const std::string& unread)
{
    return "Some of the folder could not be read, and what it holds was not looked at: " + unread + ".";
}

std::vector<const zorvDicomDirectoryScan::Entry*> zorvDicomDirectoryScan::images() const
{
    // The pointers reach into files, so they are valid only while this scan lives.
    std::vector<const Entry*> taking;
    for (const Entry& entry : files)
        if (isImage(entry) && (!entry.facts.modality.present || isHandledModality(modalityOf(entry.facts))))
            taking.push_back(&entry);
    return taking;
}
