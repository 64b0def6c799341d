#include "zorvDicomHeaderExtraction.h"

#include "zorvAcquisition.h"
#include "zorvCharacterSet.h"
#include "zorvDecimalString.h"
#include "zorvDetectorInformation.h"
#include "zorvDicomAttributes.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomHelperReplyCheck.h"
#include "zorvDicomText.h"
#include "zorvFrameValues.h"
#include "zorvPixelSpacingSource.h"
#include "zorvRegionSpacing.h"
#include "zorvSeriesGeometry.h"
#include "zorvSliceDepth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// The texts of the record, decoded by the file's character sets, with a
// warning for each that is not valid in them and for terms of its Specific
// Character Set that its texts could not be read by.
class RecordTexts {
public:
    RecordTexts(const zorvDicomFileHandle& file, const std::string& fileName)
        : dataSet(file.dataSet), characterSet(zorvCharacterSet::of(file.walk.facts)), fileName(fileName)
    {
    }

    // An optional text: set from a present element (empty when the element
    // is), left unset when the element is absent. Of several values, the
    // first counts, as of a text of one value that holds backslashes.
    template <std::uint16_t Group, std::uint16_t Element, class Record>
    void set(Record& record, void (Record::*setter)(const std::string&))
    {
        if (dataSet.FindDataElement(gdcm::Tag(Group, Element)))
            (record.*setter)(firstValue(
                checked(Group, Element, zorvDicomAttributes::text<Group, Element>(dataSet, characterSet), textSet())));
    }

    // A value of the default repertoire, such as a code or a date.
    std::string plain(std::uint16_t group, std::uint16_t element, const std::string& value)
    {
        return checked(group, element, characterSet.decode(value, zorvCharacterSet::Kind::DEFAULT), "ASCII");
    }

    template <std::uint16_t Group, std::uint16_t Element>
    std::string plainFirstValue()
    {
        return firstValue(
            checked(Group, Element, zorvDicomAttributes::text<Group, Element>(dataSet, characterSet), "ASCII"));
    }

    template <class Record>
    void warn(Record& record) const
    {
        for (const std::string& warning : invalid)
            record.addLoadWarning(warning);
        if (!outsideAscii)
            return;
        const std::string declared = "The Specific Character Set of " + fileName + " gives \"";
        for (const zorvCharacterSet::Respelt& term : characterSet.respelt())
            record.addLoadWarning(declared + zorvDicomText::textInMessage(term.given) +
                                  "\", which the viewer reads as the defined term " + term.taken + ".");
        for (const std::string& term : characterSet.unknown())
            record.addLoadWarning(declared + zorvDicomText::textInMessage(term) +
                                  "\", which names no character set the viewer knows: where it is the first term, "
                                  "the file's texts are read as ASCII, every other byte shown as a replacement "
                                  "character.");
    }

private:
    // set: the character set the text is written in, as a warning names it.
    std::string checked(std::uint16_t group, std::uint16_t element, const zorvCharacterSet::Text& text,
                        const std::string& set)
    {
        outsideAscii = outsideAscii || !text.valid || std::any_of(text.utf8.begin(), text.utf8.end(), [](char c) {
                           return static_cast<unsigned char>(c) >= 0x80;
                       });
        if (!text.valid)
            for (const zorvDicomHeader::Wanted& wanted : zorvDicomHeader::wanted())
                if (wanted.group == group && wanted.element == element)
                    invalid.push_back("The " + std::string(wanted.name) + " of " + fileName +
                                      " holds bytes that are not characters of its character set (" + set +
                                      "): they are shown as replacement characters.");
        return text.utf8;
    }

    std::string textSet() const { return zorvDicomText::textInMessage(characterSet.readAs()); }

    // Leading blanks skipped, up to the first backslash.
    // Without the blanks around it: the padding to an even length is no
    // part of a value, and a text shown right-aligned would end a cell
    // short of its margin.
    static std::string firstValue(const std::string& text)
    {
        const std::size_t start = std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size());
        const std::string value = text.substr(start, text.find('\\', start) - start);
        return value.substr(0, value.find_last_not_of(std::string(" \t\n\v\f\r\0", 7)) + 1);
    }

    const gdcm::DataSet& dataSet;
    const zorvCharacterSet characterSet;
    const std::string& fileName;
    std::vector<std::string> invalid;
    bool outsideAscii = false;
};

} // namespace

zorvDicomHeaderExtraction::zorvDicomHeaderExtraction(const zorvDicomFileHandle& file, const std::string& fileName)
    : file(file), fileName(fileName)
{
}

void zorvDicomHeaderExtraction::refuseUnconfirmed(const char* step, const std::string& fileName, const std::string& why)
{
    if (!why.empty())
        throw std::runtime_error("zorvDicomProcessor::" + std::string(step) + " -> Failed to read: " + fileName + ": " +
                                 why);
}

