#ifndef ZORV_DICOM_DIRECTORY_SCAN_H
#define ZORV_DICOM_DIRECTORY_SCAN_H

#include "zorvDicomWalkedFile.h"
#include "zorvDirectoryListing.h"

#include <string>
#include <vector>

// Every file of a directory tree, in the listing's order, each walked once
// (on all cores) with what the walk learnt of it. A directory
// load chooses, sorts and stacks its files from this alone; only the files
// it opens with GDCM are parsed again.
class zorvDicomDirectoryScan {
public:
    explicit zorvDicomDirectoryScan(const std::string& directory);
    // The files named, of the folder directory (a DICOMDIR's), as if they
    // were all it holds.
    zorvDicomDirectoryScan(const std::string& directory, const std::vector<std::string>& names);

    const std::string& directory() const { return root; }
    // The number of files the listing reported.
    unsigned listed() const { return listedCount; }
    // What the listing passed over, and why.
    const zorvDirectoryListing& listing() const { return tree; }
    const std::vector<zorvDicomWalkedFile>& entries() const { return files; }

    // A file as the scan found it, when it is one of the scan's (and there
    // is a scan), or walked now.
    static zorvDicomWalkedFile entryOf(const zorvDicomDirectoryScan* scan, const std::string& name);

    // A DICOM file the viewer would not show whatever its state: of a SOP
    // class that is no image's, or of a modality no processor takes. A
    // damaged one is passed over as a sound one is.
    static bool isPassedOver(const zorvDicomWalkedFile& entry);

    // What a load says of the entries of its folder that could not be read
    // (zorvDirectoryListing::describeUnread).
    static std::string unreadText(const std::string& unread);

    // The images a directory load takes part in (DICOM images of a handled
    // modality or of none), in listing order.
    std::vector<const zorvDicomWalkedFile*> images() const;

private:
    void walkAll(const std::vector<std::string>& names);

    std::string root;
    zorvDirectoryListing tree;
    unsigned listedCount;
    std::vector<zorvDicomWalkedFile> files;
};

#endif
