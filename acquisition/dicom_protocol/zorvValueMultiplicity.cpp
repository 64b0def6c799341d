/*
 * Shortens the values listed in MULTIPLICITIES to the count of numbers given there, and words the
 * warnings about it. cut works on a file's gathered facts and reports what it changed, asCut does
 * the same to a single element's bytes without a report, and warningsOf merges the reports of
 * several files. Both cutting methods rest on cutLength, where 0 means that the value is left
 * alone.
 */
#include "zorvValueMultiplicity.h"

#include "zorvDecimalString.h"

#include <cstring>

namespace {

// Names an attribute two ways: asCut finds it by tag, while cut reaches its value through the
// member pointer.
struct Multiplicity {
    const char* attribute;
    std::uint32_t tag;
    zorvDicomFileFacts::Value zorvDicomFileFacts::*value;
    std::size_t numbers;
};

const Multiplicity MULTIPLICITIES[] = {
    {"Image Position", 0x00200032, &zorvDicomFileFacts::imagePosition, 3},
    {"Image Orientation", 0x00200037, &zorvDicomFileFacts::imageOrientation, 6},
    {"Pixel Spacing", 0x00280030, &zorvDicomFileFacts::pixelSpacing, 2},
};

// The length of the first `numbers` numbers of a text of more; 0 where it
// holds no more.
std::size_t cutLength(const std::string& bytes, std::size_t numbers)
{
    std::vector<double> values;
    if (!zorvDecimalString::numbers(bytes, values) || values.size() <= numbers)
        return 0;
    std::size_t end = 0;
    // Each step moves end just past the next backslash. For 1\2\3\4 cut to three numbers, end goes
    // 2, 4, 6, and the 5 returned keeps 1\2\3. The size test above must come first: with no
    // backslash left, find gives npos and end would wrap to 0.
    for (std::size_t k = 0; k < numbers; ++k)
        end = bytes.find('\\', end) + 1;
    return end - 1;
}

} // namespace

std::string zorvValueMultiplicity::asCut(std::uint16_t group, std::uint16_t element, const std::string& bytes)
{
    const std::uint32_t tag = std::uint32_t(group) << 16 | element;
    for (const Multiplicity& m : MULTIPLICITIES) {
        const std::size_t length = m.tag == tag ? cutLength(bytes, m.numbers) : 0;
        if (length)
            return bytes.substr(0, length);
    }
    return bytes;
}

std::vector<zorvValueMultiplicity::Cut> zorvValueMultiplicity::cut(zorvDicomFileFacts& facts)
{
    std::vector<Cut> cuts;
    for (const Multiplicity& m : MULTIPLICITIES) {
        zorvDicomFileFacts::Value& value = facts.*m.value;
        const std::size_t length = value.present ? cutLength(value.bytes, m.numbers) : 0;
        if (!length)
            continue;
        // The stored text and its count of numbers must be recorded before the resize, or the
        // warning would show the value already shortened.
        cuts.push_back({m.attribute, zorvDecimalString::unpadded(value.bytes),
                        zorvDecimalString::values(value.bytes).size(), m.numbers});
        value.bytes.resize(length);
    }
    return cuts;
}

std::vector<std::string> zorvValueMultiplicity::warningsOf(const std::vector<File>& files)
{
    std::vector<std::string> warnings;
    for (const Multiplicity& m : MULTIPLICITIES) {
        const Cut* first = nullptr;
        const std::string* firstName = nullptr;
        std::size_t more = 0;
        for (const File& file : files) {
            for (const Cut& cut : *file.cuts) {
                if (std::strcmp(cut.attribute, m.attribute) != 0)
                    continue;
                if (first) {
                    // cut lists an attribute at most once for a file, so counting further cuts
                    // counts further files: three files with a cut Pixel Spacing give "as in 2
                    // more files".
                    ++more;
                } else {
                    first = &cut;
                    firstName = file.name;
                }
            }
        }
        if (!first)
            continue;
        warnings.push_back(
            "The " + std::string(m.attribute) + " of " + *firstName + " (" + first->value + ") holds " +
            std::to_string(first->held) + " numbers where it is to hold " + std::to_string(first->kept) +
            ": its first " + std::to_string(first->kept) + " are taken" +
            (more ? ", as in " + std::to_string(more) + (more == 1 ? " more file" : " more files") + " of this series"
                  : std::string()) +
            ".");
    }
    return warnings;
}