template <class Record>
void zorvDicomHeaderExtraction::getPatientInfo(Record& record) const
{
    const gdcm::DataSet& ds = file.dataSet;
    RecordTexts texts(file, fileName);
    bool hasModalityElement = false;
    const std::string modality = zorvDecimalString::unpadded(
        texts.plain(0x0008, 0x0060, zorvDicomAttributes::modalityOf(ds, &hasModalityElement)));
    if (hasModalityElement) {
        if (ds.FindDataElement(gdcm::Tag(0x0008, 0x9209)))
            record.modality = modality + "-" + texts.plainFirstValue<0x0008, 0x9209>();
        else
            record.modality = modality;
    }
    texts.set<0x0008, 0x0080>(record, &Record::setInstitutionName);
    texts.set<0x0008, 0x1090>(record, &Record::setManufacturesModel);
    texts.set<0x0008, 0x103E>(record, &Record::setSeriesDescription);
    texts.set<0x0010, 0x0020>(record, &Record::setPatientID);
    const gdcm::Tag birthDate(0x0010, 0x0030);
    if (zorvDicomAttributes::presentWithValue(ds, birthDate)) {
        // YYYYMMDD becomes DD/MM/YYYY; a value too short to hold a year and
        // a month is malformed and leaves the date unset.
        const std::string s = zorvDicomAttributes::rawText(ds.GetDataElement(birthDate));
        if (s.size() >= 6)
            record.setPatientBirthDate(
                texts.plain(0x0010, 0x0030, s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4)));
    }
    texts.set<0x0008, 0x1030>(record, &Record::setStudyDescription);
    texts.warn(record);
}

