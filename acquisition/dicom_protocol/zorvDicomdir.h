#ifndef ZORV_DICOMDIR_H
#define ZORV_DICOMDIR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The directory records of a DICOMDIR, the index a medium (a disc, a
// transfer's folder) keeps of its files: patients, their studies, their
// series and the files of each, each file named by its Referenced File ID
// (path components below the DICOMDIR's folder). The records are walked as
// their offsets link them, from the first record of the root on, each once;
// a DICOMDIR whose offsets link no record is taken in the order of its
// sequence, each patient, study and series holding the records after it.
// Read from its bytes alone, in explicit or implicit VR little endian or
// explicit VR big endian: every length is checked against the bytes before
// anything is read through it, nesting and records are bounded, and a
// DICOMDIR that does not fit its bytes is not read at all.
class zorvDicomdir {
public:
    // A record that references a file, with what the records above it say.
    struct File {
        // The Directory Record Type ("IMAGE", "SR DOCUMENT", ...).
        std::string type;
        // The Referenced File ID's components, as written.
        std::vector<std::string> id;
        std::string sopInstanceUid;
        std::string seriesUid;
        std::string studyUid;
        std::string patientId;
    };

    static constexpr std::size_t MOST_RECORDS = 1000000;
    static constexpr int MOST_NESTING = 16;
    static constexpr const char* SOP_CLASS = "1.2.840.10008.1.3.10";

    static zorvDicomdir read(const unsigned char* bytes, std::size_t size);

    // Why the bytes are no DICOMDIR, in words that follow "it"; empty
    // where they are one.
    const std::string& fault() const { return why; }
    // Its records that reference a file, patient by patient.
    const std::vector<File>& files() const { return listed; }

private:
    std::vector<File> listed;
    std::string why;
};

#endif
