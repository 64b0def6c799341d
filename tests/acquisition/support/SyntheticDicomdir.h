#ifndef ZORV_TESTS_SYNTHETIC_DICOMDIR_H
#define ZORV_TESTS_SYNTHETIC_DICOMDIR_H

#include <string>
#include <vector>

// A DICOMDIR written byte by byte in explicit VR little endian: its
// directory records, each followed in the sequence by those below it, and
// linked by their offsets as the standard lays them out (or, unlinked,
// with every offset 0).
struct SyntheticDicomdir {
    struct Record {
        // "PATIENT", "STUDY", "SERIES", "IMAGE", ...
        std::string type;
        // The patient's ID, the study's or the series' UID; of a record
        // that references a file, the file's SOP Instance UID.
        std::string uid;
        // Of a record that references a file: its Referenced File ID, its
        // components separated by backslashes.
        std::string fileId;
        std::vector<Record> lower;
    };

    std::vector<Record> roots;
    bool linked = true;

    std::vector<unsigned char> encode() const;
    void write(const std::string& fileName) const;
};

#endif
