/*
 * Turns a DICOM file, or a directory of slices, into one zorvAcquisition with header values, a
 * contiguous voxel buffer and the range of its values. processDicomImage picks the route: a single
 * file is opened, checked to be an image and processed, while a directory is filtered, sorted,
 * reduced to one series and stacked slice by slice onto the first. The steps share dicomFile, the
 * file now open, and scalarType, which getPixelFormat sets and the conversion depends on; so a
 * file must be opened before its header is read, and the header before its voxels. The value range
 * starts inverted and widens with each converted slice. Signed volumes are shifted and reoriented
 * only once all slices are in place.
 */
#include "zorvDicomProcessor.h"

#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvDicomFileCheck.h"
#include "zorvReorientImageVolumeToLPS.h"

#include <gdcmAttribute.h>
#include <gdcmDirectory.h>
#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmScanner.h>
#include <gdcmSorter.h>
#include <gdcmSystem.h>
#include <gdcmTransferSyntax.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <set>
#include <stdexcept>
#include <sys/mman.h>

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
    // On false the attribute keeps what the caller put in it, which is why callers that use it
    // regardless initialise it with empty braces.
    const gdcm::Tag tag(Group, Element);
    if (!dataSet.FindDataElement(tag))
        return false;
    const gdcm::DataElement& element = dataSet.GetDataElement(tag);
    if (element.IsEmpty() || !element.GetByteValue())
        return false;
    // INVALID is what an element has when the file records no representation, as in implicit
    // transfer syntaxes, and UN means unknown; both are read as the attribute's own type.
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
    // The result is ignored on purpose: an element that is present but unreadable still prints its
    // label, followed by the initial value.
    readAttribute(dataSet, attribute);
    std::cout << label << attribute.GetValue() << std::endl;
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

// The byte value is asked for as well because a sequence is not empty yet has no bytes that could
// be read as text.
bool presentWithValue(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    return dataSet.FindDataElement(tag) && !dataSet.GetDataElement(tag).IsEmpty() &&
           dataSet.GetDataElement(tag).GetByteValue();
}

std::string rawText(const gdcm::DataElement& element)
{
    // Padding and any NUL inside the value are kept; callers that compare texts have to trim them.
    const gdcm::ByteValue* value = element.GetByteValue();
    return value ? std::string(value->GetPointer(), value->GetLength()) : std::string();
}

// Text up to the value length, read as one number: of a multi-valued text
// only the first counts; text without a number gives 0.
double decimalText(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    // The copy supplies the terminating NUL that strtod needs, since a DICOM value has none of its
    // own. Callers ask presentWithValue first, as an empty text would pass for a true 0.
    const std::string text = rawText(dataSet.GetDataElement(tag));
    return std::strtod(text.c_str(), nullptr);
}

// UIDs are padded to an even length with a NUL or, wrongly but commonly, a
// blank; two values name the same series only as whole, trimmed texts.
std::string trimmedUid(std::string uid)
{
    // "1.2.3" followed by a NUL and "1.2.3" followed by a blank both become "1.2.3"; characters
    // further in are left alone.
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' '))
        uid.pop_back();
    return uid;
}

std::string seriesUidOf(const gdcm::DataSet& dataSet)
{
    return trimmedUid(rawText(dataSet.GetDataElement(SERIES_INSTANCE_UID)));
}

