#ifndef ZORV_FILE_FORMAT_H
#define ZORV_FILE_FORMAT_H

#include <string>

// What a file's first bytes say it is, before any reader opens it: a
// NIfTI-1 or NIfTI-2 header (of one file, or of a header and image pair),
// gzip-compressed or not, or a file of another format the viewer does not
// open, named as it seems to be. A file it does not know (DICOM among them)
// is left to the DICOM reader. The image of a pair (.img) is known by the
// bytes of the header beside it. Only a regular file is opened: a FIFO or a
// device would make the look wait.
class zorvFileFormat {
public:
    enum Kind { UNKNOWN, NIFTI, FOREIGN };

    static zorvFileFormat of(const std::string& path);
    // The same from the file's first bytes (inflated, where compressed is
    // set: up to the first 540) and its name.
    static zorvFileFormat ofStart(const std::string& start, bool compressed, const std::string& name);

    Kind kind = UNKNOWN;
    // "NIfTI-1" or "NIfTI-2".
    std::string version;
    // Why a foreign file is not opened, in words that follow its name
    // ("it is a FreeSurfer MGH volume, which the viewer does not open ...").
    std::string reason;
    bool compressed = false;
    // Of a NIfTI file, the file that holds its header: the path itself, or
    // the header beside an image.
    std::string headerPath;

    // The bytes looked at: the largest NIfTI header.
    static constexpr std::size_t START = 540;
};

#endif
