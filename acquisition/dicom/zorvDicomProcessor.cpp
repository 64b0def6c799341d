/*
 * Loads one DICOM file or one series into a zorvAcquisition record. For a file, control runs from
 * processDicomImage through opening and fillRecordFromFile, which takes the header values and
 * converts the voxels, to finishFileVolume. For a series, the assembly is handed this object and
 * the record, and finishDirectoryVolume completes what it put together. The open file, scalar
 * type, kept frames, mosaic and frame placement are members that earlier steps set and later ones
 * read, so the steps cannot be reordered freely. The slice methods are const and write the
 * failures they detect into the slice, while the file methods throw or leave a reason in
 * pixelFailure.
 */
#include "zorvDicomProcessor.h"

#include "zorvAcquisition.h"
#include "zorvAcquisitionDicomLog.h"
#include "zorvCodestreamCheck.h"
#include "zorvDicomAttributes.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomHeader.h"
#include "zorvDicomHeaderExtraction.h"
#include "zorvDicomHelperPool.h"
#include "zorvDicomHelperProcess.h"
#include "zorvEarlyVolume.h"
#include "zorvFrameCount.h"
#include "zorvFrameStack.h"
#include "zorvFrameValues.h"
#include "zorvModality.h"
#include "zorvMosaic.h"
#include "zorvPixelDataCheck.h"
#include "zorvPixelLayout.h"
#include "zorvRescaleRules.h"
#include "zorvSeriesAssembly.h"
#include "zorvSeriesSlice.h"
#include "zorvSharedVoxels.h"
#include "zorvSliceDepth.h"
#include "zorvStoredBits.h"
#include "zorvStoredFrames.h"
#include "zorvTerminalText.h"
#include "zorvValueMultiplicity.h"
#include "zorvVolumeMemory.h"

#include <gdcmPixelFormat.h>
#include <gdcmSystem.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

// A line of the header dump, for an attribute the data set holds.
template <std::uint16_t Group, std::uint16_t Element>
void printPresent(std::ostream& out, const zorvDicomFileHandle& file, const char* label)
{
    // Only presence is tested here, so an attribute the file lacks gives no line at all, not a
    // label without a value.
    if (!file.dataSet.FindDataElement(gdcm::Tag(Group, Element)))
        return;
    // The value is decoded with the character set the file itself declares, and its control
    // characters are taken out on printing, since it is foreign text bound for a log or terminal.
    const zorvCharacterSet::Text value =
        zorvDicomAttributes::text<Group, Element>(file.dataSet, zorvCharacterSet::of(file.walk.facts));
    out << label << zorvTerminalText::withoutControls(value.utf8) << std::endl;
}

// Shared by the single-file and the series paths, so that failures over Pixel Data read alike
// whichever of them meets one.
const char* const PIXEL_PREFIX = "zorvDicomProcessor::processPixelData -> ";

} // namespace

// Both prefixes are plain character pointers: one operand of a message must be a std::string
// before anything is added to them. The slice methods use them too, so a slice that fails to open
// reads like a file that does.
const char* const zorvDicomProcessor::OPEN_PREFIX = "zorvDicomProcessor::createGDCMDicomReader -> ";
const char* const zorvDicomProcessor::DIRECTORY_PREFIX = "zorvDicomProcessor::processDirectory -> ";

// A path that is no directory, a missing one included, counts as a file and fails when it is
// opened. useSeriesAssembly can still switch the object to a series later.
zorvDicomProcessor::zorvDicomProcessor(const std::string& path, const zorvModality& modality)
    : row(modality), path(path), isDirectory(gdcm::System::FileIsDirectory(path.c_str()))
{
}

zorvDicomProcessor::~zorvDicomProcessor()
{
    clean();
}

zorvAcquisition* zorvDicomProcessor::getAcquisition()
{
    // Null before createAcquisition and again after clean. Who has to delete the record is settled
    // by processed, as clean shows.
    return acquisition.get();
}

void zorvDicomProcessor::closeFile()
{
    // Ends the life of the handle, so a header pointer obtained from createGDCMDicomReader is not
    // to be used past this call.
    dicomFile.reset();
}

void zorvDicomProcessor::clean()
{
    closeFile();
    // After a successful load the record belongs to whoever fetched it with getAcquisition, so it
    // is let go undeleted. After a failed or unfinished one it is still owned here and destroyed.
    // A second call finds a null pointer and does nothing.
    if (processed)
        (void)acquisition.release();
    else
        acquisition.reset();
}

zorvAcquisition* zorvDicomProcessor::createAcquisition()
{
    acquisition = std::make_unique<zorvAcquisition>();
    acquisition->type = row.type;
    // The range starts inverted, with the maximum at the lowest int and the minimum at the
    // highest, so that the first value compared with either replaces it.
    acquisition->setUmax(std::numeric_limits<int>::min());
    acquisition->setUmin(std::numeric_limits<int>::max());
    return acquisition.get();
}

