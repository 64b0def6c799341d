/*
 * Compares the header of one file with that of the first and returns the first difference as text
 * for a message. Frames are compared before pixel dimensions, samples per pixel and sample size,
 * so a file that differs in several ways gets one reason.
 */
#include "zorvSliceMisfit.h"

#include "zorvDicomWalkedFile.h"

namespace {

std::string framesText(std::uint64_t frames)
{
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

} // namespace

std::string zorvSliceMisfit::of(const zorvDicomWalkedFile& file, const zorvDicomWalkedFile& first, unsigned firstFrames)
{
    using Facts = zorvDicomFileFacts;
    const Facts& a = file.facts;
    const Facts& b = first.facts;
    const std::string where = " where " + first.name;
    const std::uint64_t frames = zorvDicomWalkedFile::framesOf(a);
    // Equal counts above one are refused as well: 10 frames beside 10 reads "holds 10 frames where
    // a.dcm holds as many", followed by the reason.
    if (firstFrames > 1 || frames > 1)
        return file.name + " holds " + framesText(frames) + where + " holds " +
               (frames == firstFrames ? "as many, and files of several frames are volumes of their own"
                                      : std::to_string(firstFrames));
    // A missing size counts as 0, so two files that both lack it agree here.
    const int columns = Facts::valueOr(a.columns, 0);
    const int rows = Facts::valueOr(a.rows, 0);
    if (columns != Facts::valueOr(b.columns, 0) || rows != Facts::valueOr(b.rows, 0))
        return file.name + " has " + std::to_string(columns) + " x " + std::to_string(rows) + " pixels" + where +
               " has " + std::to_string(Facts::valueOr(b.columns, 0)) + " x " +
               std::to_string(Facts::valueOr(b.rows, 0));
    const int samples = Facts::valueOr(a.samplesPerPixel, 1);
    if (samples != Facts::valueOr(b.samplesPerPixel, 1))
        return file.name + " stores " + std::to_string(samples) + " samples per pixel" + where + " stores " +
               std::to_string(Facts::valueOr(b.samplesPerPixel, 1));
    // A missing value counts as 8 bits, which fits a file that says 8 and not one that says 16.
    const int bits = Facts::valueOr(a.bitsAllocated, 8);
    if (bits != Facts::valueOr(b.bitsAllocated, 8))
        return file.name + " stores " + std::to_string(bits) + "-bit samples" + where + " stores " +
               std::to_string(Facts::valueOr(b.bitsAllocated, 8)) + "-bit";
    return std::string();
}
