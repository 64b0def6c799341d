#ifndef ZORV_DICOM_FILE_CHECK_H
#define ZORV_DICOM_FILE_CHECK_H

#include <cstddef>
#include <string>

struct zorvDicomFileFacts;

// Walks a file's encoding without GDCM: from the preamble to the end of
// the file it follows the element, sequence and item lengths, as GDCM
// reads them, and keeps what a directory load chooses, sorts and stacks
// files by (SOP class, modality, series, sort keys, the image
// description) and where native pixel data lies. A file whose structure
// cannot be followed to its end (cut short, a length past the end, a
// misplaced delimiter) is damaged: the loader refuses it without handing
// it to GDCM, which would read into the missing bytes. Whatever GDCM
// makes of a sound file is its own business; it reads it in the DICOM
// helper, where a fault ends that process only.
class zorvDicomFileCheck {
public:
    enum Verdict {
        // Nothing in the file looks like DICOM (a text file on a CD).
        NOT_DICOM,
        // DICOM, but truncated or malformed, or it cannot be read.
        MALFORMED,
        // Walked to its end.
        READABLE
    };

    // reason, when given, says what is wrong with a file that is not
    // readable, in words that follow its name ("it is damaged: ...").
    static Verdict check(const std::string& fileName, std::string* reason = nullptr);
    static Verdict check(const unsigned char* bytes, std::size_t size, std::string* reason = nullptr);
    // The check, keeping what it learns of the file in facts; of a
    // damaged file, what it learnt before the damage.
    static Verdict scan(const std::string& fileName, zorvDicomFileFacts& facts, std::string* reason = nullptr);
    static Verdict scan(const unsigned char* bytes, std::size_t size, zorvDicomFileFacts& facts);
    // What is wrong with a file whose elements are stored in the other
    // byte order than its transfer syntax gives; empty for any other file.
    static std::string byteOrderProblem(const zorvDicomFileFacts& facts);
};

#endif