bool zorvDicomProcessor::readsItsFrames() const
{
    // Chooses between the two ways to the voxels: true lets the worker threads read the frames
    // from the file, false sends the file through the helper's decoder. A file must be open.
    return dicomFile->walk.verdict == zorvDicomFileCheck::READABLE && zorvStoredFrames::readable(dicomFile->walk.facts);
}

const zorvDicomHeader* zorvDicomProcessor::createGDCMDicomReader(const std::string& fileName)
{
    // The file is walked by the loader first and opened from the result of that walk. The header
    // returned belongs to the open handle.
    openWalked(zorvDicomWalkedFile::walk(fileName));
    return dicomFile->header.get();
}

void zorvDicomProcessor::openWalked(const zorvDicomWalkedFile& walked)
{
    // The previous file is closed before anything can fail, and name and step are set before
    // opening, so after an exception no old file is left open and loadStep names the file that
    // failed.
    closeFile();
    openFileName = walked.name;
    loadStep = "reading " + walked.name;
    std::string why;
    // The helper is passed as a function rather than a reference, so the pool is acquired only if
    // opening this file really asks for a helper.
    dicomFile =
        zorvDicomFileHandle::open([this]() -> zorvDicomHelperProcess& { return helpers().primary(); }, walked, why);
    if (!dicomFile)
        throw std::runtime_error(OPEN_PREFIX + std::string("Failed to read: ") + walked.name + ": " + why);
}

zorvDicomHelperPool& zorvDicomProcessor::helpers() const
{
    // The lock keeps two threads from both acquiring a pool on first use. The reference returned
    // is used after the lock is gone, so useHelpers must not replace the pool while a load is
    // running.
    const std::lock_guard<std::mutex> guard(helperLock);
    if (!helperPool)
        helperPool = zorvDicomHelperPool::acquire();
    return *helperPool;
}

void zorvDicomProcessor::useHelpers(std::shared_ptr<zorvDicomHelperPool> pool)
{
    const std::lock_guard<std::mutex> guard(helperLock);
    helperPool = std::move(pool);
}

void zorvDicomProcessor::useEarlyVolume(std::unique_ptr<zorvEarlyVolume> volume)
{
    // Ownership moves here; convertPixelData draws the buffer from it and drops it once the frames
    // are in.
    earlyVolume = std::move(volume);
}

void zorvDicomProcessor::useSeriesAssembly(std::shared_ptr<zorvSeriesAssembly> assembly)
{
    // Setting isDirectory makes processDicomImage take the series way even where the path itself
    // is no directory, and keeps the per-file warnings and the reorientation of a single file from
    // running.
    seriesAssembly = std::move(assembly);
    isDirectory = true;
}

bool zorvDicomProcessor::validateMediaStorageIsImage(const zorvDicomFileHandle& file)
{
    // Two outcomes are kept apart: an unknown storage class throws here, while a known one that
    // holds no image returns false, which processDicomImage turns into its own error.
    if (!file.header->mediaStorageKnown)
        throw std::runtime_error("zorvDicomProcessor::validateMediaStorageIsImage -> Unknown MediaStorage!");
    return file.header->mediaStorageIsImage;
}

