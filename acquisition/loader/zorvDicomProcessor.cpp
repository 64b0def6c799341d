#include "zorvDicomProcessor.h"

#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvDecimalString.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"
#include "zorvDicomHelperPool.h"
#include "zorvDicomHelperProcess.h"
#include "zorvDicomHelperReplyCheck.h"
#include "zorvDicomImageDescription.h"
#include "zorvEarlyVolume.h"
#include "zorvFileBytes.h"
#include "zorvFolderSeries.h"
#include "zorvKeptFrames.h"
#include "zorvSeriesGeometry.h"
#include "zorvPixelLayout.h"
#include "zorvSharedVoxels.h"
#include "zorvStoredBits.h"
#include "zorvReorientImageVolumeToLPS.h"
#include "zorvTerminalText.h"
#include "zorvVolumeMemory.h"

#include <gdcmAttribute.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmSystem.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

const gdcm::Tag SERIES_INSTANCE_UID(0x0020, 0x000E);
const gdcm::Tag MODALITY(0x0008, 0x0060);
const gdcm::Tag IMAGE_POSITION(0x0020, 0x0032);
const gdcm::Tag PIXEL_DATA(0x7FE0, 0x0010);

// Reads an attribute only when its element is present, holds a value and
// has a value representation the attribute can take: GDCM's own reader
// asserts on the last point, which a malformed file must not reach.
template <std::uint16_t Group, std::uint16_t Element>
bool readAttribute(const gdcm::DataSet& dataSet, gdcm::Attribute<Group, Element>& attribute)
{
    const gdcm::Tag tag(Group, Element);
    if (!dataSet.FindDataElement(tag))
        return false;
    const gdcm::DataElement& element = dataSet.GetDataElement(tag);
    if (element.IsEmpty() || !element.GetByteValue())
        return false;
    const gdcm::VR found = element.GetVR();
    if (found != gdcm::VR::INVALID && found != gdcm::VR::UN && !attribute.GetVR().Compatible(found))
        return false;
    attribute.SetFromDataElement(element);
    return true;
}

// A line of the header dump, for an attribute the data set holds.
template <std::uint16_t Group, std::uint16_t Element>
void printPresent(const gdcm::DataSet& dataSet, const char* label)
{
    gdcm::Attribute<Group, Element> attribute{};
    if (!dataSet.FindDataElement(attribute.GetTag()))
        return;
    readAttribute(dataSet, attribute);
    std::ostringstream value;
    value << attribute.GetValue();
    std::cout << label << zorvTerminalText::withoutControls(value.str()) << std::endl;
}

// An optional text of the record: set from a present element (empty when
// the element is), left unset when the element is absent.
template <std::uint16_t Group, std::uint16_t Element, class Record>
void setText(const gdcm::DataSet& dataSet, Record& record, void (Record::*setter)(const std::string&))
{
    gdcm::Attribute<Group, Element> attribute{};
    if (dataSet.FindDataElement(attribute.GetTag()))
        (record.*setter)(readAttribute(dataSet, attribute) ? std::string(attribute.GetValue()) : std::string());
}

bool presentWithValue(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    return dataSet.FindDataElement(tag) && !dataSet.GetDataElement(tag).IsEmpty() &&
           dataSet.GetDataElement(tag).GetByteValue();
}

std::string rawText(const gdcm::DataElement& element)
{
    const gdcm::ByteValue* value = element.GetByteValue();
    return value ? std::string(value->GetPointer(), value->GetLength()) : std::string();
}

// Text up to the value length, read as one number: of a multi-valued text
// only the first counts; text without a number gives 0.
double decimalText(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    const std::string text = rawText(dataSet.GetDataElement(tag));
    return std::strtod(text.c_str(), nullptr);
}

// The record's rescale values must be numbers of single precision: a slope
// or intercept that is not leaves no value to show.
void checkRescale(const zorvSampleConverter::Rescale& rescale, const std::string& fileName)
{
    if (!std::isfinite(static_cast<float>(rescale.slope)) || !std::isfinite(static_cast<float>(rescale.intercept)))
        throw std::runtime_error("zorvDicomProcessor::getRescaleSlopeIntercept -> The Rescale Slope or Intercept of " +
                                 fileName + " is not a finite number!");
    if (rescale.slope == 0)
        throw std::runtime_error("zorvDicomProcessor::getRescaleSlopeIntercept -> The file " + fileName +
                                 " gives a Rescale Slope of 0, which makes every voxel's value its intercept!");
}

bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

// The numbers of a multi-valued decimal text, when every value is one.
bool numbersOf(const gdcm::DataSet& dataSet, const gdcm::Tag& tag, std::vector<double>& numbers)
{
    numbers.clear();
    return presentWithValue(dataSet, tag) && zorvDecimalString::numbers(rawText(dataSet.GetDataElement(tag)), numbers);
}

// Whether a multi-valued decimal text holds a value that reads as infinity
// or not-a-number.
bool holdsNonFiniteNumber(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    if (!presentWithValue(dataSet, tag))
        return false;
    const std::string text = rawText(dataSet.GetDataElement(tag));
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\\', start), text.size());
        const std::string value = text.substr(start, end - start);
        char* stop = nullptr;
        const double number = std::strtod(value.c_str(), &stop);
        if (stop != value.c_str() && !std::isfinite(number))
            return true;
        start = end + 1;
    }
    return false;
}

// Spacing Between Slices, or else Slice Thickness, when the file gives a
// positive one; 0 otherwise.
double declaredSliceSpacing(const gdcm::DataSet& dataSet)
{
    for (const gdcm::Tag& tag : {gdcm::Tag(0x0018, 0x0088), gdcm::Tag(0x0018, 0x0050)}) {
        if (!presentWithValue(dataSet, tag))
            continue;
        const double value = decimalText(dataSet, tag);
        if (isPositive(value))
            return value;
    }
    return 0;
}

using FrameGeometry = zorvDicomFileFacts::FrameGeometry;

// Frame k's value of an attribute of the functional groups: its own, else
// the one all frames share, else the data set's own element.
const zorvDicomFileFacts::Value& frameValue(const zorvDicomFileFacts& facts, std::size_t k,
                                            zorvDicomFileFacts::Value FrameGeometry::*field,
                                            const zorvDicomFileFacts::Value& topLevel)
{
    if (k < facts.frames.size() && (facts.frames[k].*field).present)
        return facts.frames[k].*field;
    if ((facts.sharedFrame.*field).present)
        return facts.sharedFrame.*field;
    return topLevel;
}

bool hasValue(const zorvDicomFileFacts::Value& value)
{
    return value.present && !zorvDecimalString::unpadded(value.bytes).empty();
}

// Frame k's rescale as the file gives it: its own Pixel Value
// Transformation, else the one its frames share, else the data set's
// Rescale Slope and Intercept (the functional groups hold over the top
// level); a value the file gives nowhere stays the given one.
zorvSampleConverter::Rescale rescaleOfFrame(const zorvDicomFileFacts& facts, std::size_t k,
                                            zorvSampleConverter::Rescale given)
{
    const zorvDicomFileFacts::Value& slope = frameValue(facts, k, &FrameGeometry::rescaleSlope, facts.rescaleSlope);
    const zorvDicomFileFacts::Value& intercept =
        frameValue(facts, k, &FrameGeometry::rescaleIntercept, facts.rescaleIntercept);
    if (hasValue(slope))
        given.slope = std::strtod(slope.bytes.c_str(), nullptr);
    if (hasValue(intercept))
        given.intercept = std::strtod(intercept.bytes.c_str(), nullptr);
    return given;
}

// What the standard gives a file without a rescale.
const zorvSampleConverter::Rescale NO_RESCALE{1.0, 0.0};

std::string rescaleText(const zorvSampleConverter::Rescale& rescale)
{
    std::ostringstream text;
    text << "slope " << rescale.slope << ", intercept " << rescale.intercept;
    return text.str();
}

// The parts of a volume (slices or frames, named) and why they have no
// scale of their voxels: 8-bit voxels of several rescales that no one
// slope and intercept turn into their true values, or true values beyond
// single precision. lead begins the sentence that names two parts.
struct UnscaledParts
{
    const std::vector<zorvVolumeScale::Part>& parts;
    const std::vector<std::string>& names;
    std::string lead;
    std::string whole;

    std::string why(unsigned bytesPerVoxel) const
    {
        const auto other = std::find_if(parts.begin(), parts.end(), [&](const zorvVolumeScale::Part& part) {
            return part.rescale != parts.front().rescale;
        });
        if (bytesPerVoxel == 1 && other != parts.end())
            return lead + names.front() + " and " + names[std::size_t(other - parts.begin())] +
                   " give different rescale values (" + rescaleText(parts.front().rescale) + "; " +
                   rescaleText(other->rescale) + "): their true values fit no 8-bit voxels of one slope and intercept!";
        return "The true values of " + whole +
               " lie beyond single precision: a Rescale Slope or Intercept is too large!";
    }
};

// Where GDCM finds the step between the frames of a multi-frame file
// other than its Spacing Between Slices or Slice Thickness, as the walk
// found them.
bool readsFrameStepElsewhere(const zorvDicomFileFacts& facts)
{
    return facts.functionalGroupsGiven || facts.gridFrameOffsets.present;
}