// Truncation toward zero that stays defined for values an int cannot hold.
int truncateToInt(float value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it
    // is sorted out first.
    if (std::isnan(value))
        return 0;
    // The largest int has no exact float, so the bound is 2^31, the first float above it. Values
    // inside lose their fraction: 3.9 gives 3 and -3.9 gives -3.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The two tests are independent, not an either-or: the first value after startRecord has to set
// both ends of the inverted range.
void widenRange(zorvAcquisition& record, int value)
{
    if (record.getUmax() < value)
        record.setUmax(value);
    if (value < record.getUmin())
        record.setUmin(value);
}

bool isSigned(int scalarType)
{
    return scalarType == gdcm::PixelFormat::INT8 || scalarType == gdcm::PixelFormat::INT16;
}

// Gate for the conversion and for growing a buffer: scalar types other than 8-bit and 16-bit
// integers are refused there.
bool isConvertible(int scalarType)
{
    return scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8 ||
           scalarType == gdcm::PixelFormat::UINT16 || scalarType == gdcm::PixelFormat::INT16;
}

// Stored bytes of a frame whose chroma is subsampled horizontally take two
// thirds of what GDCM hands out after expanding it.
std::uint64_t storedLengthOf(const gdcm::Image& image, std::uint64_t decodedLength)
{
    // Two pixels share one pair of chroma samples, so they take 4 bytes stored and 6 expanded:
    // 786432 decoded bytes of a 512 x 512 frame correspond to 524288 stored ones.
    const gdcm::PhotometricInterpretation pi = image.GetPhotometricInterpretation();
    if (pi == gdcm::PhotometricInterpretation::YBR_FULL_422 || pi == gdcm::PhotometricInterpretation::YBR_PARTIAL_422)
        return decodedLength / 3 * 2;
    return decodedLength;
}

// A volume is written once, slice by slice, into fresh memory: with huge
// pages the kernel faults it in 2 MiB at a time instead of 4 KiB.
void adviseHugePages(char* buffer, std::size_t length)
{
    constexpr std::uintptr_t huge = 2u << 20;
    // The start is rounded up and the end down, so the advice covers only whole huge pages inside
    // the buffer. A buffer at 3 MiB of 4 MiB length gives 4 to 6 MiB, one page; one that spans no
    // whole page is left as it is. The result of madvise is ignored because the memory works
    // either way.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(buffer) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(buffer) + length) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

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

// A scalarType of -1 matches no GDCM type, so a conversion tried before getPixelFormat has run is
// refused.
zorvDicomProcessor::zorvDicomProcessor(const std::string& path)
    : scalarType(-1), path(path), isDirectory(gdcm::System::FileIsDirectory(path.c_str())), processed(false)
{
}

zorvDicomProcessor::~zorvDicomProcessor()
{
    // The qualified name makes this class's own clean run, whatever a derived class declares.
    zorvDicomProcessor::clean();
}

// Closes the open file. Pointers into it, such as the image createGDCMDicomReader returned or raw
// bytes from pixelBytes, are invalid from here on; the record is not touched.
void zorvDicomProcessor::clean()
{
    dicomFile.reset();
}

// The returned image belongs to dicomFile and lives until the next call or clean. The previous
// file is closed first, so one file at most is held in memory and a failed read leaves none open.
gdcm::Image* zorvDicomProcessor::createGDCMDicomReader(const std::string& fileName)
{
    zorvDicomProcessor::clean();
    // Set before the read, as the messages of later steps name the file through it.
    openFileName = fileName;
    const std::string failure = "zorvDicomProcessor::createGDCMDicomReader -> Failed to read: " + fileName;
    auto reader = std::make_unique<gdcm::ImageReader>();
    std::unique_ptr<std::istream> stream;
    // A valid file that holds no image makes the image reader fail, yet is let through here:
    // validateMediaStorageIsImage can then refuse it for what it is instead of reporting it as
    // unreadable.
    if (!zorvDicomFileCheck::read(fileName, *reader, stream) && !readAsNonImage(*reader))
        throw std::runtime_error(failure);
    dicomFile = std::make_unique<zorvDicomFileHandle>(std::move(reader), std::move(stream));
    return dicomFile->image;
}

bool zorvDicomProcessor::readAsNonImage(const gdcm::ImageReader& reader)
{
    // Without any element the read failed outright, and there is no storage class to ask for.
    if (reader.GetFile().GetDataSet().IsEmpty())
        return false;
    gdcm::MediaStorage mediaStorage;
    mediaStorage.SetFromFile(reader.GetFile());
    return !mediaStorage.IsUndefined() && !gdcm::MediaStorage::IsImage(mediaStorage);
}

// Returns false for a known storage class that is not an image, and throws when the class cannot
// be determined at all.
bool zorvDicomProcessor::validateMediaStorageIsImage(const gdcm::ImageReader* reader)
{
    gdcm::MediaStorage mediaStorage;
    mediaStorage.SetFromFile(reader->GetFile());
    if (mediaStorage.IsUndefined())
        throw std::runtime_error("zorvDicomProcessor::validateMediaStorageIsImage -> Unknown MediaStorage!");
    return gdcm::MediaStorage::IsImage(mediaStorage);
}

// Moves a buffer into a larger one and frees the old; from then on only the returned pointer may
// be used. A null result means that nothing was done and old still belongs to the caller.
char* zorvDicomProcessor::reallocMem(char* old, unsigned int oldLength, unsigned int newLength)
{
    if (!isConvertible(scalarType))
        return nullptr;
    // Buffers of 16-bit samples get an even size, so 1001 requested bytes become 1000.
    const unsigned int allocated = scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8
                                       ? newLength
                                       : newLength / 2 * 2;
    char* grown = new char[allocated];
    adviseHugePages(grown, allocated);
    // Only the old content is copied; the bytes after it are uninitialised until a slice is
    // written there.
    if (old)
        std::memcpy(grown, old, std::min(oldLength, allocated));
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
        // The file is opened and its storage class checked before createAcquisition, so a file
        // without an image never gets as far as a record.
        createGDCMDicomReader(path);
        if (!validateMediaStorageIsImage(dicomFile->reader.get())) {
            clean();
            throw std::runtime_error("zorvDicomProcessor::processDicomImage -> validateMediaStorageIsImage failed!");
        }
        createAcquisition();
        processDicomFile();
    }
    // Reached only when nothing above threw; dropUnfinished reads this flag to tell a finished
    // record from a partial one.
    processed = true;
}

void zorvDicomProcessor::printDicomInfo()
{
    const gdcm::DataSet& ds = *dicomFile->dataSet;
    const gdcm::Image& image = *dicomFile->image;
    std::cout << "************************* Dicom Info *************************" << std::endl;
    printPresent<0x0008, 0x9209>(ds, "Acquisition Contrast: ");
    printPresent<0x0008, 0x103E>(ds, "Serie Description: ");
    printPresent<0x0008, 0x0060>(ds, "Modality Name: ");
    printPresent<0x0010, 0x0010>(ds, "Patient Name: ");
    printPresent<0x0010, 0x0020>(ds, "Patient Code: ");
    const gdcm::Tag sliceLocation(0x0020, 0x1041);
    if (presentWithValue(ds, sliceLocation))
        std::cout << "Location :  " << static_cast<float>(decimalText(ds, sliceLocation)) << std::endl;
    std::cout << "Number Of Dimensions: " << image.GetNumberOfDimensions() << std::endl;
    std::cout << "Pixel Representation: " << image.GetPixelFormat().GetPixelRepresentation() << std::endl;
    // The number is the member that getPixelFormat set, while the name comes from the open image,
    // so the header has to be read before this dump.
    std::cout << "Scalar Type: " << scalarType << ", " << image.GetPixelFormat().GetScalarTypeAsString() << std::endl;
    std::cout << "PhotometricInterpretation: "
              << gdcm::PhotometricInterpretation::GetPIString(image.GetPhotometricInterpretation()) << std::endl;
    std::cout << std::string(62, '*') << std::endl;
}

// The present flag separates a missing element from an empty one, as both return an empty text.
// processDirectory depends on it: only a file that does state a modality can be refused for it.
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

bool zorvDicomProcessor::hasModality(gdcm::Reader* reader, const char* modality)
{
    bool present = false;
    const std::string value = modalityOf(reader->GetFile().GetDataSet(), &present);
    // A file without the element matches nothing, not even an empty modality.
    return present && value == modality;
}

// Other files in the directory are passed over in silence, but a malformed DICOM file stops the
// whole load, since leaving it out would yield a volume with a slice missing. The order of the
// listing is kept.
std::vector<std::string> zorvDicomProcessor::dicomFilesOf(const std::vector<std::string>& listing)
{
    std::vector<std::string> files;
    files.reserve(listing.size());
    for (const std::string& name : listing) {
        switch (zorvDicomFileCheck::check(name)) {
        case zorvDicomFileCheck::NOT_DICOM:
            break;
        case zorvDicomFileCheck::MALFORMED:
            throw std::runtime_error("zorvDicomProcessor::createGDCMDicomReader -> Failed to read: " + name);
        case zorvDicomFileCheck::READABLE:
            files.push_back(name);
            break;
        }
    }
    return files;
}

// ---------------------------------------------------------------- header

template <class Record> void zorvDicomProcessor::getPatientInfo(Record& record)
{
    const gdcm::DataSet& ds = *dicomFile->dataSet;
    bool hasModalityElement = false;
    const std::string modality = modalityOf(ds, &hasModalityElement);
    if (hasModalityElement) {
        gdcm::Attribute<0x0008, 0x9209> contrast{};
        // Modality "MR" with contrast "T1" gives "MR-T1"; a contrast element that is present but
        // empty still adds the dash and gives "MR-".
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
        // "19700131" gives "31/01/1970". Six characters are the least that keeps substr(6, 2) from
        // throwing: "197001" has an empty day and gives "/01/1970".
        if (s.size() >= 6)
            record.setPatientBirthDate(s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4));
    }
    setText<0x0008, 0x1030>(ds, record, &Record::setStudyDescription);
}