// Sizes stay 64-bit up to here: a volume the record cannot describe is
// refused, never allocated short.
char* zorvDicomProcessor::reallocMem(char* old, std::uint64_t oldLength, std::uint64_t newLength)
{
    // Null means refused, and old is then neither freed nor copied, so the caller still owns it.
    // The limit exists because the record keeps its length in 32 bits: 4294967295 bytes pass, one
    // more does not.
    if (!zorvSampleConverter::handles(scalarType) || newLength > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    // Samples other than 8-bit ones take two bytes, so an odd length is rounded down to whole
    // samples: 7 bytes become 6.
    const std::size_t allocated = scalarType == gdcm::PixelFormat::UINT8 || scalarType == gdcm::PixelFormat::INT8
                                      ? std::size_t(newLength)
                                      : std::size_t(newLength / 2 * 2);
    char* grown = new char[allocated];
    // Written once, slice by slice, into fresh memory.
    zorvVolumeMemory::adviseHugePages(grown, allocated);
    // Copying the smaller of the two lengths lets the buffer shrink as well as grow. Whatever lies
    // beyond the copied bytes stays uninitialised.
    if (old)
        std::memcpy(grown, old, std::min(std::size_t(oldLength), allocated));
    delete[] old;
    return grown;
}

void zorvDicomProcessor::processDicomImage()
{
    if (isDirectory) {
        zorvAcquisitionDicomLog().info() << "The directory " << path << " is being processed...";
        createAcquisition();
        processDicomDirectory();
    } else {
        // The record of a single file is created only once the file is open and known to hold an
        // image; a series needs its record at once, as the assembly fills it.
        zorvAcquisitionDicomLog().info() << "The file " << path << " is being processed...";
        createGDCMDicomReader(path);
        if (!validateMediaStorageIsImage(*dicomFile)) {
            clean();
            throw std::runtime_error("zorvDicomProcessor::processDicomImage -> validateMediaStorageIsImage failed!");
        }
        createAcquisition();
        processDicomFile();
    }
    // Checked for both ways of loading, since code that reads the record trusts its dimensions to
    // find its way through the buffer.
    if (!matchesItsBuffer(*acquisition))
        throw std::runtime_error("zorvDicomProcessor::processDicomImage -> The volume's dimensions do not match its "
                                 "voxels!");
    // Set last: an exception anywhere above leaves it false, and clean then deletes the
    // half-filled record instead of handing it over.
    processed = true;
}

bool zorvDicomProcessor::matchesItsBuffer(const zorvAcquisition& record)
{
    const unsigned bits = record.getBitsAllocated();
    // The first factor is widened so that the product is formed in 64 bits. A 512 x 512 x 100
    // volume with one 16-bit sample per pixel needs 52428800 bytes. A bit depth such as 12 would
    // divide down to 1 byte, which is why only 8 and 16 are accepted.
    const std::uint64_t needed = std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                 record.getDimensions(2) * record.getSamplesPerPixel() * (bits / 8);
    return record.getImageBuffer() && (bits == 8 || bits == 16) && needed > 0 &&
           needed == record.getImageBufferLength();
}

void zorvDicomProcessor::printDicomInfo(std::ostream& out) const
{
    const gdcm::DataSet& ds = dicomFile->dataSet;
    const zorvDicomImageDescription& image = dicomFile->description;
    out << "************************* Dicom Info *************************" << std::endl;
    printPresent<0x0008, 0x9209>(out, *dicomFile, "Acquisition Contrast: ");
    printPresent<0x0008, 0x103E>(out, *dicomFile, "Serie Description: ");
    printPresent<0x0008, 0x0060>(out, *dicomFile, "Modality Name: ");
    printPresent<0x0010, 0x0010>(out, *dicomFile, "Patient Name: ");
    printPresent<0x0010, 0x0020>(out, *dicomFile, "Patient Code: ");
    const gdcm::Tag sliceLocation(0x0020, 0x1041);
    // An empty value is passed over as well as a missing one, because converting it would print a
    // number the file does not give.
    if (zorvDicomAttributes::presentWithValue(ds, sliceLocation))
        out << "Location :  " << static_cast<float>(zorvDicomAttributes::decimalText(ds, sliceLocation)) << std::endl;
    out << "Number Of Dimensions: " << (dicomFile->multiFrame() ? 3 : 2) << std::endl;
    out << "Pixel Representation: " << image.pixelRepresentation << std::endl;
    out << "Scalar Type: " << scalarType << ", " << image.scalarTypeName << std::endl;
    out << "PhotometricInterpretation: " << image.photometric << std::endl;
    out << std::string(62, '*') << std::endl;
}

void zorvDicomProcessor::logDump(const zorvAcquisition& record, bool withDicomInfo) const
{
    const zorvLog& log = zorvAcquisitionDicomLog();
    // Asked before the text is built, so that a load without debug logging does not pay for
    // formatting it. With withDicomInfo set, a file must still be open.
    if (!log.isEnabled(zorvLog::Level::Debug))
        return;
    std::ostringstream dump;
    record.printAttributes(dump);
    if (withDicomInfo)
        printDicomInfo(dump);
    log.writeLines(zorvLog::Level::Debug, dump.str());
}

void zorvDicomProcessor::processDicomFile()
{
    fillRecordFromFile(*acquisition);
    // Dumped before finishFileVolume, so the log shows the record as filled from the file and not
    // after the final reorientation.
    if (row.dumpsFile)
        logDump(*acquisition, true);
    finishFileVolume(*acquisition);
}

void zorvDicomProcessor::processDicomDirectory()
{
    // A logic_error, as this is a mistake in the calling code and not in the data:
    // useSeriesAssembly has to be called before a directory is processed.
    if (!seriesAssembly)
        throw std::logic_error("zorvDicomProcessor::processDicomDirectory -> a directory is loaded through the "
                               "assembly of its series");
    acquisition->path = path;
    // The placement returned tells finishDirectoryVolume how the slices were laid into the buffer,
    // so the two calls belong together.
    const zorvVoxelPlacement placed = seriesAssembly->assemble(*this, *acquisition);
    finishDirectoryVolume(*acquisition, placed);
}

bool zorvDicomProcessor::processFirstSlice(zorvSampleConverter::Range& range)
{
    // The flag makes convertPixelData allocate a buffer of its own and, for a single frame, stop
    // before the values are mapped. When true is returned, the caller still has to map them and
    // range is this slice's; when false, they are already mapped and firstSlicePart was not set by
    // this call.
    firstOfSeries = true;
    processDicomFile();
    firstOfSeries = false;
    range = firstSlicePart.values;
    return firstScaleDeferred;
}

void zorvDicomProcessor::processFramesOfPart()
{
    // With both flags on, frames stay in stored order with no placement planned, and their values
    // stay copied however many there are. The rescale and range of each frame are left in
    // partFrames for the caller that joins the parts.
    partOfSeries = firstOfSeries = true;
    processDicomFile();
    partOfSeries = firstOfSeries = false;
}

bool zorvDicomProcessor::processPixelData(char** buffer, unsigned int* length)
{
    return convertPixelData(*acquisition, buffer, length);
}

// ---------------------------------------------------------------- voxels

void zorvDicomProcessor::fillRecordFromFile(zorvAcquisition& record)
{
    // Expects an open file. Every failure in here throws with the modality's own prefix, and the
    // record is complete only after the last line.
    const std::string prefix = row.filePrefix;
    record.path = path;
    zorvDicomHeaderExtraction header(*dicomFile, openFileName);
    header.getPatientInfo(record);
    const unsigned int* dims = dicomFile->header->dimensions;
    // A two-dimensional image is one slice; a directory series sets its own
    // slice count afterwards.
    const unsigned int frames = dicomFile->frames();
    // The record holds dimensions in 16 bits, so they are checked before the casts below: 65535
    // fits, while 65536 would turn into 0.
    const unsigned int limit = std::numeric_limits<std::uint16_t>::max();
    if (dims[0] == 0 || dims[1] == 0 || frames == 0 || dims[0] > limit || dims[1] > limit || frames > limit)
        throw std::runtime_error(prefix + "Can't process Pixel Data! " + openFileName + ": " +
                                 (dims[0] == 0 || dims[1] == 0 || frames == 0 ? "its header gives no voxels"
                                                                              : "its image is too large to be loaded"));
    record.setDimensions(0, static_cast<std::uint16_t>(dims[0]));
    record.setDimensions(1, static_cast<std::uint16_t>(dims[1]));
    // Refusals and warnings are both strings that are empty when there is nothing to say; the
    // refusal comes first, as it ends the load.
    const std::string miscounted = zorvFrameCount::refusal(dicomFile->walk.facts, openFileName);
    if (!miscounted.empty())
        throw std::runtime_error(prefix + miscounted);
    const std::string counted = zorvFrameCount::warning(dicomFile->walk.facts, openFileName);
    if (!counted.empty())
        record.addLoadWarning(counted);
    keptFrames = zorvKeptFrames::of(dicomFile->walk.facts, frames, openFileName);
    if (!keptFrames.refusal().empty())
        throw std::runtime_error(prefix + keptFrames.refusal());
    // From here on the record's third dimension counts the frames kept, which can be fewer than
    // the frames stored in the file.
    record.setDimensions(2, static_cast<std::uint16_t>(keptFrames.count(frames)));
    if (!keptFrames.warning().empty())
        record.addLoadWarning(keptFrames.warning());
    // Has to come before the getters below, or they would take their values from the first stored
    // frame even where that one is left out.
    header.takeValuesOf(keptFrames.stored(0));
    header.getImageOrigin(record);
    // Spacing comes before orientation, which relies on the frame direction found here, and the
    // pixel format before scalarType is read from it.
    header.getPixelSpacing(record);
    header.getPixelFormat(record);
    scalarType = header.scalarType();
    // The move of the origin needs both the spacing and these direction cosines. With
    // slicesFromFirst at 3, a slice spacing of 2.5 and a third direction of (0, 0, 1), the z
    // origin grows by 7.5 and x and y stay.
    header.getOrientation(record);
    // The first kept frame lies that many steps from the first stored one.
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, record.getOrigin(i) +
                                keptFrames.slicesFromFirst() * record.getPixelSpacing(2) * record.getDirCos(2, i));
    header.getRescaleSlopeIntercept(record);
    // Within a series this method sees one file at most times, so the warnings of this block are
    // left out there rather than raised for a single file as if they spoke for the whole.
    if (!isDirectory && dicomFile->walk.facts.modalityLutSequence)
        warnOfModalityLut(record, {openFileName});
    if (!isDirectory)
        zorvRescaleRules::warnOfAbsence(record, {&dicomFile->walk});
    if (!isDirectory)
        for (const std::string& warning : zorvValueMultiplicity::warningsOf({{&openFileName, &dicomFile->walk.cuts}}))
            record.addLoadWarning(warning);
    // Cleared first because the same object may fill a record more than once, and a mosaic left
    // from an earlier file would make this one be unpacked as tiles.
    mosaic.reset();
    if (zorvMosaic::holds(dicomFile->walk.facts))
        mosaic = std::make_unique<zorvMosaic>(zorvMosaic::placeOn(dicomFile->walk.facts, openFileName, record));
    else if (!isDirectory && !dicomFile->multiFrame()) {
        const zorvSliceDepth depth = zorvSliceDepth::of(dicomFile->walk.facts, openFileName);
        if (!depth.warning.empty())
            record.addLoadWarning(depth.warning);
    }
    const zorvFrameStack frameStack(*dicomFile, openFileName, keptFrames);
    // A mosaic's tiles are its slices, which it has placed; they are no
    // frames to order.
    const std::vector<std::size_t> frameOrder =
        mosaic || partOfSeries ? std::vector<std::size_t>() : frameStack.order(record);
    // Has to follow the dimensions, spacing and orientation, and to precede the conversion, which
    // writes each frame to the slot planned here.
    planFramePlacement(record, frameOrder);
    char* buffer = nullptr;
    unsigned int length = 0;
    if (!processPixelData(&buffer, &length))
        throw std::runtime_error(prefix + "Can't process Pixel Data! " + openFileName + ": " + pixelFailure);
    // convertPixelData has released the buffer, so the record now receives the only pointer to it.
    record.setImageBuffer(buffer);
    record.setImageBufferLength(length);
    // Without a plan the frames lie in stored order and are sorted now. With one they were written
    // in order already, and sorting again would shuffle them.
    if (!placement.planned())
        zorvFrameStack::stack(record, frameOrder);
    frameStack.keepFirstOfPlanarViews(record);
}