// The Spacing Between Slices of a classic multi-frame file, when it is a
// number other than 0 (negative where the frames run against the normal);
// 0 otherwise.
double frameStepOf(const zorvDicomFileFacts& facts)
{
    std::vector<double> step;
    if (!facts.spacingBetweenSlices.present || !zorvDecimalString::numbers(facts.spacingBetweenSlices.bytes, step) ||
        step.size() != 1)
        return 0;
    return step[0];
}

// The frames of the open file (one or more) are placed by its functional
// groups.
bool placedByFrames(const zorvDicomFileFacts& facts)
{
    return facts.functionalGroups;
}

// Some frame, or every frame, gives its Image Position.
bool givesAFramePosition(const zorvDicomFileFacts& facts)
{
    return facts.imagePosition.present || facts.sharedFrame.position.present ||
           std::any_of(facts.frames.begin(), facts.frames.end(),
                       [](const FrameGeometry& frame) { return frame.position.present; });
}

bool isMosaic(const zorvDicomFileFacts& facts)
{
    const std::vector<std::string> type = zorvDecimalString::values(facts.imageType.bytes);
    return std::find(type.begin(), type.end(), "MOSAIC") != type.end();
}

// Where the loader takes a number of GDCM's, the file it read must confirm
// it (zorvDicomHelperReplyCheck): the helper may have been taken over.
void refuseUnconfirmed(const char* step, const std::string& fileName, const std::string& why)
{
    if (!why.empty())
        throw std::runtime_error("zorvDicomProcessor::" + std::string(step) + " -> Failed to read: " + fileName +
                                 ": " + why);
}



// Stored bytes of a frame whose chroma is subsampled horizontally take two
// thirds of what GDCM hands out after expanding it.
std::uint64_t storedLengthOf(const zorvDicomImageDescription& image, std::uint64_t decodedLength)
{
    return image.subsampled() ? decodedLength / 3 * 2 : decodedLength;
}

// How many bytes of image a byte of compressed data can give, and up to
// what claim an image is decoded whatever its data holds. An RLE run of two
// bytes gives at most 128, and lossless JPEG spends at least a bit on a
// sample: bounds no image can pass, so they hold for any claim. The other
// codecs have no such bound; beyond 32 MB one that no real image comes near
// keeps GDCM from filling memory on a header's word.
struct Expansion
{
    std::uint64_t ratio;
    std::uint64_t anyClaim;
};

Expansion expansionOf(const std::string& transferSyntax)
{
    if (transferSyntax == "1.2.840.10008.1.2.5")
        return {64, 0};
    if (transferSyntax == "1.2.840.10008.1.2.4.57" || transferSyntax == "1.2.840.10008.1.2.4.70")
        return {16, 0};
    return {1024, std::uint64_t(32) << 20};
}

// Whether the count bytes of a file from offset on are all zero (or cannot
// be read, which the read of the pixel data then reports).
bool zeroAt(const std::string& fileName, std::uint64_t offset, std::uint64_t count)
{
    std::vector<char> bytes(std::size_t(std::min<std::uint64_t>(count, 1 << 16)));
    for (std::uint64_t done = 0; done < count; done += bytes.size()) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(bytes.size(), count - done));
        if (!zorvFileBytes::readAt(fileName, std::size_t(offset + done), bytes.data(), n))
            return true;
        if (std::any_of(bytes.begin(), bytes.begin() + long(n), [](char b) { return b != 0; }))
            return false;
    }
    return true;
}

// Why an image's pixel data cannot be what its header says, or nothing:
// too large for the record (its loaded bytes; a multi-frame file may keep
// some of its frames), raw data that does not fit the dimensions
// (zero bytes after them aside, which some writers pad with), or
// compressed data too short to hold the image. Where raw data lies in the
// file, its bytes after the image are looked at here; elsewhere (deflated,
// say) GDCM's count of them stands, which the file's length bounds.
std::string pixelDataProblem(const zorvDicomFileHandle& file, const std::string& name, std::uint64_t loaded)
{
    const zorvDicomFileFacts& facts = file.walk.facts;
    const std::uint64_t length = file.decodedLength();
    if (loaded > std::numeric_limits<std::uint32_t>::max())
        return "The image of " + name + " is too large to be loaded!";
    if (!facts.encapsulated) {
        const std::uint64_t stored = storedLengthOf(file.description, length);
        if (facts.pixelDataLength < stored)
            return "The Pixel Data of " + name + " is shorter than its dimensions need!";
        const std::uint64_t padded = stored + stored % 2;
        const bool longer = file.pixelDataInPlace()
                                ? facts.pixelDataLength > padded &&
                                      !zeroAt(name, facts.pixelDataOffset + padded, facts.pixelDataLength - padded)
                                : file.header->rawContentLength > padded;
        if (longer)
            return "The Pixel Data of " + name + " is longer than its dimensions need!";
    } else if (length > expansionOf(facts.transferSyntax).anyClaim &&
               length / expansionOf(facts.transferSyntax).ratio > facts.contentLength) {
        return "The Pixel Data of " + name + " cannot hold the image its header describes!";
    }
    return std::string();
}

// Why the viewer does not show an image of these samples.
std::string unshownSamples(const zorvDicomImageDescription& image)
{
    const std::string bits = std::to_string(image.bitsAllocated) + (image.bitsAllocated == 1 ? " bit" : " bits");
    return "its samples are of " + bits + " (" + image.scalarTypeName +
           "); the viewer shows images of 8- or 16-bit integer samples";
}

const char* const OPEN_PREFIX = "zorvDicomProcessor::createGDCMDicomReader -> ";
const char* const PIXEL_PREFIX = "zorvDicomProcessor::processPixelData -> ";

// Puts the load's progress at its end whichever way the load ends, so the
// progress display always stops.
class ProgressEnd
{
public:
    ProgressEnd() = default;
    ~ProgressEnd() { zorvControl::m_progressFactor = 1.0f; }
    ProgressEnd(const ProgressEnd&) = delete;
    ProgressEnd& operator=(const ProgressEnd&) = delete;
};

const char* const DIRECTORY_PREFIX = "zorvDicomProcessor::processDirectory -> ";

} // namespace

zorvDicomProcessor::zorvDicomProcessor(const std::string& path)
    : scalarType(-1), path(path), isDirectory(gdcm::System::FileIsDirectory(path.c_str())), processed(false)
{
}

zorvDicomProcessor::~zorvDicomProcessor()
{
    zorvDicomProcessor::clean();
}

void zorvDicomProcessor::clean()
{
    dicomFile.reset();
}

const zorvDicomHeader* zorvDicomProcessor::createGDCMDicomReader(const std::string& fileName)
{
    openFile(fileName);
    return dicomFile->header.get();
}

void zorvDicomProcessor::openFile(const std::string& fileName)
{
    zorvDicomProcessor::clean();
    openFileName = fileName;
    loadStep = "reading " + fileName;
    const zorvDicomDirectoryScan::Entry walked = zorvDicomDirectoryScan::entryOf(directoryScan.get(), fileName);
    std::string why;
    dicomFile = zorvDicomFileHandle::open(helpers().primary(), walked, why);
    if (!dicomFile)
        throw std::runtime_error(OPEN_PREFIX + std::string("Failed to read: ") + fileName + ": " + why);
}

zorvDicomHelperPool& zorvDicomProcessor::helpers()
{
    if (!helperPool)
        helperPool = zorvDicomHelperPool::acquire();
    return *helperPool;
}

void zorvDicomProcessor::useHelpers(std::shared_ptr<zorvDicomHelperPool> pool)
{
    helperPool = std::move(pool);
}

void zorvDicomProcessor::useEarlyVolume(std::unique_ptr<zorvEarlyVolume> volume)
{
    earlyVolume = std::move(volume);
}

char* zorvDicomProcessor::takeEarlyVolume(std::uint64_t length)
{
    return earlyVolume ? earlyVolume->take(std::size_t(length)) : nullptr;
}

bool zorvDicomProcessor::validateMediaStorageIsImage(const zorvDicomFileHandle& file)
{
    if (!file.header->mediaStorageKnown)
        throw std::runtime_error("zorvDicomProcessor::validateMediaStorageIsImage -> Unknown MediaStorage!");
    return file.header->mediaStorageIsImage;
}