template <class Record> void zorvDicomProcessor::getImageOrigin(Record& record)
{
    const gdcm::Image& image = *dicomFile->image;
    gdcm::Attribute<0x0020, 0x0032> position{};
    // A flat image takes its position from its own element. Volumes, and flat images without a
    // readable position, take the origin GDCM worked out.
    if (image.GetNumberOfDimensions() == 2 && readAttribute(*dicomFile->dataSet, position)) {
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, position.GetValue(i));
        return;
    }
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, image.GetOrigin(i));
}

template <class Record> void zorvDicomProcessor::getPixelSpacing(Record& record)
{
    const gdcm::DataSet& ds = *dicomFile->dataSet;
    const gdcm::Image& image = *dicomFile->image;
    if (image.GetNumberOfDimensions() == 3) {
        for (unsigned short i = 0; i < 3; ++i)
            record.setPixelSpacing(i, image.GetSpacing(i));
    } else {
        // Pixel Spacing holds the distance between rows first, so the
        // spacing along x (between columns) is its second value.
        gdcm::Attribute<0x0028, 0x0030> spacing{};
        if (readAttribute(ds, spacing)) {
            // A stored pair of 0.5 and 0.7 thus gives 0.7 along x and 0.5 along y.
            record.setPixelSpacing(0, static_cast<float>(spacing.GetValue(1)));
            record.setPixelSpacing(1, static_cast<float>(spacing.GetValue(0)));
        } else {
            record.setPixelSpacing(0, static_cast<float>(image.GetSpacing(0)));
            record.setPixelSpacing(1, static_cast<float>(image.GetSpacing(1)));
        }
        // A single slice says nothing reliable about its neighbours, so 1 stands in until
        // takeSliceSpacing measures the real distance in a directory series.
        record.setPixelSpacing(2, 1.0);
    }
    // Reached only by volumes, since flat images were just given 1. A z spacing of practically
    // zero would collapse the volume, so the slice thickness replaces it, or the spacing between
    // slices when there is no thickness; with neither it stays.
    if (std::fabs(record.getPixelSpacing(2)) < 1e-7) {
        const gdcm::Tag sliceThickness(0x0018, 0x0050);
        const gdcm::Tag spacingBetweenSlices(0x0018, 0x0088);
        if (presentWithValue(ds, sliceThickness))
            record.setPixelSpacing(2, decimalText(ds, sliceThickness));
        else if (presentWithValue(ds, spacingBetweenSlices))
            record.setPixelSpacing(2, decimalText(ds, spacingBetweenSlices));
    }
}

