#ifndef ZORV_VALUE_MULTIPLICITY_H
#define ZORV_VALUE_MULTIPLICITY_H

#include "zorvDicomFileFacts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Values that hold more numbers than the standard gives them, as writers a
// little off it store them: an Image Position of four numbers, a Pixel
// Spacing of three, an Image Orientation of seven. Their first numbers are
// what every reader takes, so the loader takes them too, and says so; a
// value of fewer numbers stays as it is, and is refused or warned of where
// it is used.
class zorvValueMultiplicity {
public:
    // A value cut to its first numbers.
    struct Cut {
        const char* attribute = "";
        // As the file stores it, unpadded.
        std::string value;
        std::size_t held = 0;
        std::size_t kept = 0;
    };

    // Cuts the values of facts that hold more numbers than they are to, and
    // lists them.
    static std::vector<Cut> cut(zorvDicomFileFacts& facts);
    // A value of the element (group, element) as the walk keeps it: cut
    // where it is one of those and holds more numbers.
    static std::string asCut(std::uint16_t group, std::uint16_t element, const std::string& bytes);

    // The warnings of the cuts made in files (a series' files in stacking
    // order, or a single file): one for each attribute, naming the first
    // file and value, and how many more files it was cut in.
    struct File {
        const std::string* name;
        const std::vector<Cut>* cuts;
    };
    static std::vector<std::string> warningsOf(const std::vector<File>& files);
};

#endif