// Sizes stay 64-bit up to here: a volume the record cannot describe is
// refused, never allocated short.
char* zorvDicomProcessor::reallocMem(char* old, std::uint64_t oldLength, std::uint64_t newLength)
{
    if (!zorvSampleConverter::handles(scalarType) || newLength > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    const std::size_t allocated = scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8
                                      ? std::size_t(newLength)
                                      : std::size_t(newLength / 2 * 2);
    char* grown = new char[allocated];
    // Written once, slice by slice, into fresh memory.
    zorvVolumeMemory::adviseHugePages(grown, allocated);
    if (old)
        std::memcpy(grown, old, std::min(std::size_t(oldLength), allocated));
    delete[] old;
    return grown;
}

void zorvDicomProcessor::processDicomImage()
{
    if (isDirectory) {
        std::cout << "The directory " << path << " is being processed..." << std::endl;
        createAcquisition();
        processDicomDirectory();
    } else {
        std::cout << "The file " << path << " is being processed..." << std::endl;
        createGDCMDicomReader(path);
        if (!validateMediaStorageIsImage(*dicomFile)) {
            clean();
            throw std::runtime_error("zorvDicomProcessor::processDicomImage -> validateMediaStorageIsImage failed!");
        }
        createAcquisition();
        processDicomFile();
    }
    if (!matchesItsBuffer(*getAcquisition()))
        throw std::runtime_error("zorvDicomProcessor::processDicomImage -> The volume's dimensions do not match its "
                                 "voxels!");
    processed = true;
}

bool zorvDicomProcessor::matchesItsBuffer(const zorvAcquisition& record)
{
    const unsigned bits = record.getBitsAllocated();
    const std::uint64_t needed = std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                 record.getDimensions(2) * record.getSamplesPerPixel() * (bits / 8);
    return record.getImageBuffer() && (bits == 8 || bits == 16) && needed > 0 &&
           needed == record.getImageBufferLength();
}

void zorvDicomProcessor::printDicomInfo()
{
    const gdcm::DataSet& ds = dicomFile->dataSet;
    const zorvDicomImageDescription& image = dicomFile->description;
    std::cout << "************************* Dicom Info *************************" << std::endl;
    printPresent<0x0008, 0x9209>(ds, "Acquisition Contrast: ");
    printPresent<0x0008, 0x103E>(ds, "Serie Description: ");
    printPresent<0x0008, 0x0060>(ds, "Modality Name: ");
    printPresent<0x0010, 0x0010>(ds, "Patient Name: ");
    printPresent<0x0010, 0x0020>(ds, "Patient Code: ");
    const gdcm::Tag sliceLocation(0x0020, 0x1041);
    if (presentWithValue(ds, sliceLocation))
        std::cout << "Location :  " << static_cast<float>(decimalText(ds, sliceLocation)) << std::endl;
    std::cout << "Number Of Dimensions: " << (dicomFile->multiFrame() ? 3 : 2) << std::endl;
    std::cout << "Pixel Representation: " << image.pixelRepresentation << std::endl;
    std::cout << "Scalar Type: " << scalarType << ", " << image.scalarTypeName << std::endl;
    std::cout << "PhotometricInterpretation: " << image.photometric << std::endl;
    std::cout << std::string(62, '*') << std::endl;
}

std::string zorvDicomProcessor::modalityOf(const gdcm::DataSet& dataSet, bool* present)
{
    gdcm::Attribute<0x0008, 0x0060> at{};
    const bool found = dataSet.FindDataElement(MODALITY);
    if (present)
        *present = found;
    if (!found || !readAttribute(dataSet, at))
        return std::string();
    return at.GetValue();
}

bool zorvDicomProcessor::hasModality(const zorvDicomFileHandle& file, const char* modality)
{
    bool present = false;
    const std::string value = modalityOf(file.dataSet, &present);
    return present && value == modality;
}


// ---------------------------------------------------------------- header

template <class Record> void zorvDicomProcessor::getPatientInfo(Record& record)
{
    const gdcm::DataSet& ds = dicomFile->dataSet;
    bool hasModalityElement = false;
    const std::string modality = modalityOf(ds, &hasModalityElement);
    if (hasModalityElement) {
        gdcm::Attribute<0x0008, 0x9209> contrast{};
        if (ds.FindDataElement(contrast.GetTag()))
            record.modality = modality + "-" + (readAttribute(ds, contrast) ? std::string(contrast.GetValue()) : "");
        else
            record.modality = modality;
    }
    setText<0x0008, 0x0080>(ds, record, &Record::setInstitutionName);
    setText<0x0008, 0x1090>(ds, record, &Record::setManufacturesModel);
    setText<0x0008, 0x103E>(ds, record, &Record::setSeriesDescription);
    setText<0x0010, 0x0020>(ds, record, &Record::setPatientID);
    const gdcm::Tag birthDate(0x0010, 0x0030);
    if (presentWithValue(ds, birthDate)) {
        // YYYYMMDD becomes DD/MM/YYYY; a value too short to hold a year and
        // a month is malformed and leaves the date unset.
        const std::string s = rawText(ds.GetDataElement(birthDate));
        if (s.size() >= 6)
            record.setPatientBirthDate(s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4));
    }
    setText<0x0008, 0x1030>(ds, record, &Record::setStudyDescription);
}

// A slice, and the first frame of a classic multi-frame file, lie where
// the file's Image Position puts them; the frames of one with functional
// groups, where those put them. GDCM's origin stands in only where the file
// gives none of these, and must then be one the file gives (its Detector
// Information's, say) or GDCM's default.
template <class Record> void zorvDicomProcessor::getImageOrigin(Record& record)
{
    const zorvDicomHeader& image = *dicomFile->header;
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    // A multi-frame file's own Image Position at its top level places its
    // first frame, whatever its SOP class: GDCM looks for an NM file's
    // position in its Detector Information only.
    gdcm::Attribute<0x0020, 0x0032> position{};
    if ((!dicomFile->multiFrame() || !placedByFrames(facts)) && readAttribute(dicomFile->dataSet, position)) {
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, position.GetValue(i));
        return;
    }
    // The first stored frame's position (placeFrames moves it to the first
    // frame along the normal); where no frame gives one, nothing is known.
    if (placedByFrames(facts)) {
        std::vector<double> numbers;
        const zorvDicomFileFacts::Value& first = frameValue(facts, 0, &FrameGeometry::position, facts.imagePosition);
        const bool placed = first.present && zorvDecimalString::numbers(first.bytes, numbers) && numbers.size() == 3;
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, placed ? numbers[i] : 0.0);
        return;
    }
    refuseUnconfirmed("getImageOrigin", openFileName, zorvDicomHelperReplyCheck::unconfirmedOrigin(image, facts));
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, image.origin[i]);
}

// Pixel Spacing holds the distance between rows first, so the spacing along
// x (between columns) is its second value. A file that gives none has
// GDCM's spacing; one whose Pixel Spacing (or first frame's) is not two
// positive numbers (0\0, a single value) gives no spacing to show it at,
// and is refused, as are spacings that are still not positive numbers. The
// step between the frames of a classic multi-frame file is its Spacing
// Between Slices; where it gives none, GDCM's step stands in (its Frame
// Time, say).
template <class Record> void zorvDicomProcessor::getPixelSpacing(Record& record)
{
    const gdcm::DataSet& ds = dicomFile->dataSet;
    const zorvDicomHeader& image = *dicomFile->header;
    // GDCM's fallback for such a value is read from memory it never set.
    if (holdsNonFiniteNumber(ds, gdcm::Tag(0x0028, 0x0030)))
        throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The Pixel Spacing of " + openFileName +
                                 " is not a number!");
    refuseUnusablePixelSpacing();
    std::vector<double> listed;
    const bool usable = numbersOf(ds, gdcm::Tag(0x0028, 0x0030), listed) && listed.size() == 2 &&
                        isPositive(listed[0]) && isPositive(listed[1]);
    frameStepAgainstNormal = false;
    // Which of GDCM's spacings the record keeps.
    bool acrossGiven = !usable;
    bool alongGiven = false;
    if (dicomFile->multiFrame()) {
        record.setPixelSpacing(0, usable ? listed[1] : image.spacing[0]);
        record.setPixelSpacing(1, usable ? listed[0] : image.spacing[1]);
        const double between = frameStepOf(dicomFile->walk.facts);
        record.setPixelSpacing(2, between != 0 ? between : image.spacing[2]);
        alongGiven = between == 0;
        // Frames that run against the normal: the normal is turned round
        // (getOrientation) and the step counts as positive.
        if (record.getPixelSpacing(2) < 0) {
            record.setPixelSpacing(2, -record.getPixelSpacing(2));
            frameStepAgainstNormal = true;
        }
        // GDCM answers 1 where it reads no step between the frames (from a
        // Frame Time, say): the step the file declares then holds, its Slice
        // Thickness (or a Spacing Between Slices of 0 and no thickness).
        if (alongGiven && record.getPixelSpacing(2) == 1.0 && !readsFrameStepElsewhere(dicomFile->walk.facts)) {
            const double declared = declaredSliceSpacing(ds);
            if (declared > 0) {
                record.setPixelSpacing(2, declared);
                alongGiven = false;
            }
        }
    } else {
        record.setPixelSpacing(0, static_cast<float>(usable ? listed[1] : image.spacing[0]));
        record.setPixelSpacing(1, static_cast<float>(usable ? listed[0] : image.spacing[1]));
        record.setPixelSpacing(2, 1.0);
    }
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    if (placedByFrames(facts)) {
        // The first frame's Pixel Measures, as the file gives them; the
        // step between several frames is placeFrames' to find.
        std::vector<double> measured;
        const zorvDicomFileFacts::Value& own = frameValue(facts, 0, &FrameGeometry::pixelSpacing, facts.pixelSpacing);
        if (own.present && zorvDecimalString::numbers(own.bytes, measured) && measured.size() == 2 &&
            isPositive(measured[0]) && isPositive(measured[1])) {
            // A single frame's spacing is kept as a slice's is.
            const bool slice = !dicomFile->multiFrame();
            record.setPixelSpacing(0, slice ? static_cast<float>(measured[1]) : measured[1]);
            record.setPixelSpacing(1, slice ? static_cast<float>(measured[0]) : measured[0]);
            acrossGiven = false;
        }
        if (record.getDimensions(2) > 1) {
            frameStepAgainstNormal = false;
            alongGiven = false;
        }
    }
    if (std::fabs(record.getPixelSpacing(2)) < 1e-7) {
        alongGiven = false;
        const gdcm::Tag sliceThickness(0x0018, 0x0050);
        const gdcm::Tag spacingBetweenSlices(0x0018, 0x0088);
        if (presentWithValue(ds, sliceThickness))
            record.setPixelSpacing(2, decimalText(ds, sliceThickness));
        else if (presentWithValue(ds, spacingBetweenSlices))
            record.setPixelSpacing(2, decimalText(ds, spacingBetweenSlices));
    }
    for (unsigned short i = 0; i < 3; ++i)
        if (!isPositive(record.getPixelSpacing(i)))
            throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The file " + openFileName +
                                     " gives no usable voxel spacing!");
    refuseUnconfirmed("getPixelSpacing", openFileName,
                      zorvDicomHelperReplyCheck::unconfirmedSpacing(image, facts, acrossGiven, alongGiven));
}