template <class Record> void zorvDicomProcessor::getPixelFormat(Record& record)
{
    const gdcm::PixelFormat& format = dicomFile->image->GetPixelFormat();
    record.setSamplesPerPixel(format.GetSamplesPerPixel());
    record.setBitsAllocated(format.GetBitsAllocated());
    record.setBitsStored(format.GetBitsStored());
    record.setHighBit(format.GetHighBit());
    // Kept in the object rather than in the record: the conversion, sliceFits, the buffer growth
    // and the signed shift all go by it.
    scalarType = static_cast<int>(format.GetScalarType());
}

template <class Record> void zorvDicomProcessor::getOrientation(Record& record)
{
    double r[3];
    double c[3];
    gdcm::Attribute<0x0020, 0x0037> orientation{};
    // The six values are the direction of a row followed by that of a column, in the element as in
    // GDCM's own cosines, so both sources are split alike.
    if (readAttribute(*dicomFile->dataSet, orientation)) {
        for (int i = 0; i < 3; ++i) {
            r[i] = orientation.GetValue(i);
            c[i] = orientation.GetValue(i + 3);
        }
    } else {
        const double* cosines = dicomFile->image->GetDirectionCosines();
        for (int i = 0; i < 3; ++i) {
            r[i] = cosines[i];
            c[i] = cosines[i + 3];
        }
    }
    // The normal is the cross product row x column: (1,0,0) and (0,1,0) give (0,0,1).
    // takeSliceSpacing later measures the distance between slices along it and may turn it round.
    const double n[3] = {r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0]};
    for (unsigned short i = 0; i < 3; ++i) {
        record.setDirCos(0, i, r[i]);
        record.setDirCos(1, i, c[i]);
        record.setDirCos(2, i, n[i]);
    }
}

template <class Record> void zorvDicomProcessor::getRescaleSlopeIntercept(Record& record)
{
    const gdcm::DataSet& ds = *dicomFile->dataSet;
    const gdcm::Tag slopeTag(0x0028, 0x1053);
    const gdcm::Tag interceptTag(0x0028, 0x1052);
    // A missing or empty element falls back on the value GDCM holds for the image.
    const double slope = presentWithValue(ds, slopeTag) ? decimalText(ds, slopeTag) : dicomFile->image->GetSlope();
    record.setRescaleSlope(static_cast<float>(slope));
    if (record.getRescaleSlope() < 1.0f)
        record.setRescaleSlope(1.0f);
    const double intercept =
        presentWithValue(ds, interceptTag) ? decimalText(ds, interceptTag) : dicomFile->image->GetIntercept();
    record.setRescaleIntercept(static_cast<float>(intercept));
}

// ---------------------------------------------------------------- voxels

void zorvDicomProcessor::fillRecordFromFile(zorvAcquisition& record, const std::string& prefix)
{
    // Checked before the record is changed, so a file without a series identifier leaves it as it
    // was.
    if (!dicomFile->dataSet->FindDataElement(SERIES_INSTANCE_UID))
        throw std::runtime_error(prefix + "Series Instance UID attribute not found!");
    record.path = path;
    getPatientInfo(record);
    const gdcm::Image& image = *dicomFile->image;
    const unsigned int* dims = image.GetDimensions();
    // A two-dimensional image is one slice; a directory series sets its own
    // slice count afterwards.
    const unsigned int frames = image.GetNumberOfDimensions() == 3 ? dims[2] : 1;
    const unsigned int limit = std::numeric_limits<std::uint16_t>::max();
    // The record holds 16-bit dimensions: 65536 would wrap to 0 in the casts below, so anything
    // above 65535 is refused along with zero.
    if (dims[0] == 0 || dims[1] == 0 || frames == 0 || dims[0] > limit || dims[1] > limit || frames > limit)
        throw std::runtime_error(prefix + "Can't process Pixel Data!");
    record.setDimensions(0, static_cast<std::uint16_t>(dims[0]));
    record.setDimensions(1, static_cast<std::uint16_t>(dims[1]));
    record.setDimensions(2, static_cast<std::uint16_t>(frames));
    // These calls come before the voxels for a reason: the conversion needs scalarType and the
    // stored bits from getPixelFormat, and the slope and intercept for the range it reports.
    getImageOrigin(record);
    getPixelSpacing(record);
    getPixelFormat(record);
    getOrientation(record);
    getRescaleSlopeIntercept(record);
    char* buffer = nullptr;
    unsigned int length = 0;
    if (!processPixelData(&buffer, &length))
        throw std::runtime_error(prefix + "Can't process Pixel Data!");
    record.setImageBuffer(buffer);
    record.setImageBufferLength(length);
}

