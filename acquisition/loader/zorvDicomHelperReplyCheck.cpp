#include "zorvDicomHelperReplyCheck.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"

#include <gdcmPixelFormat.h>
#include <gdcmVR.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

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

// The numbers of a value, each value on its own: one that is no number,
// or was cut short where the walk keeps no more of a long value, is
// passed over.
std::vector<double> numbersOf(const zorvDicomFileFacts::Value& value)
{
    std::vector<double> found;
    if (!value.present)
        return found;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(value.bytes.find('\\', start), value.bytes.size());
        std::vector<double> one;
        if (zorvDecimalString::numbers(value.bytes.substr(start, end - start), one))
            found.push_back(one[0]);
        if (end == value.bytes.size())
            return found;
        start = end + 1;
    }
}

// The numbers of all of values, after the ones given.
std::vector<double> numbersOf(std::vector<double> numbers,
                              std::initializer_list<const zorvDicomFileFacts::Value*> values)
{
    for (const zorvDicomFileFacts::Value* value : values) {
        const std::vector<double> own = numbersOf(*value);
        numbers.insert(numbers.end(), own.begin(), own.end());
    }
    return numbers;
}

// The functional groups of the first frame (none where the file has none
// of its own).
const zorvDicomFileFacts::FrameGeometry& firstFrameOf(const zorvDicomFileFacts& walked)
{
    static const zorvDicomFileFacts::FrameGeometry none;
    return walked.frames.empty() ? none : walked.frames.front();
}

// Equal but for the rounding of a decimal text read twice.
bool same(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

bool among(double given, const std::vector<double>& confirmed)
{
    return std::any_of(confirmed.begin(), confirmed.end(), [given](double c) { return same(given, c); });
}

std::string numbersText(const double* numbers, std::size_t count, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", numbers[i]);
        text += (i ? separator : "") + std::string(number);
    }
    return text;
}

// The spacings between columns and rows GDCM can take: Pixel Spacing (also
// of the functional groups), Imager or Nominal Scanned Pixel Spacing, an
// ultrasound region's physical deltas, or its default.
std::vector<double> acrossSpacings(const zorvDicomFileFacts& walked)
{
    std::vector<double> spacings = walked.regionDeltas;
    spacings.push_back(1.0);
    return numbersOf(spacings, {&walked.pixelSpacing, &walked.imagerPixelSpacing, &walked.nominalScannedPixelSpacing,
                                &walked.sharedFrame.pixelSpacing, &firstFrameOf(walked).pixelSpacing});
}

// The steps between frames GDCM can take, in either sense: Spacing Between
// Slices, Slice Thickness (also of the functional groups), the Frame Time,
// a step of the Grid Frame Offset Vector, or its default.
std::vector<double> alongSpacings(const zorvDicomFileFacts& walked)
{
    const zorvDicomFileFacts::FrameGeometry& frame = firstFrameOf(walked);
    std::vector<double> steps =
        numbersOf({1.0}, {&walked.spacingBetweenSlices, &walked.sliceThickness, &walked.frameTime,
                          &walked.sharedFrame.spacingBetweenSlices, &frame.spacingBetweenSlices,
                          &walked.sharedFrame.sliceThickness, &frame.sliceThickness});
    const std::vector<double> offsets = numbersOf(walked.gridFrameOffsets);
    for (std::size_t k = 1; k < offsets.size(); ++k)
        steps.push_back(offsets[k] - offsets[k - 1]);
    for (double& step : steps)
        step = std::fabs(step);
    return steps;
}

// Six direction cosines with the row and the column each scaled to unit
// length, as GDCM gives the ones it reads.
std::vector<double> normalised(std::vector<double> cosines)
{
    for (std::size_t start : {0, 3}) {
        const double* v = cosines.data() + start;
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (std::size_t i = start; i < start + 3 && length > 0; ++i)
            cosines[i] /= length;
    }
    return cosines;
}

} // namespace

std::string zorvDicomHelperReplyCheck::unconfirmedSpacing(const zorvDicomHeader& header,
                                                          const zorvDicomFileFacts& walked, bool across, bool along)
{
    if (across) {
        const std::vector<double> confirmed = acrossSpacings(walked);
        if (!among(header.spacing[0], confirmed) || !among(header.spacing[1], confirmed))
            return DISAGREES + std::string("a pixel spacing of ") + numbersText(header.spacing, 2, " x ") +
                   " mm that the file does not give";
    }
    if (along && !among(std::fabs(header.spacing[2]), alongSpacings(walked)))
        return DISAGREES + std::string("a step of ") + numbersText(header.spacing + 2, 1, "") +
               " mm between frames that the file does not give";
    return std::string();
}

// GDCM's origin is the file's Image Position (of the functional groups, or
// of the first Detector Information item), or 0: each coordinate must be
// one of theirs.
std::string zorvDicomHelperReplyCheck::unconfirmedOrigin(const zorvDicomHeader& header,
                                                         const zorvDicomFileFacts& walked)
{
    const std::vector<double> confirmed =
        numbersOf({0.0}, {&walked.imagePosition, &walked.detectorPosition, &walked.sharedFrame.position,
                          &firstFrameOf(walked).position});
    for (const double coordinate : header.origin)
        if (!among(coordinate, confirmed))
            return DISAGREES + std::string("an origin of ") + numbersText(header.origin, 3, ", ") +
                   " that the file does not give";
    return std::string();
}

// GDCM's direction cosines are the six of an Image Orientation the file
// gives (of the functional groups, or of the first Detector Information
// item), as they stand or normalised, or its default: all six of one of
// them.
std::string zorvDicomHelperReplyCheck::unconfirmedOrientation(const zorvDicomHeader& header,
                                                              const zorvDicomFileFacts& walked)
{
    const std::vector<double> given(header.directionCosines, header.directionCosines + 6);
    const std::vector<double> confirmed[] = {{1, 0, 0, 0, 1, 0},
                                             numbersOf(walked.imageOrientation),
                                             numbersOf(walked.detectorOrientation),
                                             numbersOf(walked.sharedFrame.orientation),
                                             numbersOf(firstFrameOf(walked).orientation)};
    for (const std::vector<double>& cosines : confirmed) {
        if (cosines.size() != 6)
            continue;
        if (std::equal(given.begin(), given.end(), cosines.begin(), same) ||
            std::equal(given.begin(), given.end(), normalised(cosines).begin(), same))
            return std::string();
    }
    return DISAGREES + std::string("the direction cosines ") + numbersText(given.data(), 6, ", ") +
           " that the file does not give";
}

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