void zorvDicomProcessor::refuseUnusablePixelSpacing() const
{
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    const bool byFrames = placedByFrames(facts);
    const zorvDicomFileFacts::Value& given =
        byFrames ? frameValue(facts, 0, &FrameGeometry::pixelSpacing, facts.pixelSpacing) : facts.pixelSpacing;
    std::vector<double> numbers;
    if (!hasValue(given) ||
        (zorvDecimalString::numbers(given.bytes, numbers) && numbers.size() == 2 && isPositive(numbers[0]) &&
         isPositive(numbers[1])))
        return;
    throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The file " + openFileName +
                             " gives no usable voxel spacing: its Pixel Spacing" + (byFrames ? " of frame 1" : "") +
                             " (" + zorvTerminalText::valueInMessage(given.bytes) + ") is not two positive numbers!");
}

// The samples as the file describes them (GDCM's answer fits that). GDCM
// reads some values of Bits Allocated that are no sample size as one (255
// as 8): such a file is refused for its own value.
template <class Record> void zorvDicomProcessor::getPixelFormat(Record& record)
{
    const zorvDicomImageDescription& format = dicomFile->description;
    const int stored = format.bitsAllocated;
    if (stored >= 0 && unsigned(stored) != dicomFile->header->bitsAllocated)
        throw std::runtime_error("zorvDicomProcessor::getPixelFormat -> The file " + openFileName +
                                 " gives Bits Allocated " + std::to_string(stored) + ", which is no size of a sample!");
    record.setSamplesPerPixel(static_cast<std::uint16_t>(format.samplesPerPixel));
    record.setBitsAllocated(static_cast<std::uint16_t>(dicomFile->header->bitsAllocated));
    record.setBitsStored(static_cast<std::uint16_t>(format.bitsStored));
    record.setHighBit(static_cast<std::uint16_t>(format.highBit));
    scalarType = format.scalarType;
}

// Image Orientation must be six direction cosines: two vectors at right
// angles, brought to unit length (with a warning) where they are not. Where
// the file has none, GDCM's direction cosines stand in (from the functional
// groups of a multi-frame file; GDCM's default, axial, otherwise). Cosines
// that are no orientation are never used as they are: the image is taken
// as axial, and the record says so.
template <class Record> void zorvDicomProcessor::getOrientation(Record& record)
{
    static const double AXIAL[6] = {1, 0, 0, 0, 1, 0};
    zorvSeriesGeometry::Orientation taken;
    std::string given;
    const gdcm::Tag orientation(0x0020, 0x0037);
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    const zorvDicomFileFacts::Value& firstFrame =
        frameValue(facts, 0, &FrameGeometry::orientation, facts.imageOrientation);
    if (presentWithValue(dicomFile->dataSet, orientation)) {
        given = rawText(dicomFile->dataSet.GetDataElement(orientation));
        taken = zorvSeriesGeometry::orientationOf(given);
        given = "The Image Orientation of " + openFileName + " (" + zorvTerminalText::valueInMessage(given) + ")";
    } else if (placedByFrames(facts) && hasValue(firstFrame)) {
        taken = zorvSeriesGeometry::orientationOf(firstFrame.bytes);
        given = "The Image Orientation of frame 1 of " + openFileName + " (" +
                zorvTerminalText::valueInMessage(firstFrame.bytes) + ")";
    } else {
        refuseUnconfirmed("getOrientation", openFileName,
                          zorvDicomHelperReplyCheck::unconfirmedOrientation(*dicomFile->header, facts));
        taken = zorvSeriesGeometry::orientationOf(dicomFile->header->directionCosines);
        given = "The orientation GDCM gives " + openFileName;
    }
    if (!taken.fault.empty()) {
        std::copy(AXIAL, AXIAL + 6, taken.cosines);
        record.addLoadWarning(given + " " + taken.fault +
                              ": the image is taken as axial, its rows running towards the patient's left and its "
                              "columns towards the back.");
    } else if (taken.normalised) {
        record.addLoadWarning(given + " " + taken.normalisedText() + ".");
    }
    const double* cosines = taken.cosines;
    const double* r = cosines;
    const double* c = cosines + 3;
    const double sense = frameStepAgainstNormal ? -1.0 : 1.0;
    const double n[3] = {sense * (r[1] * c[2] - r[2] * c[1]), sense * (r[2] * c[0] - r[0] * c[2]),
                         sense * (r[0] * c[1] - r[1] * c[0])};
    for (unsigned short i = 0; i < 3; ++i) {
        record.setDirCos(0, i, r[i]);
        record.setDirCos(1, i, c[i]);
        record.setDirCos(2, i, n[i]);
    }
}

// The values come from the loader's own reading of the file, never from
// the DICOM helper's: a reader taken over by the file could set every value
// of the volume through them. A slope between 0 and 1 is kept: the
// voxels' values are the file's, not twice or four times them. These are
// the first frame's; the voxels' scale (zorvVolumeScale) replaces them.
template <class Record> void zorvDicomProcessor::getRescaleSlopeIntercept(Record& record)
{
    const zorvSampleConverter::Rescale rescale = rescaleOfFrame(dicomFile->walk.facts, 0, NO_RESCALE);
    checkRescale(rescale, openFileName);
    record.setRescaleSlope(static_cast<float>(rescale.slope));
    record.setRescaleIntercept(static_cast<float>(rescale.intercept));
}

// ---------------------------------------------------------------- voxels

void zorvDicomProcessor::fillRecordFromFile(zorvAcquisition& record, const std::string& prefix)
{
    if (!dicomFile->dataSet.FindDataElement(SERIES_INSTANCE_UID))
        throw std::runtime_error(prefix + "Series Instance UID attribute not found!");
    record.path = path;
    getPatientInfo(record);
    const unsigned int* dims = dicomFile->header->dimensions;
    // A two-dimensional image is one slice; a directory series sets its own
    // slice count afterwards.
    const unsigned int frames = dicomFile->frames();
    const unsigned int limit = std::numeric_limits<std::uint16_t>::max();
    if (dims[0] == 0 || dims[1] == 0 || frames == 0 || dims[0] > limit || dims[1] > limit || frames > limit)
        throw std::runtime_error(prefix + "Can't process Pixel Data! " + openFileName + ": " +
                                 (dims[0] == 0 || dims[1] == 0 || frames == 0 ? "its header gives no voxels"
                                                                              : "its image is too large to be loaded"));
    record.setDimensions(0, static_cast<std::uint16_t>(dims[0]));
    record.setDimensions(1, static_cast<std::uint16_t>(dims[1]));
    keptFrames = zorvKeptFrames::of(dicomFile->walk.facts, frames, openFileName);
    if (!keptFrames.refusal().empty())
        throw std::runtime_error(prefix + keptFrames.refusal());
    record.setDimensions(2, static_cast<std::uint16_t>(keptFrames.count(frames)));
    if (!keptFrames.warning().empty())
        record.addLoadWarning(keptFrames.warning());
    getImageOrigin(record);
    getPixelSpacing(record);
    getPixelFormat(record);
    getOrientation(record);
    // The first kept frame lies that many steps from the first stored one.
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, record.getOrigin(i) + keptFrames.slicesFromFirst() * record.getPixelSpacing(2) *
                                                      record.getDirCos(2, i));
    getRescaleSlopeIntercept(record);
    if (!isDirectory && dicomFile->walk.facts.modalityLutSequence)
        warnOfModalityLut(record, {openFileName});
    const std::vector<std::size_t> frameOrder = placeFrames(record);
    planFramePlacement(record, frameOrder);
    char* buffer = nullptr;
    unsigned int length = 0;
    if (!processPixelData(&buffer, &length))
        throw std::runtime_error(prefix + "Can't process Pixel Data! " + openFileName + ": " + pixelFailure);
    record.setImageBuffer(buffer);
    record.setImageBufferLength(length);
    if (!placement.planned)
        stackFrames(record, frameOrder);
    keepFirstOfPlanarViews(record);
    if (isMosaic(dicomFile->walk.facts))
        record.addLoadWarning("The image of " + openFileName +
                              " is a mosaic (its Image Type holds MOSAIC): the slices of a volume stored as the "
                              "tiles of one picture, which the viewer shows as that picture, as it is stored, not "
                              "as a volume; where it lies is the picture's, not its slices'.");
}