// Little-endian raw Pixel Data is taken as stored: GDCM's reader holds it
// in host order already. Everything else (big-endian, compressed,
// subsampled colour) comes through GDCM's decoder, which swaps and
// decompresses. Either way exactly the bytes the dimensions describe;
// raw Pixel Data shorter than that is refused before anything reads past it.
zorvDicomProcessor::PixelBytes zorvDicomProcessor::pixelBytes() const
{
    const gdcm::Image& image = *dicomFile->image;
    PixelBytes bytes;
    const std::uint64_t length = image.GetBufferLength();
    // Buffer lengths are 32-bit throughout, so a larger image is refused. The empty result tells
    // the caller so, and convertPixelData turns it into false.
    if (length == 0 || length > std::numeric_limits<std::uint32_t>::max())
        return bytes;
    const gdcm::ByteValue* raw = image.GetDataElement().GetByteValue();
    // Applies to uncompressed data only; fragments of a compressed image give no byte value here,
    // and their length says nothing about the decoded size.
    if (raw && raw->GetLength() < storedLengthOf(image, length))
        throw std::runtime_error("zorvDicomProcessor::processPixelData -> The Pixel Data of " + openFileName +
                                 " is shorter than its dimensions need!");
    const gdcm::TransferSyntax& syntax = image.GetTransferSyntax();
    const bool asStored = raw && !syntax.IsEncapsulated() && syntax.GetSwapCode() == gdcm::SwapCode::LittleEndian &&
                          storedLengthOf(image, length) == length;
    if (asStored) {
        // Points into the open file without a copy, so the bytes must be used before dicomFile is
        // replaced or cleaned.
        bytes.data = raw->GetPointer();
        bytes.length = length;
        return bytes;
    }
    // The decoder needs the full decoded length in place before it writes. If it fails, a fresh
    // empty result is returned so that no partly written bytes are taken for voxels.
    bytes.decoded.resize(length);
    if (!image.GetBuffer(bytes.decoded.data()))
        return PixelBytes();
    bytes.data = bytes.decoded.data();
    bytes.length = length;
    return bytes;
}

// Slices of one series may each have their own rescale values. An element that is absent or
// unreadable leaves the record's present value, which can come from an earlier slice.
void zorvDicomProcessor::refreshRescale(zorvAcquisition& record) const
{
    const gdcm::DataSet& ds = *dicomFile->dataSet;
    gdcm::Attribute<0x0028, 0x1052> intercept{};
    if (readAttribute(ds, intercept))
        record.setRescaleIntercept(static_cast<float>(intercept.GetValue()));
    gdcm::Attribute<0x0028, 0x1053> slope{};
    if (readAttribute(ds, slope))
        record.setRescaleSlope(static_cast<float>(slope.GetValue()));
}

// Converts the open file's pixels into a new[] buffer that the caller owns, and widens the
// record's range by their values. On false, buffer and length are left untouched. The rule and
// refresh arguments matter only for 16-bit samples.
bool zorvDicomProcessor::convertPixelData(zorvAcquisition& record, SampleRule rule, bool refresh, char** buffer,
                                          unsigned int* length)
{
    if (!isConvertible(scalarType))
        return false;
    const PixelBytes input = pixelBytes();
    if (input.length == 0)
        return false;
    if (scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8) {
        // The bytes stay as stored; only the range is rescaled. Every distinct
        // byte is rescaled once.
        const float slope = record.getRescaleSlope();
        const float intercept = record.getRescaleIntercept();
        // Marking which byte values occur limits the float arithmetic to 256 rounds, however many
        // voxels there are.
        bool seen[256] = {};
        const auto* stored = reinterpret_cast<const unsigned char*>(input.data);
        for (std::size_t i = 0; i < input.length; ++i)
            seen[stored[i]] = true;
        for (int b = 0; b < 256; ++b) {
            if (!seen[b])
                continue;
            // A signed byte is reinterpreted before rescaling: 200 counts as -56. With slope 2 and
            // intercept -10, an unsigned 100 widens the range to include 190 while the stored byte
            // remains 100.
            const int value = scalarType == gdcm::PixelFormat::INT8 ? static_cast<signed char>(b) : b;
            widenRange(record, truncateToInt(slope * static_cast<float>(value) + intercept));
        }
        char* out = new char[input.length];
        std::memcpy(out, input.data, input.length);
        *buffer = out;
        *length = static_cast<unsigned int>(input.length);
        return true;
    }
    // Has to precede the reading of slope and intercept below, or the slice would be converted
    // with the values of the one before it.
    if (refresh)
        refreshRescale(record);
    // Clamped to 1 through 16 because the shifts below would be undefined for a count outside that
    // range.
    const unsigned int stored = std::min<unsigned int>(std::max<unsigned int>(record.getBitsStored(), 1), 16);
    // Twelve stored bits give the mask 0x0FFF and the sign bit 0x0800. Whatever sits above them in
    // the 16-bit word is dropped, and a signed raw value of 0x0FFF becomes 4095 - 4096 = -1.
    const unsigned int mask = 0xFFFFu >> (16 - stored);
    const unsigned int signBit = 1u << (stored - 1);
    const bool signedSamples = isSigned(scalarType);
    const float slope = record.getRescaleSlope();
    const float intercept = record.getRescaleIntercept();
    // An odd byte at the end belongs to no sample and is dropped.
    const std::size_t count = input.length / 2;
    auto out = std::make_unique<char[]>(count * 2);
    auto* samples = reinterpret_cast<std::uint16_t*>(out.get());
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data);
    int lowest = std::numeric_limits<int>::max();
    int highest = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned int raw = (bytes[2 * i] | bytes[2 * i + 1] << 8) & mask;
        // Signed samples are sign-extended from their high bit.
        const int value = signedSamples && (raw & signBit) ? int(raw) - int(signBit << 1) : int(raw);
        int result = value;
        // STORED keeps the plain sample value; the other rules store the rescaled one. The
        // reporting rule differs only in the messages it writes for unsigned samples outside 0 to
        // 65535, not in the result.
        if (rule != SampleRule::STORED) {
            const float v = static_cast<float>(value) * slope + intercept;
            if (rule == SampleRule::RESCALED_REPORTING_RANGE && !signedSamples) {
                if (v > 65535.0f)
                    std::cerr << "maior que o limite" << std::endl;
                if (v < 0.0f)
                    std::cerr << "menor que o limite" << std::endl;
            }
            result = truncateToInt(v);
        }
        // The low 16 bits are kept, so -1000 is stored as 64536, while the range is taken from the
        // full int. shiftSignedIntoUnsignedRange needs both: the true minimum, and samples that
        // wrap back when the offset is added.
        samples[i] = static_cast<std::uint16_t>(static_cast<unsigned int>(result));
        lowest = std::min(lowest, result);
        highest = std::max(highest, result);
    }
    // Without samples, lowest and highest still hold their starting extremes, which would stretch
    // the range over all ints.
    if (count > 0) {
        widenRange(record, lowest);
        widenRange(record, highest);
    }
    *buffer = out.release();
    *length = static_cast<unsigned int>(count * 2);
    return true;
}

