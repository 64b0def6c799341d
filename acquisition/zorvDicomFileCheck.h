#ifndef ZORV_DICOM_FILE_CHECK_H
#define ZORV_DICOM_FILE_CHECK_H

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace gdcm {
class Reader;
}
struct zorvDicomFileFacts;

// Looks at a file's encoding before GDCM reads it. Debian's GDCM is built
// with assertions on and aborts the whole program on some malformed files
// (a value that runs past its item or the end of the file, an attribute
// whose value representation is not the dictionary's, a dose grid without
// Number of Frames). This walk finds those without interpreting anything:
// it follows the element, sequence and item lengths from the preamble to
// the end of the file and checks the value representations of the image
// attributes GDCM decodes, and the image description GDCM's codecs rely
// on (samples, bits, photometric interpretation, lookup tables, rescale
// pair, the compressed frame header against Rows and Columns).
class zorvDicomFileCheck
{
public:
    enum Verdict
    {
        // Nothing in the file looks like DICOM (a text file on a CD).
        NOT_DICOM,
        // DICOM, but truncated or malformed: GDCM must not see it.
        MALFORMED,
        // Safe to hand to GDCM, which may still refuse it.
        READABLE
    };

    // reason, when given, receives a short explanation of the verdict.
    static Verdict check(const std::string& fileName, std::string* reason = nullptr);
    static Verdict check(const unsigned char* bytes, std::size_t size, std::string* reason = nullptr);
    // contentLength receives where the file's elements end.
    static Verdict check(const std::string& fileName, std::string* reason, std::size_t* contentLength);
    // The check, keeping what it learns of the file in facts.
    static Verdict scan(const std::string& fileName, zorvDicomFileFacts& facts, std::string* reason = nullptr);

    // Reads fileName with reader once the check has passed; false when it
    // has not, or when GDCM fails. A file padded with zeros after its last
    // element is handed over without the padding, through stream, which
    // must outlive the reader's use of it.
    static bool read(const std::string& fileName, gdcm::Reader& reader, std::unique_ptr<std::istream>& stream);
};

#endif
