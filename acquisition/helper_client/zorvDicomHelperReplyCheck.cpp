#include "zorvDicomHelperReplyCheck.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"
#include "zorvDicomImageDescription.h"
#include "zorvFrameCount.h"
#include "zorvValueMultiplicity.h"

#include <gdcmMediaStorage.h>
#include <gdcmVR.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

const char* const DOES_NOT_FIT = "the DICOM reader's answer does not fit the file: it gives ";

const char* const EXPLICIT_BIG_ENDIAN = "1.2.840.10008.1.2.2";

std::string dimensionsText(unsigned columns, unsigned rows)
{
    return std::to_string(columns) + " x " + std::to_string(rows);
}

// A value of the file's or the reader's, as a message quotes it.
std::string quoted(const std::string& value)
{
    return "\"" + zorvDicomHelperReplyCheck::printable(zorvDecimalString::unpadded(value), 64) + "\"";
}

std::string imageDisagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked,
                              const zorvDicomImageDescription& own)
{
    const bool columnsKnown = own.columns >= 0;
    const bool rowsKnown = own.rows >= 0;
    if ((columnsKnown && header.dimensions[0] != unsigned(own.columns)) ||
        (rowsKnown && header.dimensions[1] != unsigned(own.rows)))
        return dimensionsText(header.dimensions[0], header.dimensions[1]) + " voxels where the file gives " +
               dimensionsText(columnsKnown ? unsigned(own.columns) : header.dimensions[0],
                              rowsKnown ? unsigned(own.rows) : header.dimensions[1]) +
               " (Columns, Rows)";
    // Where the walk met no pixel data, or no count of frames, GDCM's count
    // stands (bounded by the pixel data it decodes). Where the frames are
    // counted from the per-frame items, GDCM counts one.
    const unsigned given = header.numberOfDimensions == 3 ? header.dimensions[2] : 1;
    const bool countedFromItems = given == 1 && zorvFrameCount::fromItems(walked) > 0;
    if (walked.hasPixelData && own.frames > 0 && given != unsigned(own.frames) && !countedFromItems)
        return std::to_string(given) + (given == 1 ? " frame" : " frames") + " where the file gives " +
               std::to_string(own.frames) +
               (walked.numberOfFrames.present ? " (Number of Frames)" : " (it has no Number of Frames)");
    if (header.samplesPerPixel != own.samplesPerPixel)
        return std::to_string(header.samplesPerPixel) + " samples per pixel where the file gives " +
               std::to_string(own.samplesPerPixel) + " (Samples per Pixel)";
    return std::string();
}

// GDCM reads some values of Bits Allocated that are no sample size as one
// (a bit mask, 255, as 8): the file's own value then is what is wrong, as
// the header extraction says.
bool readAsASize(int bitsAllocated)
{
    return bitsAllocated != 0xFF && bitsAllocated != 0xFFF && bitsAllocated != 0xFFFF;
}

// The type of the samples follows from Bits Allocated and Pixel
// Representation alone.
std::string sampleDisagreement(const zorvDicomHeader& header, const zorvDicomImageDescription& own)
{
    if (own.bitsAllocated < 0 || !readAsASize(own.bitsAllocated))
        return std::string();
    if (header.bitsAllocated != unsigned(own.bitsAllocated))
        return "samples of " + std::to_string(header.bitsAllocated) + " bits where the file gives " +
               std::to_string(own.bitsAllocated) + " (Bits Allocated)";
    if (own.scalarType >= 0 && header.scalarType != own.scalarType)
        return "samples of " + header.scalarTypeName + " where the file gives " + std::to_string(own.bitsAllocated) +
               "-bit " + (own.pixelRepresentation == 1 ? "signed" : "unsigned") + " integers (" +
               own.sampleFormatText() + ")";
    if (header.pixelRepresentation != own.pixelRepresentation)
        return "the Pixel Representation as " + std::to_string(header.pixelRepresentation) + " where the file gives " +
               std::to_string(own.pixelRepresentation);
    return std::string();
}