// Runs once over the finished volume, not per slice, because all slices must move by the same
// offset, which is known only after the last one.
void zorvDicomProcessor::shiftSignedIntoUnsignedRange(zorvAcquisition& record, bool adjustIntercept) const
{
    if (scalarType != gdcm::PixelFormat::INT16 || record.getUmin() >= 0)
        return;
    const int offset = -record.getUmin();
    auto* samples = reinterpret_cast<std::uint16_t*>(record.getImageBuffer());
    const std::size_t count = record.getImageBufferLength() / 2;
    // The sum wraps at 16 bits, and that is what makes it work: with a minimum of -1000 the offset
    // is 1000, and the stored 64536 becomes 65536, kept as 0. A maximum of 3000 becomes 4000.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::uint16_t>(samples[i] + offset);
    record.setUmax(record.getUmax() + offset);
    record.setUmin(0);
    // Compensates the shift: with slope 1, intercept 0 and offset 1000 the intercept becomes
    // -1000, so a shifted sample still rescales to the value it had before.
    if (adjustIntercept)
        record.setRescaleIntercept(record.getRescaleIntercept() -
                                   record.getRescaleSlope() * static_cast<float>(offset));
}

// The returned pointer is only a view; the unique_ptr passed in owns the record and drops any it
// held before.
zorvAcquisition* zorvDicomProcessor::startRecord(std::unique_ptr<zorvAcquisition>& record, int type) const
{
    record = std::make_unique<zorvAcquisition>();
    record->type = type;
    // The range starts inverted, the maximum lowest and the minimum highest, so that the first
    // value given to widenRange becomes both ends.
    record->setUmax(std::numeric_limits<int>::min());
    record->setUmin(std::numeric_limits<int>::max());
    return record.get();
}

// After a successful load the record is let go without being deleted, so it lives on for whoever
// holds the raw pointer and has to be freed there. A load that did not finish deletes it here.
void zorvDicomProcessor::dropUnfinished(std::unique_ptr<zorvAcquisition>& record) const
{
    if (processed)
        (void)record.release();
    else
        record.reset();
}

void zorvDicomProcessor::finishDirectoryVolume(zorvAcquisition& record, const std::string& prefix,
                                               bool adjustIntercept, bool dump) const
{
    // The first factor is widened so that the whole product is computed in 64 bits; three 16-bit
    // dimensions can exceed 32.
    const std::uint64_t voxels = std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                 record.getDimensions(2);
    // 512 x 512 x 100 voxels of 16 bits need 52428800 bytes. A shorter buffer is refused before
    // the shift and the reorientation work through it.
    const std::uint64_t needed = voxels * (record.getBitsAllocated() / 8);
    if (!record.getImageBuffer() || voxels == 0 || record.getImageBufferLength() < needed)
        throw std::runtime_error(prefix + "Can't process Pixel Data!");
    // The shift comes first so that the dump shows the final range, while its geometry is still
    // that of the file, before the reorientation.
    shiftSignedIntoUnsignedRange(record, adjustIntercept);
    if (dump)
        record.printAttributes();
    zorvReorientImageVolumeToLPS::reorient(&record);
}

// ---------------------------------------------------------------- series

