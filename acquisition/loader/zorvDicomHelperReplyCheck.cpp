#include "zorvDicomHelperReplyCheck.h"

#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"

#include <cstdlib>

namespace {

// The walk's Number of Frames when it is a plain count, else 0.
long framesOf(const zorvDicomFileFacts& facts)
{
    if (!facts.numberOfFrames.present)
        return 0;
    const std::string& text = facts.numberOfFrames.bytes;
    char* end = nullptr;
    const long frames = std::strtol(text.c_str(), &end, 10);
    for (; end && *end; ++end)
        if (*end != ' ' && *end != '\0')
            return 0;
    return frames > 0 ? frames : 0;
}

std::string dimensionsText(unsigned columns, unsigned rows)
{
    return std::to_string(columns) + " x " + std::to_string(rows);
}

} // namespace

std::string zorvDicomHelperReplyCheck::disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked)
{
    if (!header.read)
        return std::string();
    const std::string prefix = "the DICOM reader's answer does not agree with the file: it gives ";
    const bool columnsKnown = walked.columns >= 0;
    const bool rowsKnown = walked.rows >= 0;
    if ((columnsKnown && header.dimensions[0] != unsigned(walked.columns)) ||
        (rowsKnown && header.dimensions[1] != unsigned(walked.rows)))
        return prefix + dimensionsText(header.dimensions[0], header.dimensions[1]) + " voxels where the file gives " +
               dimensionsText(columnsKnown ? unsigned(walked.columns) : header.dimensions[0],
                              rowsKnown ? unsigned(walked.rows) : header.dimensions[1]);
    const long frames = framesOf(walked);
    const unsigned given = header.numberOfDimensions == 3 ? header.dimensions[2] : 1;
    if (frames > 0 && given != unsigned(frames))
        return prefix + std::to_string(given) + " frames where the file gives " + std::to_string(frames);
    return std::string();
}

std::string zorvDicomHelperReplyCheck::printable(const std::string& text, std::size_t limit)
{
    const bool cut = text.size() > limit;
    std::string shown = text.substr(0, cut ? limit : text.size());
    for (char& c : shown)
        if (c < ' ' || c > '~')
            c = '?';
    return cut ? shown + "..." : shown;
}