void zorvDicomProcessor::warnOfModalityLut(zorvAcquisition& record, const std::vector<std::string>& files)
{
    // Also protects the call of front() below. For three files the text reads "The files a and 2
    // more of this series map their".
    if (files.empty())
        return;
    const bool one = files.size() == 1;
    record.addLoadWarning(
        (one ? "The file " + files.front() + " maps its"
             : "The files " + files.front() + " and " + std::to_string(files.size() - 1) +
                   " more of this series map their") +
        " stored values through a Modality LUT Sequence, which the viewer does not apply: " + (one ? "its" : "their") +
        " voxels hold the values as stored, not the values the table gives.");
}

// Native and RLE Pixel Data is read from where it lies in the file
// (zorvStoredFrames). Everything else (compressed by GDCM's codecs,
// deflated, subsampled colour) comes through GDCM's decoder in the helper:
// its voxels, valid until its next decoding, or null with pixelFailure
// saying why. Either way exactly the bytes the
// dimensions describe; raw Pixel Data shorter than that is refused before
// anything reads past it.
const char* zorvDicomProcessor::decodedPixelData(std::uint64_t length)
{
    const zorvSharedVoxels* decoded = nullptr;
    // The length expected is sent along with the request. A STOPPED helper throws as a failed
    // read, while any other failure returns null, which lets fillRecordFromFile word the error
    // with pixelFailure.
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
// their first, excepted).
void zorvDicomProcessor::planFramePlacement(const zorvAcquisition& record, const std::vector<std::size_t>& order)
{
    // The early return below leaves an unplanned placement and no slots, which convertPixelData
    // takes as frame k going to place k.
    placement = zorvVoxelPlacement();
    frameSlots.clear();
    const std::size_t frames = record.getDimensions(2);
    const std::uint64_t frame = std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                zorvReorientImageVolumeToLPS::voxelWidth(record);
    // The last test makes sure that a frame takes as many bytes in the file as in the record;
    // otherwise slot times frame length would point to the wrong place.
    if (frames < 2 || partOfSeries || !zorvKeptFrames::planarKindOf(dicomFile->walk.facts).empty() ||
        dicomFile->decodedLength() != frame * dicomFile->frames())
        return;
    placement.planFor(record);
    frameSlots.resize(frames);
    // This inverts the order: order[z] names the frame that belongs at z, while the workers know
    // the frame and need its z. An order of {2, 0, 1} gives frameSlots {1, 2, 0}, so frame 0 goes
    // to slice 1.
    for (std::size_t z = 0; z < frames; ++z)
        frameSlots[order.empty() ? z : order[z]] = z;
}

// Frame by frame, each with its own rescale (an enhanced file's frames may
// give one each), on several threads, each read or converted straight into
// its place in the volume (the one filled early, when the file's frames lie
// in order). A series' first slice keeps the values copied until the
// series is in.
bool zorvDicomProcessor::convertPixelData(zorvAcquisition& record, char** buffer, unsigned int* length)
{
    if (!zorvSampleConverter::handles(scalarType)) {
        pixelFailure = zorvPixelDataCheck::unshownSamples(dicomFile->description);
        return false;
    }
    loadStep = "converting the pixel data of " + openFileName;
    // Preset for the return just below, which gives no reason of its own; later failures overwrite
    // it.
    pixelFailure = "its header gives no voxels";
    // Every stored frame, of which the volume keeps keptFrames.
    const std::uint64_t stored = dicomFile->decodedLength();
    if (stored == 0)
        return false;
    // With 10 stored frames of 512 x 512 16-bit samples of which 8 are kept, stored is 5242880,
    // frameLength 524288 and total 4194304. The decoder is asked for stored bytes, the volume is
    // allocated with total.
    const std::size_t frames = record.getDimensions(2);
    // A mosaic's one picture holds the volume's slices as its tiles.
    const std::size_t frameLength =
        mosaic ? mosaic->volumeLength(std::size_t(stored)) / frames : std::size_t(stored / dicomFile->frames());
    const std::uint64_t total = std::uint64_t(frameLength) * frames;
    const std::string problem = zorvPixelDataCheck::problem(*dicomFile, openFileName, total);
    if (!problem.empty())
        throw std::runtime_error(PIXEL_PREFIX + problem);
    if (!isDirectory && zorvPixelDataCheck::longer(*dicomFile, openFileName))
        record.addLoadWarning(zorvPixelDataCheck::longerWarning(openFileName));
    const char* decoded = nullptr;
    // For a file whose frames are read directly, decoded stays null, and that is what later tells
    // the workers to read each frame themselves.
    if (!readsItsFrames() && !(decoded = decodedPixelData(stored)))
        return false;
    // Owns the unpacked tiles that decoded points to afterwards, so it has to live until the
    // workers have finished.
    std::unique_ptr<char[]> tiles;
    if (mosaic)
        decoded = tilesOf(decoded, stored, tiles);
    const zorvDicomFileFacts& facts = dicomFile->walk.facts;
    // Decoded samples are as their codestreams say (zorvCodestreamCheck).
    const zorvCodestreamCheck& streams = dicomFile->codestreams;
    const bool viaDecoder = !readsItsFrames();
    zorvSampleConverter::Format format = sampleFormatOf(facts, record.getBitsStored(), record.getHighBit());
    if (viaDecoder)
        format = streams.decodedFormat(format);
    const zorvPixelLayout layout =
        viaDecoder ? streams.decodedLayout(zorvPixelLayout::of(facts)) : zorvPixelLayout::of(facts);
    std::vector<zorvVolumeScale::Part> parts(frames);
    std::vector<std::string> names(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        // k counts the frames of the volume, frame those of the file. The name adds 1 for the
        // reader, so stored frame 0 is reported as "frame 1".
        const std::size_t frame = keptFrames.stored(k);
        const zorvSampleConverter::Rescale rescale =
            zorvFrameValues::rescaleOf(facts, frame, zorvFrameValues::noRescale());
        names[k] = frames == 1 || mosaic ? openFileName : "frame " + std::to_string(frame + 1) + " of " + openFileName;
        zorvFrameValues::checkRescale(rescale, names[k]);
        parts[k].rescale = zorvSampleConverter::ofCopied(format, rescale);
    }
    loadStep = "reading the frames of " + openFileName;
    // An early buffer is used only if take yields one for this total; otherwise fresh memory is
    // allocated. Bytes read ahead count only when its slices have this frame length and the
    // placement does not scatter, as each frame must already lie where it will be converted.
    char* early = firstOfSeries || !earlyVolume ? nullptr : earlyVolume->take(std::size_t(total));
    const bool readAhead = early && earlyVolume->sliceLength() == frameLength && !placement.scatters();
    std::unique_ptr<char[]> out(early ? early : reallocMem(nullptr, 0, total));
    if (!out)
        throw std::runtime_error(PIXEL_PREFIX + std::string("Can't realloc memory!"));
    // One entry per frame lets the threads report without a lock. The search afterwards runs by
    // index, so the failure reported does not depend on which thread was first.
    std::vector<std::string> unread(frames);
    workers.forEachIndexRethrowing(frames, [&](std::size_t k) {
        const std::size_t z = frameSlots.empty() ? k : frameSlots[k];
        char* place = placement.destination(out.get(), z * frameLength, frameLength);
        // Frames read ahead lie in file order, so they are of use only to a frame whose place
        // equals its number.
        const bool read = readAhead && z == k && earlyVolume->holds(k, openFileName);
        if (!decoded && !read &&
            !(unread[k] = zorvStoredFrames::read(openFileName, facts, keptFrames.stored(k), frameLength, place))
                 .empty())
            return;
        // The decoder delivers every stored frame, hence the index by stored number. Without it
        // the source is the place itself, and the conversion runs over the bytes just read there.
        const char* from = decoded ? decoded + keptFrames.stored(k) * frameLength : place;
        parts[k].values = layout.convert(format, reinterpret_cast<const unsigned char*>(from), frameLength, place);
        placement.place(place, z, out.get());
    });
    const auto failed = std::find_if(unread.begin(), unread.end(), [](const std::string& why) { return !why.empty(); });
    if (failed != unread.end()) {
        // A file that cannot be read throws at once; data that was reached but could not be used
        // returns false, and the caller words the error.
        if (*failed == zorvStoredFrames::CANNOT_BE_READ)
            throw std::runtime_error(PIXEL_PREFIX + std::string("Failed to read: ") + openFileName + ": " + *failed);
        pixelFailure = *failed;
        return false;
    }
    // Dropped only after the workers are done, since they ask it which frames it holds. The buffer
    // itself lives on in out.
    if (early)
        earlyVolume.reset();
    decodedClamped = 0;
    for (const zorvVolumeScale::Part& part : parts)
        decodedClamped += part.values.clamped;
    if (!isDirectory && decodedClamped > 0)
        record.addLoadWarning(zorvCodestreamCheck::clampedWarning(openFileName, decodedClamped));
    if (!isDirectory && viaDecoder && !streams.colourWarning(openFileName).empty())
        record.addLoadWarning(streams.colourWarning(openFileName));
    // A deferred slice keeps its copied values, and the record gets their range, because the
    // common scale depends on slices not yet read.
    firstScaleDeferred = firstOfSeries && (frames == 1 || partOfSeries);
    partFrames = partOfSeries ? parts : std::vector<zorvVolumeScale::Part>();
    if (firstScaleDeferred) {
        firstSlicePart = parts.front();
        record.setUmin(parts.front().values.lowest);
        record.setUmax(parts.front().values.highest);
    } else {
        // The mapping is a second pass since the scale is drawn from the ranges of all frames,
        // which are known only when the first pass has ended.
        const zorvVolumeScale scale = scaleOf(parts, names);
        workers.forEachIndex(frames, [&](std::size_t k) {
            const std::size_t z = frameSlots.empty() ? k : frameSlots[k];
            placement.map(out.get(), format, scale.mappingOf(k), z, z * frameLength, frameLength);
        });
        scale.setOn(record);
    }
    *buffer = out.release();
    *length = static_cast<unsigned int>(total);
    return true;
}

const char* zorvDicomProcessor::tilesOf(const char* decoded, std::uint64_t stored, std::unique_ptr<char[]>& tiles) const
{
    // Holds the picture only while it is unpacked; the pointer returned refers to tiles, which the
    // caller owns. A decoded picture passed in is used as it is, a null one means the picture is
    // read from the file here.
    std::unique_ptr<char[]> picture;
    if (!decoded) {
        picture.reset(new char[std::size_t(stored)]);
        const std::string why =
            zorvStoredFrames::read(openFileName, dicomFile->walk.facts, 0, std::size_t(stored), picture.get());
        if (why == zorvStoredFrames::CANNOT_BE_READ)
            throw std::runtime_error(PIXEL_PREFIX + std::string("Failed to read: ") + openFileName + ": " + why);
        if (!why.empty())
            throw std::runtime_error(PIXEL_PREFIX + std::string("Can't process Pixel Data! ") + openFileName + ": " +
                                     why);
        decoded = picture.get();
    }
    tiles.reset(new char[mosaic->volumeLength(std::size_t(stored))]);
    mosaic->unpack(decoded, std::size_t(stored), tiles.get());
    return tiles.get();
}

zorvVolumeScale zorvDicomProcessor::scaleOf(const std::vector<zorvVolumeScale::Part>& parts,
                                            const std::vector<std::string>& names) const
{
    // parts[k] and names[k] must describe the same frame, so that a refusal names the one that
    // caused it.
    zorvRescaleRules::checkTrueValues(parts, names);
    const unsigned width = zorvSampleConverter::bytesPerSample(scalarType);
    zorvVolumeScale scale(parts, width);
    if (!scale.usable())
        throw std::runtime_error(PIXEL_PREFIX + zorvFrameValues::unscaled(parts, names, "The ", openFileName, width));
    return scale;
}

zorvSampleConverter::Format zorvDicomProcessor::sampleFormatOf(const zorvDicomFileFacts& facts, unsigned bitsStored,
                                                               unsigned highBit) const
{
    const unsigned width = zorvSampleConverter::bytesPerSample(scalarType);
    const zorvStoredBits own = zorvStoredBits::of(facts, 8 * width);
    // Files of one series may differ in sign: each file's samples are
    // taken as its own Pixel Representation says.
    const int type = zorvFrameValues::scalarTypeOf(facts);
    // The file's own type is taken only if its samples are as wide as the volume's: signed and
    // unsigned 16-bit files can mix, but an 8-bit type would misread a 16-bit buffer. Bit
    // positions fall back to the record's where the file's own are not valid.
    zorvSampleConverter::Format format{
        zorvSampleConverter::handles(type) && zorvSampleConverter::bytesPerSample(type) == width ? type : scalarType,
        own.valid() ? own.stored : bitsStored, own.valid() ? own.highBit : highBit};
    // In MONOCHROME1 the lowest value is shown white, so such samples are marked as inverted. A
    // sample count of 0 is treated like 1.
    format.inverted = zorvDicomWalkedFile::photometricOf(facts) == "MONOCHROME1" && facts.samplesPerPixel <= 1;
    return format;
}

void zorvDicomProcessor::finishFileVolume(zorvAcquisition& record) const
{
    // In a series this runs after a single file, when the volume is not yet whole;
    // finishDirectoryVolume reorients it later.
    if (isDirectory)
        return;
    if (row.reorientsOneFrame || record.getDimensions(2) > 1) {
        loadStep = "reorienting the volume to LPS";
        placement.reorient(record);
    }
}

void zorvDicomProcessor::finishDirectoryVolume(zorvAcquisition& record, const zorvVoxelPlacement& placed) const
{
    // Comes before the reorientation, which moves voxels by the record's dimensions and so needs a
    // buffer that matches them.
    if (!matchesItsBuffer(record))
        throw std::runtime_error(row.filePrefix + std::string("Can't process Pixel Data!"));
    if (row.dumpsSeries)
        logDump(record, false);
    loadStep = "reorienting the volume to LPS";
    placed.reorient(record);
}

// ---------------------------------------------------------------- slices of a series

void zorvDicomProcessor::readSlice(zorvSeriesSlice& slice, std::size_t index, bool readAhead, char* volume,
                                   const zorvVoxelPlacement& slicePlacement) const
{
    // Slices that can be read directly need no helper. The others borrow one from the pool for the
    // whole of opening, decoding and converting.
    if (zorvStoredFrames::readable(slice.entry->facts))
        readSliceInPlace(slice, index, readAhead, volume, slicePlacement);
    else
        helpers().withHelper(
            [&](zorvDicomHelperProcess& helper) { convertSlowSlice(helper, slice, index, volume, slicePlacement); });
}

void zorvDicomProcessor::readSliceInPlace(zorvSeriesSlice& slice, std::size_t index, bool readAhead, char* volume,
                                          const zorvVoxelPlacement& slicePlacement) const
{
    const zorvDicomFileFacts& facts = slice.entry->facts;
    // The stored bytes of an RLE slice are its compressed frames.
    const bool native = zorvStoredFrames::native(facts);
    // Only for native data does the stored length equal the size of the voxels, so an RLE slice,
    // which is normally shorter, is exempt.
    if (native && facts.pixelDataLength < slice.length) {
        slice.error = PIXEL_PREFIX + std::string("The Pixel Data of ") + slice.entry->name +
                      " is shorter than its dimensions need!";
        return;
    }
    slice.longer = native && zorvPixelDataCheck::longer(facts, slice.entry->name, slice.length);
    char* out = slicePlacement.destination(volume, slice.offset, std::size_t(slice.length));
    // When the slice was read ahead its bytes already lie at out, and the empty string stands for
    // a successful read.
    const std::string why =
        readAhead ? std::string() : zorvStoredFrames::read(slice.entry->name, facts, 0, std::size_t(slice.length), out);
    if (why == zorvStoredFrames::CANNOT_BE_READ) {
        slice.error = OPEN_PREFIX + std::string("Failed to read: ") + slice.entry->name + ": " + why;
        return;
    }
    if (!why.empty()) {
        slice.error = DIRECTORY_PREFIX + std::string("Can't process Pixel Data from de the file ") + slice.entry->name +
                      ": " + why;
        return;
    }
    // The samples are converted where they were read: the copy may run in
    // place, as it reads each sample before it writes it.
    slice.range = slice.layout.convert(slice.format, reinterpret_cast<unsigned char*>(out),
                                       static_cast<std::size_t>(slice.length), out);
    // Follows the conversion, so that it is the finished samples that go to their final position.
    slicePlacement.place(out, index, volume);
}

// Opened, checked and decoded by GDCM as the first slice was, and
// converted with the rescale values the layout gave it.
void zorvDicomProcessor::convertSlowSlice(zorvDicomHelperProcess& helper, zorvSeriesSlice& slice, std::size_t index,
                                          char* volume, const zorvVoxelPlacement& slicePlacement) const
{
    const std::string& name = slice.entry->name;
    std::string why;
    // Opening uses the helper this call was given, not the primary one, so that slices on other
    // threads can use theirs at the same time.
    const std::unique_ptr<zorvDicomFileHandle> file =
        zorvDicomFileHandle::open([&]() -> zorvDicomHelperProcess& { return helper; }, *slice.entry, why);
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
    const std::string problem = zorvPixelDataCheck::problem(*file, name, length);
    if (!problem.empty()) {
        slice.error = PIXEL_PREFIX + problem;
        return;
    }
    slice.longer = zorvPixelDataCheck::longer(*file, name);
    // Checked before the decoding and the write: slice.length is the room set aside at
    // slice.offset, and a longer slice would run into its neighbour.
    if (length != slice.length) {
        slice.error = DIRECTORY_PREFIX + std::string("The file ") + name +
                      " does not fit the volume: its slices differ in size or pixel format!";
        return;
    }
    const zorvSharedVoxels* decoded = nullptr;
    const zorvDicomHelperProcess::Reply reply = helper.decode(name, slice.entry->facts.contentLength, length, decoded);
    if (reply.status == zorvDicomHelperProcess::Reply::STOPPED) {
        slice.error = PIXEL_PREFIX + std::string("Failed to read: ") + name + ": " + reply.reason;
        return;
    }
    if (reply.status != zorvDicomHelperProcess::Reply::DONE) {
        slice.error = unprocessed + ": " + reply.reason;
        return;
    }
    // The decoded voxels lie in memory the helper fills anew at its next decoding, so they are
    // converted into the volume before the helper is given back.
    char* out = slicePlacement.destination(volume, slice.offset, std::size_t(length));
    slice.codestreams = file->codestreams;
    slice.range =
        slice.codestreams.decodedLayout(slice.layout)
            .convert(slice.codestreams.decodedFormat(slice.format),
                     reinterpret_cast<const unsigned char*>(decoded->data()), static_cast<std::size_t>(length), out);
    slicePlacement.place(out, index, volume);
}
