#ifndef ZORV_ZORVCOREGISTRATIONFILE_H
#define ZORV_ZORVCOREGISTRATIONFILE_H

#include <array>
#include <iosfwd>
#include <string>

// The co-registration matrix file: the forward matrix as four lines of four
// numbers (%g, each followed by a blank), an empty line, the reference
// volume's noise threshold, an empty line and the floating volume's. Read
// back as sixteen numbers and two integers separated by any white space.
//
// A file is taken whole or not at all: a short, malformed or hand-edited file
// must never become the co-registration, since the registration views invert
// the matrix and the renderers index each volume's equalisation table with
// its threshold.
class zorvCoregistrationFile {
public:
    struct Contents {
        // The engine's sixteen values row by row (element 4 x row + column).
        std::array<float, 16> matrix;
        int thresholdReference;
        int thresholdFloating;
    };

    enum class Status {
        Ok,
        NotOpen,
        // Nothing but white space.
        Empty,
        // Fewer than eighteen numbers, text where a number belongs ("nan" and
        // "inf" included), a number beyond the range of its type, or anything
        // after the second threshold.
        Malformed,
        // A matrix no study can adopt (zorvCoregistrationCheck): not finite,
        // a last row other than 0 0 0 1, or no usable inverse.
        Unusable,
        // A threshold outside its volume's equalisation table.
        ThresholdOutOfRange,
    };

    // The number of entries in the reference and floating volumes'
    // equalisation tables; a threshold must index one of them.
    struct Limits {
        int referenceEntries;
        int floatingEntries;
    };

    static std::string format(const Contents& contents);
    // `out` is written only when the text is accepted.
    static Status parse(const std::string& text, const Limits& limits, Contents* out);
    static Status read(std::istream& in, const Limits& limits, Contents* out);

    // The path is UTF-8. False when the file cannot be opened or written
    // completely.
    static bool save(const std::string& path, const Contents& contents);
    static Status load(const std::string& path, const Limits& limits, Contents* out);
};

#endif
