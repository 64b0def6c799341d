#include "zorvDicomHelperReplyCheck.h"

#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"

#include <gdcmPixelFormat.h>
#include <gdcmVR.h>

#include <cstdlib>

namespace {

const char* const DISAGREES = "the DICOM reader's answer does not agree with the file: it gives ";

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

// The frames the file gives: its Number of Frames, one where a walk that
// reached the pixel data met none, 0 where it cannot tell.
long expectedFrames(const zorvDicomFileFacts& walked)
{
    if (walked.numberOfFrames.present)
        return framesOf(walked);
    return walked.hasPixelData ? 1 : 0;
}

// GDCM derives the type of the samples from Bits Allocated and Pixel
// Representation alone; for the integers the viewer shows, no other type
// is GDCM's.
std::string sampleTypeDisagreement(const zorvDicomHeader& header)
{
    if ((header.bitsAllocated != 8 && header.bitsAllocated != 16) || header.pixelRepresentation > 1)
        return std::string();
    const bool isSigned = header.pixelRepresentation == 1;
    const int type = header.bitsAllocated == 8 ? (isSigned ? gdcm::PixelFormat::INT8 : gdcm::PixelFormat::UINT8)
                                               : (isSigned ? gdcm::PixelFormat::INT16 : gdcm::PixelFormat::UINT16);
    if (header.scalarType == type)
        return std::string();
    return DISAGREES + std::string("samples of ") + header.scalarTypeName + " where the file gives " +
           std::to_string(header.bitsAllocated) + "-bit " + (isSigned ? "signed" : "unsigned") + " integers";
}

// An element the loader reads must carry the value representation the
// file stores it with, where the file names one the walk knows: under
// another the loader would not read the value and blame the file.
std::string representationDisagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked)
{
    struct Stored
    {
        std::uint16_t group;
        std::uint16_t element;
        const char* name;
        const zorvDicomFileFacts::Value& value;
    };
    const Stored stored[] = {{0x0008, 0x0060, "Modality", walked.modality},
                             {0x0020, 0x000E, "Series Instance UID", walked.seriesUid},
                             {0x0020, 0x1041, "Slice Location", walked.sliceLocation},
                             {0x0020, 0x0032, "Image Position", walked.imagePosition},
                             {0x0020, 0x0037, "Image Orientation", walked.imageOrientation},
                             {0x0028, 0x1052, "Rescale Intercept", walked.rescaleIntercept},
                             {0x0028, 0x1053, "Rescale Slope", walked.rescaleSlope}};
    for (const Stored& s : stored) {
        const zorvDicomHeader::Element* given = header.find(s.group, s.element);
        if (!given || !s.value.present || s.value.vr[0] == 0)
            continue;
        const char vr[3] = {s.value.vr[0], s.value.vr[1], 0};
        const gdcm::VR::VRType file = gdcm::VR::GetVRTypeFromFile(vr);
        const auto reply = static_cast<gdcm::VR::VRType>(given->vr);
        if (file == gdcm::VR::INVALID || file == gdcm::VR::UN || reply == gdcm::VR::INVALID || reply == file)
            continue;
        const char* replyName = gdcm::VR::GetVRString(reply);
        return DISAGREES + std::string("the ") + s.name + " as " + (replyName ? replyName : "an unknown VR") +
               " where the file gives " + vr;
    }
    return std::string();
}

} // namespace

std::string zorvDicomHelperReplyCheck::disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked)
{
    if (!header.read)
        return std::string();
    const std::string prefix = DISAGREES;
    const bool columnsKnown = walked.columns >= 0;
    const bool rowsKnown = walked.rows >= 0;
    if ((columnsKnown && header.dimensions[0] != unsigned(walked.columns)) ||
        (rowsKnown && header.dimensions[1] != unsigned(walked.rows)))
        return prefix + dimensionsText(header.dimensions[0], header.dimensions[1]) + " voxels where the file gives " +
               dimensionsText(columnsKnown ? unsigned(walked.columns) : header.dimensions[0],
                              rowsKnown ? unsigned(walked.rows) : header.dimensions[1]);
    const long frames = expectedFrames(walked);
    const unsigned given = header.numberOfDimensions == 3 ? header.dimensions[2] : 1;
    if (frames > 0 && given != unsigned(frames))
        return prefix + std::to_string(given) + " frames where the file gives " + std::to_string(frames);
    const std::string samples = sampleTypeDisagreement(header);
    return samples.empty() ? representationDisagreement(header, walked) : samples;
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