bool zorvDicomProcessor::sortFunc(const gdcm::DataSet& a, const gdcm::DataSet& b)
{
    // Trigger time decides first, then slice location. A tag counts only when both data sets hold
    // a value and the values differ; a tie or a gap passes the decision on to the next rule.
    const gdcm::Tag numeric[] = {gdcm::Tag(0x0018, 0x1060), gdcm::Tag(0x0020, 0x1041)};
    for (const gdcm::Tag& tag : numeric) {
        if (presentWithValue(a, tag) && presentWithValue(b, tag)) {
            const double va = decimalText(a, tag);
            const double vb = decimalText(b, tag);
            if (!(va == vb))
                return va < vb;
        }
    }
    const gdcm::Tag instance(0x0020, 0x0013);
    if (presentWithValue(a, instance) && presentWithValue(b, instance)) {
        // Compared as numbers, since as texts "10" would sort before "9".
        const int ia = std::atoi(rawText(a.GetDataElement(instance)).c_str());
        const int ib = std::atoi(rawText(b.GetDataElement(instance)).c_str());
        if (ia != ib)
            return ia < ib;
    }
    gdcm::Attribute<0x0020, 0x0032> pa{};
    gdcm::Attribute<0x0020, 0x0032> pb{};
    if (readAttribute(a, pa) && readAttribute(b, pb)) {
        // apart holds the one axis along which the positions differ, and becomes 3 as soon as a
        // second one does; close counts the axes that agree. Positions (0,0,5) and (0,0,10) give
        // apart 2 and close 2, so the first slice goes in front.
        int apart = -1;
        int close = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = std::fabs(pa.GetValue(i) - pb.GetValue(i));
            if (d > 0.00001)
                apart = apart == -1 ? i : 3;
            else if (d < 0.00001)
                ++close;
        }
        if (apart >= 0 && apart < 3 && close == 2)
            return pa.GetValue(apart) < pb.GetValue(apart);
    }
    // Ends the load rather than guess an order: reached for slices at the same position, and for
    // those that differ along several axes, when no earlier rule separated them.
    throw std::runtime_error("zorvDicomProcessor::sortFunc -> There is no other sorting rule! ");
}

// Never returns, so callers rely on it to leave their own function too. The open file is closed
// before the exception goes out.
void zorvDicomProcessor::failDirectory(const std::string& message)
{
    clean();
    throw std::runtime_error(DIRECTORY_PREFIX + message);
}

// The z spacing comes from the first two slices. When the slices run against
// the normal (row x column), the normal of the record is turned round, so
// the stacked volume keeps its true geometry instead of being mirrored.
void zorvDicomProcessor::takeSliceSpacing(zorvAcquisition& record) const
{
    // Called with the second slice open while the record still has the first one's origin. Without
    // a readable position the z spacing stays as the first slice set it.
    gdcm::Attribute<0x0020, 0x0032> position{};
    if (!readAttribute(*dicomFile->dataSet, position))
        return;
    // The step between the two positions is projected on the normal, so slices shifted sideways
    // are not measured too far apart. From z 0 to z -3 with normal (0,0,1) the step is -3: the
    // spacing becomes 3 and the normal (0,0,-1).
    double step = 0;
    for (unsigned short i = 0; i < 3; ++i)
        step += (position.GetValue(i) - record.getOrigin(i)) * record.getDirCos(2, i);
    record.setPixelSpacing(2, std::fabs(step));
    if (step < 0)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
}

// A later slice must match the first one's frame size and pixel format:
// the stacking copies its bytes after the ones already there and the
// volume's dimensions are the first slice's.
bool zorvDicomProcessor::sliceFits(const zorvAcquisition& record) const
{
    // scalarType still describes the first slice, because later slices do not go through
    // getPixelFormat here.
    const gdcm::Image& image = *dicomFile->image;
    const gdcm::PixelFormat& format = image.GetPixelFormat();
    return image.GetDimension(0) == record.getDimensions(0) && image.GetDimension(1) == record.getDimensions(1) &&
           static_cast<int>(format.GetScalarType()) == scalarType &&
           format.GetSamplesPerPixel() == record.getSamplesPerPixel();
}

// Appends the open file's voxels to the volume. sliceCount is the number of slices already in it,
// so 1 means that this is the second; allocated is the buffer's capacity, which may exceed the
// length the record states.
void zorvDicomProcessor::stackSlice(zorvAcquisition& record, unsigned int sliceCount, std::uint64_t& allocated,
                                    std::uint64_t expected)
{
    if (sliceCount == 1)
        takeSliceSpacing(record);
    if (!sliceFits(record))
        failDirectory("The file " + openFileName + " does not fit the volume: its slices differ in size or pixel format!");
    char* slice = nullptr;
    unsigned int length = 0;
    if (!processPixelData(&slice, &length))
        failDirectory("Can't process Pixel Data from de the file " + openFileName);
    // Frees the slice's own buffer on every way out, including the exceptions failDirectory throws
    // below.
    const std::unique_ptr<char[]> owned(slice);
    const std::uint64_t used = record.getImageBufferLength();
    const std::uint64_t total = used + length;
    // Both limits come from the record's types: a 32-bit buffer length and a 16-bit slice count,
    // this slice included.
    if (total > std::numeric_limits<std::uint32_t>::max() ||
        sliceCount + 1 > std::numeric_limits<std::uint16_t>::max())
        failDirectory("The volume is too large to be loaded!");
    if (total > allocated) {
        // Grows to hold every slice still expected at once, so the volume is
        // not copied again for each slice.
        const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
        // With a first slice of 524288 bytes and 100 expected, the second slice raises the
        // capacity to 52428800 at once and the rest fit in. Should more arrive than expected, the
        // capacity doubles instead, up to the 32-bit limit.
        allocated = std::max(total, std::min(std::max(expected, allocated * 2), limit));
        char* grown = reallocMem(record.getImageBuffer(), static_cast<unsigned int>(used),
                                 static_cast<unsigned int>(allocated));
        if (!grown)
            failDirectory("Can't realloc memory!");
        // reallocMem has already freed the old buffer, so the record must get the new one before
        // anything else touches it.
        record.setImageBuffer(grown);
    }
    std::memcpy(record.getImageBuffer() + used, owned.get(), length);
    record.setImageBufferLength(static_cast<std::uint32_t>(total));
}

