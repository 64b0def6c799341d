#include "zorvWalkedHeader.h"

#include "zorvDecimalString.h"
#include "zorvDicomAttributes.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomHeader.h"
#include "zorvDicomImageDescription.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameValues.h"
#include "zorvStoredFrames.h"

#include <gdcmMediaStorage.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

const char* const EXPLICIT_BIG_ENDIAN = "1.2.840.10008.1.2.2";

bool namedImage(const zorvDicomFileFacts& facts)
{
    if (facts.sopClass.empty())
        return false;
    const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(facts.sopClass.c_str());
    return type != gdcm::MediaStorage::MS_END && gdcm::MediaStorage::IsImage(type);
}

// The elements that place the image, as the header extraction reads them
// from the file's data set.
gdcm::DataSet placingElements(const zorvDicomFileFacts& facts)
{
    gdcm::DataSet dataSet;
    const std::pair<gdcm::Tag, const zorvDicomFileFacts::Value*> placing[] = {
        {gdcm::Tag(0x0020, 0x0032), &facts.imagePosition},
        {gdcm::Tag(0x0020, 0x0037), &facts.imageOrientation},
        {gdcm::Tag(0x0028, 0x0030), &facts.pixelSpacing}};
    for (const auto& [tag, value] : placing)
        if (value->present)
            dataSet.Insert(zorvDicomFileHandle::elementOf(tag, *value));
    return dataSet;
}

// Values GDCM's reader refuses or stops on, and what it would refuse the
// file for, stay its to judge: a Photometric Interpretation it does not
// know, samples per pixel other than its Photometric Interpretation's, a
// planar configuration other than 0 or 1, and a rescale slope or
// intercept without the other, or empty.
bool judgedByGdcm(const zorvDicomFileFacts& facts, const zorvDicomImageDescription& own)
{
    const bool rescaled = facts.rescaleSlope.present || facts.rescaleIntercept.present;
    return (facts.photometric.present && zorvDicomWalkedFile::photometricOf(facts) != own.photometric) ||
           (facts.samplesPerPixel >= 0 && unsigned(facts.samplesPerPixel) != own.samplesPerPixel) ||
           facts.planarConfiguration > 1 ||
           (rescaled &&
            !(zorvFrameValues::hasValue(facts.rescaleSlope) && zorvFrameValues::hasValue(facts.rescaleIntercept)));
}

} // namespace

bool zorvWalkedHeader::placedByItsOwnElements(const zorvDicomWalkedFile& walked, long frames)
{
    const zorvDicomFileFacts& facts = walked.facts;
    const gdcm::DataSet dataSet = placingElements(facts);
    gdcm::Attribute<0x0020, 0x0032> position{};
    std::vector<double> spacing;
    const bool placed = zorvDicomAttributes::read(dataSet, position) &&
                        zorvDicomAttributes::presentWithValue(dataSet, gdcm::Tag(0x0020, 0x0037)) &&
                        zorvDicomAttributes::numbersOf(dataSet, gdcm::Tag(0x0028, 0x0030), spacing) &&
                        spacing.size() == 2 && zorvDecimalString::isLength(spacing[0]) &&
                        zorvDecimalString::isLength(spacing[1]);
    // The frames of a classic file lie their Spacing Between Slices apart;
    // those placed by functional groups take a step from GDCM where their
    // positions give none.
    return placed &&
           (frames == 1 || (!zorvFrameValues::placedByFrames(facts) && zorvFrameValues::classicFrameStep(facts) != 0));
}

std::shared_ptr<const zorvDicomHeader> zorvWalkedHeader::of(const zorvDicomWalkedFile& walked)
{
    const zorvDicomFileFacts& facts = walked.facts;
    if (walked.verdict != zorvDicomFileCheck::READABLE || !facts.hasPixelData || !zorvStoredFrames::readable(facts) ||
        !namedImage(facts))
        return nullptr;
    const zorvDicomImageDescription own = zorvDicomImageDescription::of(facts);
    if (own.columns <= 0 || own.rows <= 0 || own.frames <= 0 ||
        own.frames > std::numeric_limits<std::uint16_t>::max() || (own.bitsAllocated != 8 && own.bitsAllocated != 16) ||
        own.scalarType < 0 || own.photometric.empty() || facts.samplesPerPixel < 0 || facts.pixelRepresentation < 0 ||
        judgedByGdcm(facts, own) || !placedByItsOwnElements(walked, own.frames))
        return nullptr;
    auto header = std::make_shared<zorvDicomHeader>();
    header->read = true;
    header->dataSetEmpty = false;
    header->mediaStorageKnown = true;
    header->mediaStorageIsImage = true;
    header->numberOfDimensions = own.frames > 1 ? 3 : 2;
    header->dimensions[0] = unsigned(own.columns);
    header->dimensions[1] = unsigned(own.rows);
    header->dimensions[2] = unsigned(own.frames);
    // What GDCM alone derives is not known: a step that took one would
    // refuse the file as not fitting, never place it.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    for (double* values : {header->origin, header->spacing})
        std::fill(values, values + 3, unknown);
    std::fill(header->directionCosines, header->directionCosines + 6, unknown);
    header->samplesPerPixel = own.samplesPerPixel;
    header->bitsAllocated = unsigned(own.bitsAllocated);
    header->bitsStored = own.bitsStored;
    header->highBit = own.highBit;
    header->pixelRepresentation = own.pixelRepresentation;
    header->scalarType = own.scalarType;
    header->scalarTypeName = own.scalarTypeName;
    header->photometricName = own.photometric;
    header->encapsulated = facts.encapsulated;
    header->littleEndian = facts.transferSyntax != EXPLICIT_BIG_ENDIAN;
    header->bufferLength = own.decodedLength(std::uint64_t(own.frames));
    return header;
}