// Planar views are no slices of one volume: the first is shown, as the
// picture it is, and the load says what was left.
void zorvDicomProcessor::keepFirstOfPlanarViews(zorvAcquisition& record) const
{
    const std::size_t views = record.getDimensions(2);
    const std::string kind = zorvKeptFrames::planarKindOf(dicomFile->walk.facts);
    if (views < 2 || kind.empty())
        return;
    const std::size_t view = record.getImageBufferLength() / views;
    std::unique_ptr<char[]> first(new char[view]);
    std::memcpy(first.get(), record.getImageBuffer(), view);
    delete[] record.getImageBuffer();
    record.setImageBuffer(first.release());
    record.setImageBufferLength(static_cast<std::uint32_t>(view));
    record.setDimensions(2, 1);
    record.addLoadWarning("The file " + openFileName + " holds " + std::to_string(views) + " planar NM views (" +
                          kind + "), not the slices of a volume: its first view is shown, the other " +
                          std::to_string(views - 1) + (views == 2 ? " is" : " are") + " left out.");
}

// A Modality LUT Sequence maps stored values to the true ones by a table
// where other files give a slope and an intercept; the viewer keeps the
// values as stored, and says so.
void zorvDicomProcessor::warnOfModalityLut(zorvAcquisition& record, const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    const bool one = files.size() == 1;
    record.addLoadWarning(
        (one ? "The file " + files.front() + " maps its"
             : "The files " + files.front() + " and " + std::to_string(files.size() - 1) +
                   " more of this series map their") +
        " stored values through a Modality LUT Sequence, which the viewer does not apply: " +
        (one ? "its" : "their") + " voxels hold the values as stored, not the values the table gives.");
}

// Little-endian raw Pixel Data is taken as stored, read from where it lies
// in the file. Everything else (big-endian, compressed, deflated,
// subsampled colour) comes through GDCM's decoder in the helper, which
// swaps and decompresses: its voxels, valid until its next decoding, or
// null with pixelFailure saying why. Either way exactly the bytes the
// dimensions describe; raw Pixel Data shorter than that is refused before
// anything reads past it.
const char* zorvDicomProcessor::decodedPixelData(std::uint64_t length)
{
    const zorvSharedVoxels* decoded = nullptr;
    const zorvDicomHelperProcess::Reply reply =
        helpers().primary().decode(openFileName, dicomFile->walk.facts.contentLength, length, decoded);
    if (reply.status == zorvDicomHelperProcess::Reply::STOPPED)
        throw std::runtime_error(PIXEL_PREFIX + std::string("Failed to read: ") + openFileName + ": " + reply.reason);
    if (reply.status != zorvDicomHelperProcess::Reply::DONE) {
        pixelFailure = reply.reason;
        return nullptr;
    }
    return decoded->data();
}

// Where the stored frames of the open multi-frame file go: straight to
// where the stacking along the normal and the reorientation to LPS put
// them, so that the volume is never held twice (planar views, which keep
// their first, and colour excepted).
void zorvDicomProcessor::planFramePlacement(const zorvAcquisition& record, const std::vector<std::size_t>& order)
{
    placement = Placement();
    frameSlots.clear();
    const std::size_t frames = record.getDimensions(2);
    const std::uint64_t frame =
        std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) * (record.getBitsAllocated() == 8 ? 1 : 2);
    if (frames < 2 || !zorvKeptFrames::planarKindOf(dicomFile->walk.facts).empty() ||
        record.getSamplesPerPixel() != 1 || dicomFile->decodedLength() != frame * dicomFile->frames())
        return;
    placement.planned = true;
    placement.plan = zorvReorientImageVolumeToLPS::plan(record);
    frameSlots.resize(frames);
    for (std::size_t z = 0; z < frames; ++z)
        frameSlots[order.empty() ? z : order[z]] = z;
}

// Frame by frame, each with its own rescale (an enhanced file's frames may
// give one each), on several threads, each read or converted straight into
// its place in the volume (the one filled early, when the file's frames lie
// in order). A series' first slice keeps the values copied until the
// series is in (stackSeries).
bool zorvDicomProcessor::convertPixelData(zorvAcquisition& record, char** buffer, unsigned int* length)
{
    if (!zorvSampleConverter::handles(scalarType)) {
        pixelFailure = unshownSamples(dicomFile->description);
        return false;
    }
    loadStep = "converting the pixel data of " + openFileName;
    pixelFailure = "its header gives no voxels";
    // Every stored frame, of which the volume keeps keptFrames.
    const std::uint64_t stored = dicomFile->decodedLength();
    if (stored == 0)
        return false;
    const std::size_t frameLength = std::size_t(stored / dicomFile->frames());
    const std::size_t frames = record.getDimensions(2);
    const std::uint64_t total = std::uint64_t(frameLength) * frames;
    const std::string problem = pixelDataProblem(*dicomFile, openFileName, total);
    if (!problem.empty())
        throw std::runtime_error(PIXEL_PREFIX + problem);
    const char* decoded = nullptr;
    if (!dicomFile->pixelDataInPlace() && !(decoded = decodedPixelData(stored)))
        return false;
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    const zorvSampleConverter::Format format = sampleFormatOf(facts, record.getBitsStored(), record.getHighBit());
    const zorvPixelLayout layout = zorvPixelLayout::of(facts);
    std::vector<zorvVolumeScale::Part> parts(frames);
    std::vector<std::string> names(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t frame = keptFrames.stored(k);
        const zorvSampleConverter::Rescale rescale = rescaleOfFrame(facts, frame, NO_RESCALE);
        names[k] = frames == 1 ? openFileName : "frame " + std::to_string(frame + 1) + " of " + openFileName;
        checkRescale(rescale, names[k]);
        parts[k].rescale = zorvSampleConverter::ofCopied(format, rescale);
    }
    loadStep = "reading the frames of " + openFileName;
    char* early = stackingSeries ? nullptr : takeEarlyVolume(total);
    const bool readAhead = early && earlyVolume->sliceLength() == frameLength && !scattersSlices();
    std::unique_ptr<char[]> out(early ? early : reallocMem(nullptr, 0, total));
    if (!out)
        throw std::runtime_error(PIXEL_PREFIX + std::string("Can't realloc memory!"));
    workers.forEachIndexRethrowing(frames, [&](std::size_t k) {
        const std::size_t z = frameSlots.empty() ? k : frameSlots[k];
        char* place = out.get() + z * frameLength;
        if (scattersSlices()) {
            thread_local std::vector<char> scratch;
            scratch.resize(frameLength);
            place = scratch.data();
        }
        const bool read = readAhead && z == k && earlyVolume->holds(k, openFileName);
        if (!decoded && !read &&
            !zorvFileBytes::readAt(openFileName, facts.pixelDataOffset + keptFrames.stored(k) * frameLength, place,
                                   frameLength))
            throw std::runtime_error(PIXEL_PREFIX + std::string("Failed to read: ") + openFileName +
                                     ": it cannot be read");
        const char* from = decoded ? decoded + keptFrames.stored(k) * frameLength : place;
        parts[k].values = layout.convert(format, reinterpret_cast<const unsigned char*>(from), frameLength, place);
        if (scattersSlices())
            zorvReorientImageVolumeToLPS::place(placement.plan, z, place, out.get());
    });
    if (early)
        earlyVolume.reset();
    firstScaleDeferred = stackingSeries && frames == 1;
    if (firstScaleDeferred) {
        firstSlicePart = parts.front();
        record.setUmin(parts.front().values.lowest);
        record.setUmax(parts.front().values.highest);
    } else {
        const UnscaledParts named{parts, names, "The ", openFileName};
        const zorvVolumeScale scale = scaleOf(parts, [&](unsigned width) { return named.why(width); });
        workers.forEachIndex(frames, [&](std::size_t k) {
            const std::size_t z = frameSlots.empty() ? k : frameSlots[k];
            mapPart(out.get(), format, scale.mappingOf(k), z, z * frameLength, frameLength);
        });
        setScale(record, scale);
    }
    *buffer = out.release();
    *length = static_cast<unsigned int>(total);
    return true;
}

// The scale of the volume's parts, or the load refused with why(bytes per
// voxel).
zorvVolumeScale zorvDicomProcessor::scaleOf(const std::vector<zorvVolumeScale::Part>& parts,
                                            const std::function<std::string(unsigned)>& why) const
{
    const unsigned width = zorvSampleConverter::bytesPerSample(scalarType);
    zorvVolumeScale scale(parts, width);
    if (!scale.usable())
        throw std::runtime_error(PIXEL_PREFIX + why(width));
    return scale;
}

// The part (a slice or a frame) whose place in the stacked volume is z,
// offset bytes into it, mapped where it lies, or gathered from where the
// placement scattered it and put back.
void zorvDicomProcessor::mapPart(char* volume, const zorvSampleConverter::Format& format,
                                 const zorvSampleConverter::Mapping& mapping, std::size_t z, std::uint64_t offset,
                                 std::size_t length) const
{
    if (mapping.identity())
        return;
    if (!scattersSlices()) {
        zorvSampleConverter::map(format, mapping, volume + offset, length);
        return;
    }
    thread_local std::vector<char> scratch;
    scratch.resize(length);
    zorvReorientImageVolumeToLPS::gather(placement.plan, z, volume, scratch.data());
    zorvSampleConverter::map(format, mapping, scratch.data(), length);
    zorvReorientImageVolumeToLPS::place(placement.plan, z, scratch.data(), volume);
}

