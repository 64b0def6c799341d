/*
 * Writes and reads the co-registration matrix with its two thresholds. save and load handle the
 * file, format and read the content, and parse feeds a string through read, so both sources meet
 * the same checks. These run from syntax to matrix to threshold range, and the first failure
 * decides the status.
 */
#include "zorvCoregistrationFile.h"

#include "zorvCoregistrationCheck.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <sstream>

std::string zorvCoregistrationFile::format(const Contents& contents)
{
    std::string text;
    char number[32];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The longest float in %g form, such as -1.17549e-38, takes 12 characters, so the
            // buffer has ample room. Six significant digits are kept: 0.123456789 is written as
            // 0.123457.
            std::snprintf(number, sizeof number, "%g ",
                          static_cast<double>(contents.matrix[static_cast<size_t>(4 * r + c)]));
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

zorvCoregistrationFile::Status zorvCoregistrationFile::parse(const std::string& text, const Limits& limits,
                                                             Contents* out)
{
    std::istringstream in(text);
    return read(in, limits, out);
}

zorvCoregistrationFile::Status zorvCoregistrationFile::read(std::istream& in, const Limits& limits, Contents* out)
{
    // The classic locale fixes the decimal sign to a point, whatever the global locale is.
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
    // Trailing white space is accepted, anything else is not: a second threshold of 12.5 is read
    // as 12 and leaves ".5" here.
    if (!(in >> std::ws).eof()) {
        return Status::Malformed;
    }
    // An empty refusal text means that the matrix is acceptable.
    if (!zorvCoregistrationCheck::refusal(read.matrix.data()).empty()) {
        return Status::Unusable;
    }
    // A table of 256 entries allows thresholds 0 to 255.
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
    // Closing writes out what is still buffered, so the state is tested only afterwards.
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
    // The qualified name is needed because the local variable read hides the function.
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