std::string pixelDataDisagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked,
                                  const zorvDicomImageDescription& own, bool withPixelData)
{
    const std::string photometric = zorvDecimalString::unpadded(header.photometricName);
    if (!own.photometric.empty() && photometric != own.photometric)
        return "the Photometric Interpretation as " + photometric + " where the file gives " + own.photometric;
    if (!walked.hasPixelData)
        return std::string();
    const char* const stored = walked.encapsulated ? "compressed" : "native";
    if (header.encapsulated != walked.encapsulated)
        return std::string("the Pixel Data as ") + (header.encapsulated ? "compressed" : "native") +
               " where the file stores it " + stored;
    if (withPixelData && header.rawPixelData == walked.encapsulated)
        return std::string(header.rawPixelData ? "the Pixel Data as one value" : "no value of Pixel Data") +
               " where the file stores it " + stored;
    if (withPixelData && header.rawPixelData &&
        (header.rawPixelLength != walked.pixelDataLength || header.rawContentLength > header.rawPixelLength))
        return std::to_string(header.rawPixelLength) + " bytes of Pixel Data, " +
               std::to_string(header.rawContentLength) + " of them before its zero padding, where the file holds " +
               std::to_string(walked.pixelDataLength);
    if (!walked.transferSyntax.empty() && header.littleEndian != (walked.transferSyntax != EXPLICIT_BIG_ENDIAN))
        return std::string("the pixel data as ") + (header.littleEndian ? "little" : "big") +
               " endian where the file's Transfer Syntax UID gives " + (header.littleEndian ? "big" : "little") +
               " endian";
    // Only samples of whole bytes, GDCM packing the others, and below 4 GB,
    // where GDCM's count wraps (the loader refuses larger images itself).
    const std::uint64_t length = own.decodedLength(header.numberOfDimensions == 3 ? header.dimensions[2] : 1);
    if (own.scalarType >= 0 && own.bitsAllocated % 8 == 0 && length <= UINT32_MAX && header.bufferLength != length)
        return std::to_string(header.bufferLength) +
               " bytes of decoded image where the file's Columns, Rows, "
               "Number of Frames, Samples per Pixel and Bits Allocated give " +
               std::to_string(length);
    return std::string();
}

// Where GDCM knows the file's SOP class, it must take the file for what
// that class is.
std::string mediaStorageDisagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked)
{
    if (walked.sopClass.empty())
        return std::string();
    const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(walked.sopClass.c_str());
    if (type == gdcm::MediaStorage::MS_END)
        return std::string();
    if (!header.mediaStorageKnown)
        return "no media storage where the file's SOP Class UID names one";
    const bool image = gdcm::MediaStorage::IsImage(type);
    if (header.mediaStorageIsImage != image)
        return std::string("the file as ") + (header.mediaStorageIsImage ? "an image" : "no image") +
               " where its SOP Class UID names " + (image ? "an image's" : "no image's");
    return std::string();
}