void zorvDicomProcessor::setScale(zorvAcquisition& record, const zorvVolumeScale& scale)
{
    record.setRescaleSlope(scale.slope());
    record.setRescaleIntercept(scale.intercept());
    record.setUmin(scale.voxels().lowest);
    record.setUmax(scale.voxels().highest);
}

zorvSampleConverter::Format zorvDicomProcessor::sampleFormatOf(const zorvDicomFileFacts& facts, unsigned bitsStored,
                                                               unsigned highBit) const
{
    const zorvStoredBits own = zorvStoredBits::of(facts, 8 * zorvSampleConverter::bytesPerSample(scalarType));
    zorvSampleConverter::Format format{scalarType, own.valid() ? own.stored : bitsStored,
                                       own.valid() ? own.highBit : highBit};
    format.inverted = zorvDicomDirectoryScan::photometricOf(facts) == "MONOCHROME1" && facts.samplesPerPixel <= 1;
    return format;
}

void zorvDicomProcessor::finishFileVolume(zorvAcquisition& record, bool reorientOneFrame) const
{
    if (isDirectory)
        return;
    if (reorientOneFrame || record.getDimensions(2) > 1) {
        loadStep = "reorienting the volume to LPS";
        if (placement.planned)
            zorvReorientImageVolumeToLPS::reorientPlaced(&record, placement.plan);
        else
            zorvReorientImageVolumeToLPS::reorient(&record);
    }
}

zorvAcquisition* zorvDicomProcessor::startRecord(std::unique_ptr<zorvAcquisition>& record, int type) const
{
    record = std::make_unique<zorvAcquisition>();
    record->type = type;
    record->setUmax(std::numeric_limits<int>::min());
    record->setUmin(std::numeric_limits<int>::max());
    return record.get();
}

void zorvDicomProcessor::dropUnfinished(std::unique_ptr<zorvAcquisition>& record) const
{
    if (processed)
        (void)record.release();
    else
        record.reset();
}

void zorvDicomProcessor::finishDirectoryVolume(zorvAcquisition& record, const std::string& prefix, bool dump) const
{
    if (!matchesItsBuffer(record))
        throw std::runtime_error(prefix + "Can't process Pixel Data!");
    if (dump)
        record.printAttributes();
    loadStep = "reorienting the volume to LPS";
    if (placement.planned)
        zorvReorientImageVolumeToLPS::reorientPlaced(&record, placement.plan);
    else
        zorvReorientImageVolumeToLPS::reorient(&record);
}

// ---------------------------------------------------------------- series

namespace {


// The scalar type GDCM gives a pixel description.
int scalarTypeOf(const zorvDicomFileFacts& facts)
{
    const bool isSignedData = zorvDicomFileFacts::valueOr(facts.pixelRepresentation, 0) == 1;
    switch (zorvDicomFileFacts::valueOr(facts.bitsAllocated, 8)) {
    case 8: return isSignedData ? gdcm::PixelFormat::INT8 : gdcm::PixelFormat::UINT8;
    case 16: return isSignedData ? gdcm::PixelFormat::INT16 : gdcm::PixelFormat::UINT16;
    default: return -1;
    }
}

std::function<void(const std::string&, float)>& progressObserver()
{
    static std::function<void(const std::string&, float)> observer;
    return observer;
}

void publishProgress(const std::string& label, float fraction)
{
    zorvControl::m_progressLabel = label;
    zorvControl::m_progressFactor = fraction;
    if (progressObserver())
        progressObserver()(label, fraction);
}

} // namespace

void zorvDicomProcessor::configure(std::vector<std::string> modalities)
{
    handledModalities = std::move(modalities);
}

bool zorvDicomProcessor::canHandleModality(const std::string& modality) const
{
    return std::find(handledModalities.begin(), handledModalities.end(), modality) != handledModalities.end();
}

void zorvDicomProcessor::setProgressObserver(std::function<void(const std::string&, float)> observer)
{
    progressObserver() = std::move(observer);
}

void zorvDicomProcessor::useDirectoryScan(std::shared_ptr<const zorvDicomDirectoryScan> scan)
{
    directoryScan = std::move(scan);
}

void zorvDicomProcessor::failDirectory(const std::string& message)
{
    clean();
    throw std::runtime_error(DIRECTORY_PREFIX + message);
}

namespace {

// The step a multi-frame file declares between its frames: Spacing
// Between Slices, else Slice Thickness, of the first frame's Pixel
// Measures or the data set; 0 when it gives neither.
double declaredFrameSpacing(const zorvDicomFileFacts& facts)
{
    const std::pair<zorvDicomFileFacts::Value FrameGeometry::*, const zorvDicomFileFacts::Value*> declared[] = {
        {&FrameGeometry::spacingBetweenSlices, &facts.spacingBetweenSlices},
        {&FrameGeometry::sliceThickness, &facts.sliceThickness}};
    for (const auto& [field, topLevel] : declared) {
        const zorvDicomFileFacts::Value& value = frameValue(facts, 0, field, *topLevel);
        const double step = value.present ? std::strtod(value.bytes.c_str(), nullptr) : 0.0;
        if (isPositive(step))
            return step;
    }
    return 0;
}

} // namespace

// The frames of a multi-frame file with functional groups are a series of
// their own: each placed by its Plane Position, Plane Orientation and
// Pixel Measures, stacked in order along the normal (in the sense from the
// first stored frame to the last, so that a file stored in order loads as
// it is stored) and held to the rules of a series' slices. Returns the
// order in which the stored frames stack.
std::vector<std::size_t> zorvDicomProcessor::placeFrames(zorvAcquisition& record)
{
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    const std::size_t count = record.getDimensions(2);
    if (!placedByFrames(facts) || count < 2)
        return std::vector<std::size_t>();
    const auto textOf = &zorvSeriesGeometry::textOf;
    std::vector<zorvSeriesGeometry::Slice> frames(count);
    for (std::size_t k = 0; k < count; ++k)
        frames[k] = {"frame " + std::to_string(k + 1) + " of " + openFileName,
                     textOf(frameValue(facts, k, &FrameGeometry::position, facts.imagePosition)),
                     textOf(frameValue(facts, k, &FrameGeometry::orientation, facts.imageOrientation)),
                     textOf(frameValue(facts, k, &FrameGeometry::pixelSpacing, facts.pixelSpacing))};
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const std::vector<std::size_t> order = zorvSeriesGeometry::orderAlongNormal(frames, normal);
    std::vector<zorvSeriesGeometry::Slice> stacked;
    stacked.reserve(count);
    for (const std::size_t k : order)
        stacked.push_back(frames[k]);
    const double declared = declaredFrameSpacing(facts);
    // Frames that give neither their positions nor their step are stacked
    // GDCM's step apart.
    if (declared <= 0 && !givesAFramePosition(facts))
        refuseUnconfirmed("placeFrames", openFileName,
                          zorvDicomHelperReplyCheck::unconfirmedSpacing(*dicomFile->header, facts, false, true));
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(
        stacked, normal, declared > 0 ? declared : record.getPixelSpacing(2), {}, zorvSeriesGeometry::FRAMES);
    if (!verdict.refusal.empty())
        throw std::runtime_error("zorvDicomProcessor::placeFrames -> " + verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    std::vector<double> first;
    if (zorvDecimalString::numbers(stacked.front().position.value, first) && first.size() == 3)
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, first[i]);
    if (verdict.spacing > 0)
        record.setPixelSpacing(2, verdict.spacing);
    if (verdict.againstNormal)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
    return order;
}

// The stored frames of the record's buffer put in the order placeFrames
// found.
void zorvDicomProcessor::stackFrames(zorvAcquisition& record, const std::vector<std::size_t>& order) const
{
    // order is a permutation: sorted, it is the stored order.
    if (std::is_sorted(order.begin(), order.end()))
        return;
    const std::size_t frame = record.getImageBufferLength() / order.size();
    const char* from = record.getImageBuffer();
    std::unique_ptr<char[]> stacked(new char[record.getImageBufferLength()]);
    for (std::size_t k = 0; k < order.size(); ++k)
        std::memcpy(stacked.get() + k * frame, from + order[k] * frame, frame);
    delete[] record.getImageBuffer();
    record.setImageBuffer(stacked.release());
}

// One file of the chosen series, in stacking order.
struct zorvDicomProcessor::SeriesSlice
{
    const zorvDicomDirectoryScan::Entry* entry;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // As the file gives it.
    zorvSampleConverter::Rescale rescale{1.0, 0.0};
    // Each slice's own samples and layout.
    zorvSampleConverter::Format format{};
    zorvPixelLayout layout;
    // The values copied out of it.
    zorvSampleConverter::Range range;
    std::string error;
};

