#ifndef ZORV_TESTS_GEOMETRY_CASES_H
#define ZORV_TESTS_GEOMETRY_CASES_H

#include "ScratchDirectory.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zorvtest {

// A series folder or a single file, built in code, whose geometry the
// loader takes as it is, warns of or refuses: slices (or the frames of a
// multi-frame file) that are not one regular grid, orientations that are
// none.
struct GeometryCase {
    enum Outcome { LOADS, WARNS, REFUSED };

    const char* label;
    Outcome outcome;
    // The refusal (after its "class::operation -> " prefix) or the
    // warning; "@" stands for the case's folder and a slash.
    std::string message;
    // Of a volume that loads: the first voxel of every slice, in patient
    // order (each slice holds one value), and the spacing along z.
    std::vector<std::uint16_t> sliceValues;
    double spacing;
    // Writes the case into the folder, returns the path to load and
    // lists the files that are slices (a single file lists itself).
    std::function<std::string(const ScratchDirectory&, std::vector<std::string>& slices)> write;
    // The row and column directions the record keeps.
    std::vector<double> row = {1, 0, 0};
    std::vector<double> column = {0, 1, 0};
    // What a refusal begins with.
    std::string refusedBy = "zorvDicomProcessor::processDirectory -> ";
};

const std::vector<GeometryCase>& geometryCases();

inline void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.label;
}

// message with "@" replaced by the folder and a slash.
std::string inFolder(const std::string& message, const ScratchDirectory& dir);

} // namespace zorvtest

#endif
