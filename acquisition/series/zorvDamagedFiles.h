#ifndef ZORV_DAMAGED_FILES_H
#define ZORV_DAMAGED_FILES_H

#include "zorvDicomWalkedFile.h"

#include <string>
#include <vector>

class zorvDicomDirectoryScan;

// The files of a folder that may be images but cannot be read: cut short
// by an interrupted transfer or a half-written disc, or damaged within. A
// load of the folder leaves them out and goes on with what remains, which
// is judged as any series is (a slice missing leaves a gap), with a
// warning that names each file left out and why. A damaged file that
// holds the SOP Instance UID of an image the load takes is a damaged copy
// of it, and the warning says so.
class zorvDamagedFiles {
public:
    using Entry = zorvDicomWalkedFile;

    explicit zorvDamagedFiles(const zorvDicomDirectoryScan& scan);

    // A DICOM file whose walk ended before its end, and which is not one
    // the viewer would pass over when sound (no image's SOP class, another
    // modality).
    static bool isDamaged(const Entry& entry);

    // In listing order.
    const std::vector<const Entry*>& files() const { return damaged; }
    // What the load of images says of the damaged files; empty when there
    // are none.
    std::string warning(const std::vector<const Entry*>& images) const;

    // The most files the warning names before it counts the rest.
    static constexpr std::size_t MOST_NAMED = 8;

private:
    std::vector<const Entry*> damaged;
};

#endif