// Stacks one series of the directory into record. It must be the same record that processDicomFile
// fills, because its buffer length is read right after the first slice.
template <class Record> void zorvDicomProcessor::processDirectory(Record& record)
{
    // Declared first, so its destructor marks the progress as complete on a normal return and on
    // any exception below.
    const ProgressEnd progressEnd;
    gdcm::Directory directory;
    // The second argument makes the search descend into subdirectories, so their files are
    // candidates for the volume too.
    const unsigned int listed = directory.Load(path, true);
    const std::vector<std::string> files = dicomFilesOf(directory.GetFilenames());

    gdcm::Sorter sorter;
    sorter.SetSortFunction(sortFunc);
    sorter.SetTagsToRead({gdcm::Tag(0x0018, 0x1060), gdcm::Tag(0x0020, 0x1041), gdcm::Tag(0x0020, 0x0013),
                          IMAGE_POSITION});
    if (!sorter.StableSort(files)) {
        // The sorter does not say which file it failed on, so each is read again to name the
        // culprit. The general message is left for the case where every one of them can be read.
        for (const std::string& name : files) {
            gdcm::Reader reader;
            reader.SetFileName(name.c_str());
            if (!reader.Read())
                throw std::runtime_error("zorvDicomProcessor::createGDCMDicomReader -> Failed to read: " + name);
        }
        throw std::runtime_error(DIRECTORY_PREFIX + std::string("Can't sort the files of ") + path + "!");
    }
    const std::vector<std::string> sorted = sorter.GetFilenames();
    std::cout << "Sorter:" << std::endl;
    std::cout << "number of files:" << listed << std::endl;

    gdcm::Scanner scanner;
    scanner.AddTag(SERIES_INSTANCE_UID);
    scanner.Scan(sorted);
    std::set<std::string> uids;
    // Trimmed before insertion, so that one series written with different padding is not counted
    // as two.
    for (const std::string& name : sorted)
        if (const char* value = scanner.GetValue(name.c_str(), SERIES_INSTANCE_UID))
            uids.insert(trimmedUid(value));
    std::cout << "There are " << uids.size() << " different volume data" << std::endl;
    zorvControl::m_progressLabel = "loading all files in current directory: " + path;
    zorvControl::m_progressFactor = 0;
    if (sorted.empty())
        throw std::runtime_error(DIRECTORY_PREFIX + std::string("No DICOM file found in ") + path + "!");
    // The set is ordered as text, so the series loaded is the first in that order, not the first
    // found or the largest: "1.2.10" comes before "1.2.9". Without any identifier it is empty.
    const std::string kept = uids.empty() ? std::string() : *uids.begin();
    if (!uids.empty())
        std::cout << "Serie: " << kept << std::endl;

    std::uint64_t expectedSlices = 0;
    for (const std::string& name : sorted) {
        const char* value = scanner.GetValue(name.c_str(), SERIES_INSTANCE_UID);
        // Files without an identifier are counted because the loop below does not skip them
        // either. The count only sizes the buffer in advance; the slices really stacked are
        // counted separately.
        if (!value || trimmedUid(value) == kept)
            ++expectedSlices;
    }
    std::uint64_t allocated = 0;
    std::uint64_t expected = 0;
    unsigned int examined = 0;
    unsigned int slices = 0;
    for (const std::string& name : sorted) {
        ++examined;
        createGDCMDicomReader(name);
        if (!validateMediaStorageIsImage(dicomFile->reader.get()))
            failDirectory("validateMediaStorageIsImage failed!");
        bool modalityPresent = false;
        const std::string modality = modalityOf(*dicomFile->dataSet, &modalityPresent);
        // A file that states no modality is let through; one that states a modality this processor
        // cannot handle ends the whole load.
        if (!canHandleFile() && modalityPresent)
            failDirectory("A file of modality " + modality + " was found in this directory!");
        // Files of other series are passed over only after the checks above, so even they must be
        // images of a modality that can be handled.
        if (dicomFile->dataSet->FindDataElement(SERIES_INSTANCE_UID) && seriesUidOf(*dicomFile->dataSet) != kept)
            continue;
        // The first slice goes through the same path as a single file and fixes the header, frame
        // size and pixel format that the later ones are measured against.
        if (slices == 0) {
            processDicomFile();
            allocated = record.getImageBufferLength();
            expected = expectedSlices * allocated;
        } else {
            stackSlice(record, slices, allocated, expected);
        }
        ++slices;
        zorvControl::m_progressLabel = name;
        // Counts files examined, skipped ones included, so the fraction fits the full list: the
        // 50th of 200 gives 0.25.
        zorvControl::m_progressFactor = static_cast<float>(examined) / static_cast<float>(sorted.size());
    }
    // Replaces the depth taken from the first file. The cast loses nothing, as stackSlice refuses
    // a slice beyond 65535.
    record.setDimensions(2, static_cast<std::uint16_t>(slices));
}

// The template bodies are visible only here, so the versions used elsewhere must be instantiated
// explicitly; another record type would need its own set of these lines to link.
template void zorvDicomProcessor::processDirectory<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPatientInfo<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getImageOrigin<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPixelSpacing<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getPixelFormat<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getOrientation<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomProcessor::getRescaleSlopeIntercept<zorvAcquisition>(zorvAcquisition&);
