/*
 * Converts a coregistration to and from text: sixteen matrix elements row by row, then the
 * reference and the floating threshold. Both parse and load go through read, which checks for
 * empty input, unreadable numbers, trailing text, a matrix without a usable inverse and thresholds
 * outside their tables, in that order, and reports the first failure. The caller's contents are
 * written only once these checks have passed. In the other direction save writes the text that
 * format builds.
 */
#include "zorvCoregistrationFile.h"

#include "vmath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <sstream>
#include <utility>

namespace {

// A pivot this small against the largest element leaves an inverse that is
// rounding noise.
constexpr double kPivotTolerance = 1e-9;

bool allFinite(const std::array<float, 16>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Gaussian elimination with partial pivoting in double precision.
bool wellConditioned(const std::array<float, 16>& matrix)
{
    double a[4][4];
    double largest = 0.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = matrix[static_cast<size_t>(4 * r + c)];
            largest = std::max(largest, std::fabs(a[r][c]));
        }
    }
    if (!(largest > 0.0)) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 4; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) {
                pivot = r;
            }
        }
        // The limit is relative, so the scale of the matrix does not matter: with a largest
        // element of 1000 a pivot of 1e-6 or less is refused, while a diagonal of four 1e-7
        // passes. Passing also means that the division by a[k][k] below never meets zero.
        if (std::fabs(a[pivot][k]) <= kPivotTolerance * largest) {
            return false;
        }
        std::swap(a[k], a[pivot]);
        for (int r = k + 1; r < 4; ++r) {
            const double f = a[r][k] / a[k][k];
            for (int c = k; c < 4; ++c) {
                a[r][c] -= f * a[k][c];
            }
        }
    }
    return true;
}

// The registration views invert the matrix in single precision; elements
// that are finite can still overflow the determinant there.
bool singlePrecisionInverseFinite(const std::array<float, 16>& matrix)
{
    vmath::Matrix4<float> m;
    std::copy(matrix.begin(), matrix.end(), &m.data[0]);
    const vmath::Matrix4<float> inverse = m.inverse();
    return std::all_of(&inverse.data[0], &inverse.data[0] + 16, [](float v) { return std::isfinite(v); });
}

} // namespace

std::string zorvCoregistrationFile::format(const Contents& contents)
{
    std::string text;
    char number[32];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // %g keeps six significant digits, so 1234.567 is written as 1234.57.
            std::snprintf(number, sizeof number, "%g ", static_cast<double>(contents.matrix[static_cast<size_t>(4 * r + c)]));
            text += number;
        }
        text += '\n';
    }
    text += '\n';
    text += std::to_string(contents.thresholdReference);
    text += "\n\n";
    text += std::to_string(contents.thresholdFloating);
    text += '\n';
    return text;
}

bool zorvCoregistrationFile::invertible(const std::array<float, 16>& matrix)
{
    // allFinite has to come first: a NaN compares false in the pivot test of wellConditioned and
    // would not be refused there.
    return allFinite(matrix) && wellConditioned(matrix) && singlePrecisionInverseFinite(matrix);
}

zorvCoregistrationFile::Status zorvCoregistrationFile::parse(const std::string& text, const Limits& limits,
                                                             Contents* out)
{
    std::istringstream in(text);
    return read(in, limits, out);
}

zorvCoregistrationFile::Status zorvCoregistrationFile::read(std::istream& in, const Limits& limits, Contents* out)
{
    // The decimal separator must be a point whatever the global locale says.
    in.imbue(std::locale::classic());
    if ((in >> std::ws).eof()) {
        return Status::Empty;
    }
    Contents read{};
    for (float& value : read.matrix) {
        // The extraction fails on text, on "nan" and "inf", and on numbers
        // beyond the range of float.
        if (!(in >> value)) {
            return Status::Malformed;
        }
    }
    if (!(in >> read.thresholdReference >> read.thresholdFloating)) {
        return Status::Malformed;
    }
    // The test is on eof() because a number that ends exactly where the text ends is valid too.
    // Anything but white space after the second threshold is an error.
    if (!(in >> std::ws).eof()) {
        return Status::Malformed;
    }
    if (!invertible(read.matrix)) {
        return Status::Singular;
    }
    // With 256 entries the thresholds 0 to 255 pass and 256 fails; a table without entries refuses
    // any threshold.
    const auto inTable = [](int threshold, int entries) { return threshold >= 0 && threshold < entries; };
    if (!inTable(read.thresholdReference, limits.referenceEntries) ||
        !inTable(read.thresholdFloating, limits.floatingEntries)) {
        return Status::ThresholdOutOfRange;
    }
    *out = read;
    return Status::Ok;
}

bool zorvCoregistrationFile::save(const std::string& path, const Contents& contents)
{
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) {
        return false;
    }
    file << format(contents);
    // Closing flushes the buffer, so a full disk may show only here; the result has to be taken
    // afterwards.
    file.close();
    return !file.fail();
}

zorvCoregistrationFile::Status zorvCoregistrationFile::load(const std::string& path, const Limits& limits,
                                                            Contents* out)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file) {
        return Status::NotOpen;
    }
    Contents read{};
    const Status status = zorvCoregistrationFile::read(file, limits, &read);
    // A directory opens, but reading it fails.
    if (file.bad()) {
        return Status::NotOpen;
    }
    if (status == Status::Ok) {
        *out = read;
    }
    return status;
}
