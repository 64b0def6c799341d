/*
 * Runs the loader's walk over a file once and keeps its verdict, reason, facts and cut values
 * together, then answers questions about the image from those facts alone. The static functions
 * take bare facts, so they also serve a caller that holds no walked file. Frame counts come from
 * the functional group items first and from the Number of Frames after that, and the decoded pixel
 * length is built on that count.
 */
#include "zorvDicomWalkedFile.h"

#include "zorvDecimalString.h"
#include "zorvFrameCount.h"

#include <gdcmMediaStorage.h>

#include <algorithm>
#include <cstdlib>

zorvDicomWalkedFile zorvDicomWalkedFile::walk(const std::string& name)
{
    zorvDicomWalkedFile file;
    file.name = name;
    file.verdict = zorvDicomFileCheck::scan(name, file.facts, &file.reason);
    // Must follow the scan, which fills the facts that are cut here.
    file.cuts = zorvValueMultiplicity::cut(file.facts);
    return file;
}

bool zorvDicomWalkedFile::isImage() const
{
    if (verdict != zorvDicomFileCheck::READABLE)
        return false;
    if (facts.sopClass.empty())
        return facts.hasPixelData;
    const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(facts.sopClass.c_str());
    // MS_END is GDCM's answer for a UID it does not know. A private SOP class therefore counts as
    // an image when the file holds pixel data.
    if (type == gdcm::MediaStorage::MS_END)
        return facts.hasPixelData;
    return gdcm::MediaStorage::IsImage(type) && facts.hasPixelData;
}

// The first SOP class GDCM knows, the data set's before the meta
// information's, decides.
bool zorvDicomWalkedFile::isKnownNonImage(const zorvDicomFileFacts& facts)
{
    for (const std::string* uid : {&facts.sopClass, &facts.metaSopClass}) {
        if (uid->empty())
            continue;
        const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(uid->c_str());
        if (type != gdcm::MediaStorage::MS_END)
            return !gdcm::MediaStorage::IsImage(type);
    }
    // With both UIDs empty or unknown the file is not ruled out.
    return false;
}

std::string zorvDicomWalkedFile::modalityOf(const zorvDicomFileFacts& facts)
{
    std::string text = facts.modality.bytes;
    // Blanks and NULs are dropped at the end but only blanks at the start, so " MR " gives "MR". A
    // text of padding alone ends up empty.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

bool zorvDicomWalkedFile::imageTypeHolds(const zorvDicomFileFacts& facts, const std::string& value)
{
    const std::vector<std::string> type = zorvDecimalString::values(facts.imageType.bytes);
    return std::find(type.begin(), type.end(), value) != type.end();
}

std::string zorvDicomWalkedFile::photometricOf(const zorvDicomFileFacts& facts)
{
    std::string pi = facts.photometric.bytes;
    while (!pi.empty() && (pi.back() == ' ' || pi.back() == '\0'))
        pi.pop_back();
    return pi;
}

bool zorvDicomWalkedFile::readableInPlace(const zorvDicomFileFacts& facts)
{
    const std::string pi = photometricOf(facts);
    // The 4:2:2 forms share chroma between pixels, so their stored bytes are not one full set of
    // samples per pixel. Of the transfer syntaxes only implicit and explicit VR little endian
    // pass, or none given.
    return facts.pixelDataInPlace && !facts.encapsulated && pi != "YBR_FULL_422" && pi != "YBR_PARTIAL_422" &&
           (facts.transferSyntax.empty() || facts.transferSyntax == "1.2.840.10008.1.2" ||
            facts.transferSyntax == "1.2.840.10008.1.2.1");
}

std::uint64_t zorvDicomWalkedFile::framesOf(const zorvDicomFileFacts& facts)
{
    // Nonzero only where the Number of Frames gives no count and the pixel data fits the items, so
    // it never overrides a count the file gives.
    if (const std::uint64_t items = zorvFrameCount::fromItems(facts))
        return items;
    if (!facts.numberOfFrames.present)
        return 1;
    const long frames = std::atol(facts.numberOfFrames.bytes.c_str());
    return frames > 0 ? std::uint64_t(frames) : 1;
}

std::uint64_t zorvDicomWalkedFile::pixelLengthOf(const zorvDicomFileFacts& facts)
{
    using Facts = zorvDicomFileFacts;
    // The first factor is 64 bits wide, which keeps the whole product in 64 bits. Bits are rounded
    // up to whole bytes: 12 bits give (12 + 7) / 8 = 2, so one 512 x 512 frame of one sample takes
    // 524288 bytes.
    return std::uint64_t(Facts::valueOr(facts.rows, 0)) * Facts::valueOr(facts.columns, 0) * framesOf(facts) *
           Facts::valueOr(facts.samplesPerPixel, 1) * ((Facts::valueOr(facts.bitsAllocated, 8) + 7) / 8);
}

std::string zorvDicomWalkedFile::seriesUidOf(const zorvDicomFileFacts& facts)
{
    std::string uid = facts.seriesUid.bytes;
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.pop_back();
    return uid;
}
