#ifndef ZORV_TESTS_VALUE_CASES_H
#define ZORV_TESTS_VALUE_CASES_H

#include "GeometryCases.h"

#include <cstdint>
#include <string>
#include <vector>

class zorvAcquisition;

namespace zorvtest {

// A series folder or a single file, built in code, whose values the loader
// takes as the files give them, warns of or refuses: rescale values that
// change from slice to slice or lie below 1, a Modality LUT, palette
// colour, several series in one folder.
struct ValueCase {
    const char* label;
    GeometryCase::Outcome outcome;
    // The whole refusal, or the warning; "@" stands for the case's folder
    // and a slash.
    std::string message;
    // Of a volume that loads: the true value of each slice (every voxel of
    // a slice holds one), in patient order, and the spacing along z. The
    // slices are axial, the first at the origin.
    std::vector<double> sliceValues;
    double spacing;
    std::function<std::string(const ScratchDirectory&, std::vector<std::string>& files)> write;
};

const std::vector<ValueCase>& valueCases();

inline void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.label;
}

// The true value a voxel of a loaded record stands for, in every
// modality: the record's slope x voxel + intercept.
double trueValueOf(const zorvAcquisition& record, std::uint16_t voxel);
// Whether a loaded value is a true one, to within the single precision of
// the record's slope and intercept.
bool sameValue(double loaded, double truth);

} // namespace zorvtest

#endif