// Every attribute the loader reads must be the file's: the same value,
// under the same value representation where the file names one the walk
// knows.
std::string elementDisagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked)
{
    for (const zorvDicomHeader::Wanted& wanted : zorvDicomHeader::wanted()) {
        const zorvDicomFileFacts::Value& own = walked.*wanted.value;
        const zorvDicomHeader::Element* given = header.find(wanted.group, wanted.element);
        const std::string name = wanted.name;
        if (!given && own.present)
            return "no " + name + " where the file gives " + quoted(own.bytes);
        // An element of no value (a sequence where the walk passed over
        // one of undefined length) gives the loader nothing either way.
        if (!given || (!own.present && !given->hasValue))
            continue;
        if (!own.present)
            return "a " + name + " (" + quoted(given->bytes) + ") that the file does not hold";
        const bool sequence = own.vr[0] == 'S' && own.vr[1] == 'Q';
        // The walk keeps the start of a long value, and the first numbers
        // of one of more numbers than it holds.
        const std::string givenBytes = zorvValueMultiplicity::asCut(wanted.group, wanted.element, given->bytes);
        const bool sameBytes = given->hasValue ? givenBytes.compare(0, own.bytes.size(), own.bytes) == 0 &&
                                                     (own.bytes.size() == zorvDicomFileFacts::Value::KEPT ||
                                                      givenBytes.size() == own.bytes.size())
                                               : own.bytes.empty() || sequence;
        if (!sameBytes)
            return "the " + name + " as " + quoted(given->bytes) + " where the file gives " + quoted(own.bytes);
        if (own.vr[0] == 0)
            continue;
        const char vr[3] = {own.vr[0], own.vr[1], 0};
        const gdcm::VR::VRType file = gdcm::VR::GetVRTypeFromFile(vr);
        const auto reply = static_cast<gdcm::VR::VRType>(given->vr);
        if (file == gdcm::VR::INVALID || file == gdcm::VR::UN || reply == gdcm::VR::INVALID || reply == file)
            continue;
        const char* replyName = gdcm::VR::GetVRString(reply);
        return "the " + name + " as " + (replyName ? replyName : "an unknown VR") + " where the file gives " + vr;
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

// The spacings between columns and rows GDCM can take, as pairs along x
// and y: Pixel Spacing (also of the functional groups), Imager or Nominal
// Scanned Pixel Spacing, whose first value is the one between rows, an
// ultrasound region's physical deltas, or its default.
std::vector<std::vector<double>> acrossSpacings(const zorvDicomFileFacts& walked)
{
    std::vector<std::vector<double>> pairs = {{1.0, 1.0}};
    for (const zorvDicomFileFacts::Value* value :
         {&walked.pixelSpacing, &walked.imagerPixelSpacing, &walked.nominalScannedPixelSpacing,
          &walked.sharedFrame.pixelSpacing, &firstFrameOf(walked).pixelSpacing}) {
        // GDCM takes a single value for both.
        const std::vector<double> rowsFirst = numbersOf(*value);
        if (rowsFirst.size() == 2)
            pairs.push_back({rowsFirst[1], rowsFirst[0]});
        else if (rowsFirst.size() == 1)
            pairs.push_back({rowsFirst[0], rowsFirst[0]});
    }
    const std::vector<double>& deltas = walked.regionDeltas;
    if (deltas.size() == 2) {
        pairs.push_back(deltas);
        pairs.push_back({deltas[1], deltas[0]});
    }
    return pairs;
}

// The steps between frames GDCM can take where the loader does not read
// the file's Spacing Between Slices itself, in either sense: that value
// all the same (zero, say), a step of the Grid Frame Offset Vector, the
// Spacing Between Slices or Slice Thickness of the functional groups, or
// its default. Only elements that place frames in space give one: a Frame
// Time is a step in time, and a classic file's Slice Thickness is none of
// GDCM's.
std::vector<double> alongSpacings(const zorvDicomFileFacts& walked)
{
    const zorvDicomFileFacts::FrameGeometry& frame = firstFrameOf(walked);
    std::vector<double> steps =
        numbersOf({1.0}, {&walked.spacingBetweenSlices, &walked.sharedFrame.spacingBetweenSlices,
                          &frame.spacingBetweenSlices, &walked.sharedFrame.sliceThickness, &frame.sliceThickness});
    const std::vector<double> offsets = numbersOf(walked.gridFrameOffsets);
    for (std::size_t k = 1; k < offsets.size(); ++k)
        steps.push_back(offsets[k] - offsets[k - 1]);
    for (double& step : steps)
        step = std::fabs(step);
    return steps;
}

// Whether given holds the values of one of candidates, in their order.
bool oneOf(const double* given, const std::vector<std::vector<double>>& candidates)
{
    return std::any_of(candidates.begin(), candidates.end(), [given](const std::vector<double>& candidate) {
        return std::equal(candidate.begin(), candidate.end(), given, same);
    });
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
    if (across && !oneOf(header.spacing, acrossSpacings(walked)))
        return DOES_NOT_FIT + std::string("a pixel spacing of ") + numbersText(header.spacing, 2, " x ") +
               " mm that no Pixel Spacing of the file gives";
    if (along && !among(std::fabs(header.spacing[2]), alongSpacings(walked)))
        return DOES_NOT_FIT + std::string("a step of ") + numbersText(header.spacing + 2, 1, "") +
               " mm between frames that no Spacing Between Slices, Slice Thickness or Grid Frame Offset Vector of "
               "the file gives";
    return std::string();
}

// GDCM's origin is the file's Image Position (of the functional groups, or
// of the first Detector Information item), or 0: all three coordinates of
// one of them.
std::string zorvDicomHelperReplyCheck::unconfirmedOrigin(const zorvDicomHeader& header,
                                                         const zorvDicomFileFacts& walked)
{
    std::vector<std::vector<double>> confirmed = {{0.0, 0.0, 0.0}};
    for (const zorvDicomFileFacts::Value* value : {&walked.imagePosition, &walked.detectorPosition,
                                                   &walked.sharedFrame.position, &firstFrameOf(walked).position})
        if (numbersOf(*value).size() == 3)
            confirmed.push_back(numbersOf(*value));
    if (oneOf(header.origin, confirmed))
        return std::string();
    return DOES_NOT_FIT + std::string("an origin of ") + numbersText(header.origin, 3, ", ") +
           " that no Image Position of the file gives";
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
    return DOES_NOT_FIT + std::string("the direction cosines ") + numbersText(given.data(), 6, ", ") +
           " that no Image Orientation of the file gives";
}

std::string zorvDicomHelperReplyCheck::disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked,
                                                    bool withPixelData)
{
    // An answer that GDCM read no image from the file says no more of it
    // than its data set and what its media storage is, which must still be
    // the file's: a sound image is not taken for none on the reader's word.
    if (!header.read) {
        const std::string why = mediaStorageDisagreement(header, walked);
        return why.empty() ? why : DOES_NOT_FIT + why;
    }
    const zorvDicomImageDescription own = zorvDicomImageDescription::of(walked);
    for (const std::string& why : {imageDisagreement(header, walked, own), sampleDisagreement(header, own),
                                   pixelDataDisagreement(header, walked, own, withPixelData),
                                   mediaStorageDisagreement(header, walked), elementDisagreement(header, walked)})
        if (!why.empty())
            return DOES_NOT_FIT + why;
    return std::string();
}

const char* const zorvDicomHelperReplyCheck::READ_NO_IMAGE = "the DICOM reader failed on it: it read no image from it";

std::string zorvDicomHelperReplyCheck::readerFailure(const std::string& words)
{
    if (words.empty())
        return "the DICOM reader failed on it without saying why";
    std::string escaped;
    for (const char c : printable(words))
        escaped += c == '"' || c == '\\' ? std::string(1, '\\') + c : std::string(1, c);
    return "the DICOM reader failed on it: \"" + escaped + "\"";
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