// A slice, and the first frame of a classic multi-frame file, lie where
// the file's Image Position puts them; the frames of one with functional
// groups, where those put them. GDCM's origin stands in only where the file
// gives none of these, nor an NM image's Detector Information, and must
// then be one the file gives or GDCM's default.
template <class Record>
void zorvDicomHeaderExtraction::getImageOrigin(Record& record) const
{
    const zorvDicomHeader& image = *file.header;
    const zorvDicomFileFacts& facts = file.walk.facts;
    // A multi-frame file's own Image Position at its top level places its
    // first frame, whatever its SOP class: GDCM looks for an NM file's
    // position in its Detector Information only.
    gdcm::Attribute<0x0020, 0x0032> position{};
    if ((!file.multiFrame() || !zorvFrameValues::placedByFrames(facts)) &&
        zorvDicomAttributes::read(file.dataSet, position)) {
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, position.GetValue(i));
        return;
    }
    // The first stored frame's position (placeFrames moves it to the first
    // frame along the normal); where no frame gives one, nothing is known.
    if (zorvFrameValues::placedByFrames(facts)) {
        std::vector<double> numbers;
        const zorvDicomFileFacts::Value& first =
            zorvFrameValues::of(facts, firstFrame, &zorvFrameValues::Geometry::position, facts.imagePosition);
        const bool placed = first.present && zorvDecimalString::numbers(first.bytes, numbers) && numbers.size() == 3;
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, placed ? numbers[i] : 0.0);
        return;
    }
    const std::vector<double> detector = zorvDetectorInformation::position(facts);
    if (!detector.empty()) {
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, detector[i]);
        return;
    }
    refuseUnconfirmed("getImageOrigin", fileName, zorvDicomHelperReplyCheck::unconfirmedOrigin(image, facts));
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
template <class Record>
void zorvDicomHeaderExtraction::getPixelSpacing(Record& record)
{
    const gdcm::DataSet& ds = file.dataSet;
    const zorvDicomHeader& image = *file.header;
    // GDCM's fallback for such a value is read from memory it never set.
    if (zorvDicomAttributes::holdsNonFiniteNumber(ds, gdcm::Tag(0x0028, 0x0030)))
        throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The Pixel Spacing of " + fileName +
                                 " is not a number!");
    refuseUnusablePixelSpacing();
    std::vector<double> listed;
    const bool usable = zorvDicomAttributes::numbersOf(ds, gdcm::Tag(0x0028, 0x0030), listed) && listed.size() == 2 &&
                        zorvDecimalString::isLength(listed[0]) && zorvDecimalString::isLength(listed[1]);
    frameStepAgainstNormal = false;
    // Which of GDCM's spacings the record keeps: none across a
    // cross-sectional image, which its Pixel Spacing alone places.
    const bool ownRule = !usable && zorvPixelSpacingSource::pixelSpacingOnly(file.walk.facts);
    bool acrossGiven = !usable && !ownRule;
    bool alongGiven = false;
    const double across[2] = {ownRule ? 1.0 : zorvRegionSpacing::inMillimetres(file.walk.facts, image.spacing[0]),
                              ownRule ? 1.0 : zorvRegionSpacing::inMillimetres(file.walk.facts, image.spacing[1])};
    if (file.multiFrame()) {
        record.setPixelSpacing(0, usable ? listed[1] : across[0]);
        record.setPixelSpacing(1, usable ? listed[0] : across[1]);
        const double between = zorvFrameValues::classicFrameStep(file.walk.facts);
        record.setPixelSpacing(2, between != 0 ? between : image.spacing[2]);
        alongGiven = between == 0;
        // Frames that run against the normal: the normal is turned round
        // (getOrientation) and the step counts as positive.
        if (record.getPixelSpacing(2) < 0) {
            record.setPixelSpacing(2, -record.getPixelSpacing(2));
            frameStepAgainstNormal = true;
        }
        // GDCM answers 1 where it reads no step between the frames, and
        // their Frame Time where the Frame Increment Pointer names it, a
        // step in time that places no frame in space: the step the file
        // declares then holds, its Slice Thickness (or a Spacing Between
        // Slices of 0 and no thickness), or 1.
        const bool timed = zorvPixelSpacingSource::isFrameTime(file.walk.facts, record.getPixelSpacing(2));
        if (alongGiven && (record.getPixelSpacing(2) == 1.0 || timed) &&
            !zorvFrameValues::readsFrameStepElsewhere(file.walk.facts)) {
            const double declared = zorvDicomAttributes::declaredSliceSpacing(ds);
            if (declared > 0 || timed) {
                record.setPixelSpacing(2, declared > 0 ? declared : 1.0);
                alongGiven = false;
            }
        }
    } else {
        record.setPixelSpacing(0, static_cast<float>(usable ? listed[1] : across[0]));
        record.setPixelSpacing(1, static_cast<float>(usable ? listed[0] : across[1]));
        record.setPixelSpacing(2, zorvSliceDepth::of(file.walk.facts, fileName).millimetres);
    }
    const zorvDicomFileFacts& facts = file.walk.facts;
    if (zorvFrameValues::placedByFrames(facts)) {
        // The first frame's Pixel Measures, as the file gives them; the
        // step between several frames is placeFrames' to find.
        std::vector<double> measured;
        const zorvDicomFileFacts::Value& own =
            zorvFrameValues::of(facts, firstFrame, &zorvFrameValues::Geometry::pixelSpacing, facts.pixelSpacing);
        if (own.present && zorvDecimalString::numbers(own.bytes, measured) && measured.size() == 2 &&
            zorvDecimalString::isLength(measured[0]) && zorvDecimalString::isLength(measured[1])) {
            // A single frame's spacing is kept as a slice's is.
            const bool slice = !file.multiFrame();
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
        if (zorvDicomAttributes::presentWithValue(ds, sliceThickness))
            record.setPixelSpacing(2, zorvDicomAttributes::decimalText(ds, sliceThickness));
        else if (zorvDicomAttributes::presentWithValue(ds, spacingBetweenSlices))
            record.setPixelSpacing(2, zorvDicomAttributes::decimalText(ds, spacingBetweenSlices));
    }
    for (unsigned short i = 0; i < 3; ++i)
        if (!zorvDecimalString::isLength(record.getPixelSpacing(i)))
            throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The file " + fileName +
                                     " gives no usable voxel spacing!");
    if ((acrossGiven || ownRule) && !zorvFrameValues::placedByFrames(facts)) {
        const std::string source =
            zorvPixelSpacingSource::warning(facts, fileName, record.getPixelSpacing(0), record.getPixelSpacing(1));
        if (!source.empty())
            record.addLoadWarning(source);
    }
    refuseUnconfirmed("getPixelSpacing", fileName,
                      zorvDicomHelperReplyCheck::unconfirmedSpacing(image, facts, acrossGiven, alongGiven));
}

void zorvDicomHeaderExtraction::refuseUnusablePixelSpacing() const
{
    const zorvDicomFileFacts& facts = file.walk.facts;
    const bool byFrames = zorvFrameValues::placedByFrames(facts);
    const zorvDicomFileFacts::Value& given =
        byFrames ? zorvFrameValues::of(facts, firstFrame, &zorvFrameValues::Geometry::pixelSpacing, facts.pixelSpacing)
                 : facts.pixelSpacing;
    std::vector<double> numbers;
    if (!zorvFrameValues::hasValue(given) ||
        (zorvDecimalString::numbers(given.bytes, numbers) && numbers.size() == 2 &&
         zorvDecimalString::isLength(numbers[0]) && zorvDecimalString::isLength(numbers[1])))
        return;
    throw std::runtime_error("zorvDicomProcessor::getPixelSpacing -> The file " + fileName +
                             " gives no usable voxel spacing: its Pixel Spacing" +
                             (byFrames ? " of frame " + std::to_string(firstFrame + 1) : "") + " (" +
                             zorvDicomText::valueInMessage(given.bytes) + ") is not two positive numbers!");
}

