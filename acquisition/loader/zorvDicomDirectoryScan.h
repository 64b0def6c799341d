#ifndef ZORV_DICOM_DIRECTORY_SCAN_H
#define ZORV_DICOM_DIRECTORY_SCAN_H

#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvDirectoryListing.h"

#include <cstdint>
#include <string>
#include <vector>

// Every file of a directory tree, in the listing's order, each checked once
// (on all cores) with what the check learnt of it. A directory
// load chooses, sorts and stacks its files from this alone; only the files
// it opens with GDCM are parsed again.
class zorvDicomDirectoryScan
{
public:
    struct Entry
    {
        std::string name;
        zorvDicomFileCheck::Verdict verdict;
        // What the walk found wrong, for a file that is not readable.
        std::string reason;
        zorvDicomFileFacts facts;
    };

    explicit zorvDicomDirectoryScan(const std::string& directory);

    const std::string& directory() const { return root; }
    // The number of files the listing reported.
    unsigned listed() const { return listedCount; }
    // What the listing passed over, and why.
    const zorvDirectoryListing& listing() const { return tree; }
    const std::vector<Entry>& entries() const { return files; }

    // One file walked as the scan walks each of its files.
    static Entry scanFile(const std::string& name);
    // A file as the scan found it, when it is one of the scan's (and there
    // is a scan), or walked now.
    static Entry entryOf(const zorvDicomDirectoryScan* scan, const std::string& name);

    // A DICOM file whose SOP class is an image's (or, without a SOP class,
    // that holds pixel data).
    static bool isImage(const Entry& entry);
    // A file whose SOP class is known and is no image's (a DICOMDIR, a
    // report): GDCM's image reader need not, and must not, see it.
    static bool isKnownNonImage(const zorvDicomFileFacts& facts);
    // Its Modality as a trimmed text, empty when absent.
    static std::string modalityOf(const zorvDicomFileFacts& facts);
    static bool isHandledModality(const std::string& modality);
    // Its Photometric Interpretation without padding, empty when absent.
    static std::string photometricOf(const zorvDicomFileFacts& facts);
    // A DICOM file the viewer would not show whatever its state: of a SOP
    // class that is no image's, or of a modality no processor takes. A
    // damaged one is passed over as a sound one is.
    static bool isPassedOver(const Entry& entry);
    // Pixel data that can be read as it lies in the file, without GDCM.
    static bool readableInPlace(const zorvDicomFileFacts& facts);
    // The frames of a file, as its Number of Frames gives them (one where
    // it gives none, or none that is a count).
    static std::uint64_t framesOf(const zorvDicomFileFacts& facts);
    // The bytes of a file's decoded pixel data, as its facts give them.
    static std::uint64_t pixelLengthOf(const zorvDicomFileFacts& facts);
    // A file's Series Instance UID as loads compare them: padding, a NUL or
    // (wrongly but commonly) a blank, left out.
    static std::string seriesUidOf(const zorvDicomFileFacts& facts);

    // What a load says of the entries of its folder that could not be read
    // (zorvDirectoryListing::describeUnread).
    static std::string unreadText(const std::string& unread);

    // The images a directory load takes part in (DICOM images of a handled
    // modality or of none), in listing order.
    std::vector<const Entry*> images() const;

private:
    std::string root;
    zorvDirectoryListing tree;
    unsigned listedCount;
    std::vector<Entry> files;
};

#endif