// The slices are stacked only as one regular grid: the z spacing is the
// step between the first two; unevenly spaced parallel slices take their
// mean step, with a warning; slices that give no position at all, the
// first file's Spacing Between Slices or Slice Thickness. When the slices
// run against the normal (row x column), the normal of the record is
// turned round, so the stacked volume keeps its true geometry instead of
// being mirrored.
void zorvDicomProcessor::placeSlices(zorvAcquisition& record, const std::vector<SeriesSlice>& slices)
{
    std::vector<zorvSeriesGeometry::Slice> stack;
    stack.reserve(slices.size());
    for (const SeriesSlice& slice : slices)
        stack.push_back(zorvSeriesGeometry::sliceOf(slice.entry->name, slice.entry->facts));
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const double declared = declaredSliceSpacing(dicomFile->dataSet);
    const zorvSeriesGeometry::Verdict verdict =
        zorvSeriesGeometry::check(stack, normal, declared > 0 ? declared : record.getPixelSpacing(2), passedOverOfSeries);
    if (!verdict.refusal.empty())
        failDirectory(verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    if (verdict.spacing <= 0)
        return;
    record.setPixelSpacing(2, verdict.spacing);
    if (verdict.againstNormal)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
}

template <class Record> void zorvDicomProcessor::processDirectory(Record& record)
{
    const ProgressEnd progressEnd;
    if (!directoryScan)
        directoryScan = std::make_shared<zorvDicomDirectoryScan>(path);
    const zorvDicomDirectoryScan& scan = *directoryScan;

    // Every DICOM image of a handled (or no) modality takes part; anything
    // else in the tree (text, fonts, a DICOMDIR, reports, other modalities'
    // images), damaged or not, is passed over. A damaged file that may be
    // an image ends the load.
    for (const zorvDicomDirectoryScan::Entry& entry : scan.entries())
        if (entry.verdict == zorvDicomFileCheck::MALFORMED && !zorvDicomDirectoryScan::isPassedOver(entry))
            throw std::runtime_error(OPEN_PREFIX + std::string("Failed to read: ") + entry.name + ": " + entry.reason);
    const zorvFolderSeries folder(scan);
    const std::set<std::string>& uids = folder.uids();
    std::cout << "Sorter:" << std::endl;
    std::cout << "number of files:" << scan.listed() << std::endl;

    std::cout << "There are " << uids.size() << " different volume data" << std::endl;
    publishProgress("loading all files in current directory: " + path, 0);
    if (folder.images().empty())
        throw std::runtime_error(DIRECTORY_PREFIX + std::string("No DICOM file found in ") + path + "!");
    if (!uids.empty())
        std::cout << "Serie: " << folder.kept() << std::endl;

    // An image of another modality fails the load, whichever series it
    // belongs to.
    for (const zorvDicomDirectoryScan::Entry* image : folder.images()) {
        const zorvDicomFileFacts& facts = image->facts;
        if (facts.modality.present && !canHandleModality(zorvDicomDirectoryScan::modalityOf(facts)))
            failDirectory("A file of modality " + zorvDicomDirectoryScan::modalityOf(facts) +
                          " was found in this directory!");
    }
    // A refusal of the series the folder's choice fell on says which that
    // was, and which the folder holds besides.
    try {
        if (!folder.refusal().empty())
            failDirectory(folder.refusal());
        // Files of the kept series that are passed over leave a hole in it,
        // which the warning on uneven slices names.
        passedOverOfSeries.clear();
        for (const zorvDicomDirectoryScan::Entry* entry : folder.passedOverOfKept(scan))
            passedOverOfSeries.push_back(zorvSeriesGeometry::sliceOf(entry->name, entry->facts));
        const std::string unread = scan.listing().describeUnread();
        if (!unread.empty())
            record.addLoadWarning(zorvDicomDirectoryScan::unreadText(unread));
        for (const std::string& warning : folder.warnings())
            record.addLoadWarning(warning);
        std::vector<SeriesSlice> slices(folder.stack().size());
        for (std::size_t k = 0; k < slices.size(); ++k)
            slices[k].entry = folder.stack()[k];
        stackSeries(record, slices);
    } catch (const std::runtime_error& error) {
        if (folder.seriesTaken().empty())
            throw;
        throw std::runtime_error(error.what() + (" " + folder.seriesTaken()));
    }
}

// The first slice is read with GDCM and fills the record; the volume is then
// allocated once and every later slice converted straight into its place,
// several at a time. Slices whose pixel data lies in the file as the voxels
// need it are read without a second parse; the others (compressed,
// big-endian, subsampled colour) through GDCM, in this thread. Progress
// and errors follow the stacking order.
void zorvDicomProcessor::stackSeries(zorvAcquisition& record, std::vector<SeriesSlice>& slices)
{
    const std::size_t listedFiles = std::max<std::size_t>(1, slices.size());
    // The headers give the volume's size: one too large is refused before
    // any pixel data is read.
    std::uint64_t claimed = 0;
    for (const SeriesSlice& slice : slices) {
        const zorvDicomFileFacts& facts = slice.entry->facts;
        const std::uint64_t frames = zorvDicomDirectoryScan::framesOf(facts);
        claimed += zorvDicomDirectoryScan::pixelLengthOf(facts) / frames *
                   zorvKeptFrames::of(facts, frames, slice.entry->name).count(frames);
    }
    if (claimed > std::numeric_limits<std::uint32_t>::max() ||
        slices.size() > std::numeric_limits<std::uint16_t>::max())
        failDirectory((slices.size() == 1 ? "The file " + slices.front().entry->name + " claims "
                                          : "The " + std::to_string(slices.size()) + " files of this series claim ") +
                      std::to_string((claimed + (1 << 20) - 1) >> 20) +
                      " MB of voxels, where a volume holds at most 4096 MB in 65535 slices: the volume is too large "
                      "to be loaded!");
    SeriesSlice& first = slices.front();
    createGDCMDicomReader(first.entry->name);
    if (!validateMediaStorageIsImage(*dicomFile))
        failDirectory("validateMediaStorageIsImage failed!");
    stackingSeries = true;
    processDicomFile();
    first.length = record.getImageBufferLength();
    // A slice that gives no stored bits of its own has the first one's.
    const unsigned firstBitsStored = record.getBitsStored();
    const unsigned firstHighBit = record.getHighBit();
    first.rescale = rescaleOfFrame(first.entry->facts, 0, NO_RESCALE);
    first.format = sampleFormatOf(first.entry->facts, firstBitsStored, firstHighBit);
    first.range = firstSlicePart.values;
    publishProgress(first.entry->name, 1.0f / float(listedFiles));

    // Layout and rescale values of every slice, in order: a slice that does
    // not fit the first one ends the series there. Every slice is one frame
    // of the first one's size (a multi-frame file stacks alone), and the
    // volume's length is summed in 64 bits and checked before it is added,
    // so the volume is never allocated shorter than its slices.
    const bool multiFrame = record.getDimensions(2) > 1;
    std::uint64_t total = first.length;
    std::size_t usable = slices.size();
    std::string misfit;
    for (std::size_t k = 1; k < slices.size(); ++k) {
        SeriesSlice& slice = slices[k];
        const zorvDicomFileFacts& facts = slice.entry->facts;
        // A slice that would be refused alone refuses its series.
        const std::string refused = zorvDicomFileHandle::refusalOf(facts);
        if (!refused.empty()) {
            clean();
            throw std::runtime_error(OPEN_PREFIX + std::string("Failed to read: ") + slice.entry->name + ": " + refused);
        }
        const std::uint64_t length = zorvDicomDirectoryScan::pixelLengthOf(facts);
        const bool fits = !multiFrame && zorvDicomFileFacts::valueOr(facts.rows, 0) == record.getDimensions(1) &&
                          zorvDicomFileFacts::valueOr(facts.columns, 0) == record.getDimensions(0) &&
                          scalarTypeOf(facts) == scalarType &&
                          zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1) == record.getSamplesPerPixel() &&
                          length == first.length;
        if (!fits) {
            misfit = "The file " + slice.entry->name +
                     " does not fit the volume: its slices differ in size or pixel format!";
            usable = k;
            break;
        }
        if (total + length > std::numeric_limits<std::uint32_t>::max() ||
            k + 1 > std::numeric_limits<std::uint16_t>::max()) {
            misfit = "The volume is too large to be loaded!";
            usable = k;
            break;
        }
        slice.offset = total;
        slice.length = length;
        total += length;
        slice.format = sampleFormatOf(facts, firstBitsStored, firstHighBit);
        slice.layout = zorvPixelLayout::of(facts);
        // The record says how wide the widest slice's values are.
        if (slice.format.bitsStored > record.getBitsStored()) {
            record.setBitsStored(static_cast<std::uint16_t>(slice.format.bitsStored));
            record.setHighBit(static_cast<std::uint16_t>(slice.format.highBit));
        }
        // A slice that gives no rescale keeps the one before it.
        slice.rescale = rescaleOfFrame(facts, 0, slices[k - 1].rescale);
        checkRescale(slice.rescale, slice.entry->name);
    }
    if (usable == 1 && !misfit.empty())
        failDirectory(misfit);
    if (misfit.empty())
        placeSlices(record, slices);
    std::vector<std::string> mapped;
    for (std::size_t k = 0; k < usable; ++k)
        if (slices[k].entry->facts.modalityLutSequence)
            mapped.push_back(slices[k].entry->name);
    warnOfModalityLut(record, mapped);

    loadStep = "allocating the volume of the series (" + std::to_string((total + (1 << 20) - 1) >> 20) + " MB)";
    // Single-frame slices go straight to where the reorientation to LPS
    // would move them, so the volume is never held twice; otherwise they
    // are stacked one after the other and reoriented at the end. A
    // multi-frame file, which stacks alone, has its frames placed already.
    if (usable > 1)
        record.setDimensions(2, static_cast<std::uint16_t>(usable));
    if (!multiFrame)
        placement.planned = std::all_of(slices.begin(), slices.begin() + long(usable),
                                        [&](const SeriesSlice& s) { return s.length == first.length; }) &&
                            first.length == std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                                (record.getBitsAllocated() == 8 ? 1 : 2);
    if (placement.planned && !multiFrame) {
        placement.plan = zorvReorientImageVolumeToLPS::plan(record);
        const std::unique_ptr<char[]> firstSlice(record.getImageBuffer());
        record.setImageBuffer(nullptr);
        char* volume = takeEarlyVolume(total);
        placement.readAhead = volume && zorvReorientImageVolumeToLPS::keepsOrder(placement.plan) &&
                              earlyVolume->sliceLength() == first.length;
        if (!volume)
            volume = reallocMem(nullptr, 0, total);
        if (!volume)
            failDirectory("Can't realloc memory!");
        record.setImageBuffer(volume);
        zorvReorientImageVolumeToLPS::place(placement.plan, 0, firstSlice.get(), volume);
    } else if (total > record.getImageBufferLength()) {
        char* volume = takeEarlyVolume(total);
        placement.readAhead = volume && earlyVolume->sliceLength() == first.length;
        if (volume) {
            std::memcpy(volume, record.getImageBuffer(), record.getImageBufferLength());
            delete[] record.getImageBuffer();
        } else {
            volume = reallocMem(record.getImageBuffer(), record.getImageBufferLength(), total);
        }
        if (!volume)
            failDirectory("Can't realloc memory!");
        record.setImageBuffer(volume);
    }
    placement.volume = record.getImageBuffer();
    loadStep = "reading the slices of the series";
    zorvDicomHelperPool& pool = helpers();
    const std::size_t chunk = 4 * std::size_t(zorvWorkerPool::threadsFor(usable)) + 1;
    for (std::size_t begin = 1; begin < usable; begin += chunk) {
        const std::size_t end = std::min(usable, begin + chunk);
        workers.forEachIndexRethrowing(end - begin, [&](std::size_t i) {
            SeriesSlice& slice = slices[begin + i];
            if (zorvDicomDirectoryScan::readableInPlace(slice.entry->facts))
                readSliceInPlace(slice, begin + i,
                                 placement.readAhead && earlyVolume->holds(begin + i, slice.entry->name));
            else
                pool.withHelper([&](zorvDicomHelperProcess& helper) { convertSlowSlice(helper, slice, begin + i); });
        });
        for (std::size_t k = begin; k < end; ++k) {
            SeriesSlice& slice = slices[k];
            if (!slice.error.empty()) {
                clean();
                throw std::runtime_error(slice.error);
            }
            publishProgress(slice.entry->name, float(k + 1) / float(listedFiles));
        }
    }
    if (!misfit.empty())
        failDirectory(misfit);
    earlyVolume.reset();
    record.setImageBufferLength(static_cast<std::uint32_t>(total));
    finishSeriesRange(record, slices, usable);
}