// The samples as the file describes them (GDCM's answer fits that). GDCM
// reads some values of Bits Allocated that are no sample size as one (255
// as 8): such a file is refused for its own value.
template <class Record>
void zorvDicomHeaderExtraction::getPixelFormat(Record& record)
{
    const zorvDicomImageDescription& format = file.description;
    const int stored = format.bitsAllocated;
    if (stored >= 0 && unsigned(stored) != file.header->bitsAllocated)
        throw std::runtime_error("zorvDicomProcessor::getPixelFormat -> The file " + fileName +
                                 " gives Bits Allocated " + std::to_string(stored) + ", which is no size of a sample!");
    record.setSamplesPerPixel(static_cast<std::uint16_t>(format.samplesPerPixel));
    record.setBitsAllocated(static_cast<std::uint16_t>(file.header->bitsAllocated));
    record.setBitsStored(static_cast<std::uint16_t>(format.bitsStored));
    record.setHighBit(static_cast<std::uint16_t>(format.highBit));
    samples = format.scalarType;
}

// Image Orientation must be six direction cosines: two vectors at right
// angles within a tolerance, made perpendicular and of unit length (with a
// warning where that changes them by more than their rounding). Where
// the file has none, GDCM's direction cosines stand in (from the functional
// groups of a multi-frame file; GDCM's default, axial, otherwise). Cosines
// that are no orientation are never used as they are: the image is taken
// as axial, and the record says so.
template <class Record>
void zorvDicomHeaderExtraction::getOrientation(Record& record) const
{
    static const double AXIAL[6] = {1, 0, 0, 0, 1, 0};
    zorvSeriesGeometry::Orientation taken;
    std::string given;
    const gdcm::Tag orientation(0x0020, 0x0037);
    const zorvDicomFileFacts& facts = file.walk.facts;
    const zorvDicomFileFacts::Value& ofFirstFrame =
        zorvFrameValues::of(facts, firstFrame, &zorvFrameValues::Geometry::orientation, facts.imageOrientation);
    if (zorvDicomAttributes::presentWithValue(file.dataSet, orientation)) {
        given = zorvDicomAttributes::rawText(file.dataSet.GetDataElement(orientation));
        taken = zorvSeriesGeometry::orientationOf(given);
        given = "The Image Orientation of " + fileName + " (" + zorvDicomText::valueInMessage(given) + ")";
    } else if (zorvFrameValues::placedByFrames(facts) && zorvFrameValues::hasValue(ofFirstFrame)) {
        taken = zorvSeriesGeometry::orientationOf(ofFirstFrame.bytes);
        given = "The Image Orientation of frame " + std::to_string(firstFrame + 1) + " of " + fileName + " (" +
                zorvDicomText::valueInMessage(ofFirstFrame.bytes) + ")";
    } else if (const zorvDicomFileFacts::Value* detector = zorvDetectorInformation::orientation(facts)) {
        taken = zorvSeriesGeometry::orientationOf(detector->bytes);
        given = "The Image Orientation of the Detector Information of " + fileName + " (" +
                zorvDicomText::valueInMessage(detector->bytes) + ")";
    } else {
        refuseUnconfirmed("getOrientation", fileName,
                          zorvDicomHelperReplyCheck::unconfirmedOrientation(*file.header, facts));
        taken = zorvSeriesGeometry::orientationOf(file.header->directionCosines);
        given = "The orientation GDCM gives " + fileName;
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
template <class Record>
void zorvDicomHeaderExtraction::getRescaleSlopeIntercept(Record& record) const
{
    const zorvSampleConverter::Rescale rescale =
        zorvFrameValues::rescaleOf(file.walk.facts, firstFrame, zorvFrameValues::noRescale());
    zorvFrameValues::checkRescale(rescale, fileName);
    record.setRescaleSlope(static_cast<float>(rescale.slope));
    record.setRescaleIntercept(static_cast<float>(rescale.intercept));
}

template void zorvDicomHeaderExtraction::getPatientInfo<zorvAcquisition>(zorvAcquisition&) const;
template void zorvDicomHeaderExtraction::getImageOrigin<zorvAcquisition>(zorvAcquisition&) const;
template void zorvDicomHeaderExtraction::getPixelSpacing<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomHeaderExtraction::getPixelFormat<zorvAcquisition>(zorvAcquisition&);
template void zorvDicomHeaderExtraction::getOrientation<zorvAcquisition>(zorvAcquisition&) const;
template void zorvDicomHeaderExtraction::getRescaleSlopeIntercept<zorvAcquisition>(zorvAcquisition&) const;