bool zorvDicomProcessor::scattersSlices() const
{
    return placement.planned && !zorvReorientImageVolumeToLPS::keepsOrder(placement.plan);
}

char* zorvDicomProcessor::sliceDestination(const SeriesSlice& slice) const
{
    if (!scattersSlices())
        return placement.volume + slice.offset;
    thread_local std::vector<char> scratch;
    scratch.resize(slice.length);
    return scratch.data();
}

void zorvDicomProcessor::placeSlice(const char* converted, std::size_t index) const
{
    if (scattersSlices())
        zorvReorientImageVolumeToLPS::place(placement.plan, index, converted, placement.volume);
}

void zorvDicomProcessor::readSliceInPlace(SeriesSlice& slice, std::size_t index, bool readAhead) const
{
    const zorvDicomFileFacts& facts = slice.entry->facts;
    const bool shorter = facts.pixelDataLength < slice.length;
    if (shorter || !zeroAt(slice.entry->name, facts.pixelDataOffset + slice.length, facts.pixelDataLength - slice.length)) {
        slice.error = PIXEL_PREFIX + std::string("The Pixel Data of ") + slice.entry->name + " is " +
                      (shorter ? "shorter" : "longer") + " than its dimensions need!";
        return;
    }
    char* out = sliceDestination(slice);
    if (!readAhead && !zorvFileBytes::readAt(slice.entry->name, facts.pixelDataOffset, out, slice.length)) {
        slice.error = OPEN_PREFIX + std::string("Failed to read: ") + slice.entry->name + ": it cannot be read";
        return;
    }
    // The samples are converted where they were read: the copy may run in
    // place, as it reads each sample before it writes it.
    slice.range =
        slice.layout.convert(slice.format, reinterpret_cast<unsigned char*>(out), static_cast<std::size_t>(slice.length), out);
    placeSlice(out, index);
}

// Opened, checked and decoded by GDCM as the first slice was, and
// converted with the rescale values the layout gave it.
void zorvDicomProcessor::convertSlowSlice(zorvDicomHelperProcess& helper, SeriesSlice& slice, std::size_t index) const
{
    const std::string& name = slice.entry->name;
    std::string why;
    const std::unique_ptr<zorvDicomFileHandle> file = zorvDicomFileHandle::open(helper, *slice.entry, why);
    if (!file) {
        slice.error = OPEN_PREFIX + std::string("Failed to read: ") + name + ": " + why;
        return;
    }
    const std::uint64_t length = file->decodedLength();
    const std::string unprocessed = DIRECTORY_PREFIX + std::string("Can't process Pixel Data from de the file ") + name;
    if (!file->header->read || length == 0) {
        slice.error = unprocessed + ": its header gives no voxels";
        return;
    }
    const std::string problem = pixelDataProblem(*file, name, length);
    if (!problem.empty()) {
        slice.error = PIXEL_PREFIX + problem;
        return;
    }
    if (length != slice.length) {
        slice.error = DIRECTORY_PREFIX + std::string("The file ") + name +
                      " does not fit the volume: its slices differ in size or pixel format!";
        return;
    }
    const zorvSharedVoxels* decoded = nullptr;
    const zorvDicomHelperProcess::Reply reply =
        helper.decode(name, slice.entry->facts.contentLength, length, decoded);
    if (reply.status == zorvDicomHelperProcess::Reply::STOPPED) {
        slice.error = PIXEL_PREFIX + std::string("Failed to read: ") + name + ": " + reply.reason;
        return;
    }
    if (reply.status != zorvDicomHelperProcess::Reply::DONE) {
        slice.error = unprocessed + ": " + reply.reason;
        return;
    }
    char* out = sliceDestination(slice);
    slice.range = slice.layout.convert(slice.format, reinterpret_cast<const unsigned char*>(decoded->data()),
                                       static_cast<std::size_t>(length), out);
    placeSlice(out, index);
}

// The voxels of the whole series on one scale (zorvVolumeScale), each
// slice mapped with its own rescale where it has to be; a multi-frame
// file, which stacks alone, has its scale already.
void zorvDicomProcessor::finishSeriesRange(zorvAcquisition& record, std::vector<SeriesSlice>& slices,
                                           std::size_t count)
{
    stackingSeries = false;
    if (!firstScaleDeferred)
        return;
    // Slices inverted (MONOCHROME1) beside others are shown as they are to
    // be seen: no one slope and intercept gives the true values of both.
    const auto inverted = std::find_if(slices.begin(), slices.begin() + long(count),
                                       [](const SeriesSlice& slice) { return slice.format.inverted; });
    const bool mixed = inverted != slices.begin() + long(count) &&
                       std::any_of(slices.begin(), slices.begin() + long(count),
                                   [](const SeriesSlice& slice) { return !slice.format.inverted; });
    if (mixed)
        record.addLoadWarning("This series mixes MONOCHROME1 slices (the first " + inverted->entry->name +
                              ") with MONOCHROME2 ones: they are all shown as they are to be seen, and the record's "
                              "slope and intercept give the true values of the MONOCHROME2 ones only.");
    std::vector<zorvVolumeScale::Part> parts(count);
    std::vector<std::string> names(count);
    for (std::size_t k = 0; k < count; ++k) {
        const zorvSampleConverter::Rescale& rescale = slices[k].rescale;
        parts[k] = {mixed ? rescale : zorvSampleConverter::ofCopied(slices[k].format, rescale), slices[k].range};
        names[k] = slices[k].entry->name;
    }
    const unsigned width = zorvSampleConverter::bytesPerSample(scalarType);
    const zorvVolumeScale scale(parts, width);
    if (!scale.usable())
        failDirectory(UnscaledParts{parts, names, "The files ", "this series"}.why(width));
    if (!scale.keepsValues()) {
        loadStep = "rescaling the slices of the series";
        workers.forEachIndex(count, [&](std::size_t k) {
            const SeriesSlice& slice = slices[k];
            mapPart(record.getImageBuffer(), slice.format, scale.mappingOf(k), k, slice.offset,
                    std::size_t(slice.length));
        });
    }
    setScale(record, scale);
}

template void zorvDicomProcessor::processDirectory<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPatientInfo<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getImageOrigin<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPixelSpacing<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPixelFormat<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getOrientation<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getRescaleSlopeIntercept<zorvAcquisition>(zorvAcquisition&);
