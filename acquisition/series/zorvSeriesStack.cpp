#include "zorvSeriesStack.h"

#include "zorvAcquisition.h"
#include "zorvAcquisitionSeriesLog.h"
#include "zorvCodestreamCheck.h"
#include "zorvDamagedFiles.h"
#include "zorvDicomAttributes.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomProcessor.h"
#include "zorvEarlyVolume.h"
#include "zorvFolderSeries.h"
#include "zorvFramePartsStack.h"
#include "zorvFrameValues.h"
#include "zorvKeptFrames.h"
#include "zorvLoadProgress.h"
#include "zorvModality.h"
#include "zorvPixelDataCheck.h"
#include "zorvRescaleRules.h"
#include "zorvSeriesListing.h"
#include "zorvSliceDepth.h"
#include "zorvSliceMisfit.h"
#include "zorvSliceProgress.h"
#include "zorvValueMultiplicity.h"
#include "zorvVolumeScale.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>

namespace {

// Ends the load's progress whichever way the load ends, so that its
// display always stops.
class ProgressEnd {
public:
    ProgressEnd() = default;
    ~ProgressEnd() { zorvLoadProgress::end(); }
    ProgressEnd(const ProgressEnd&) = delete;
    ProgressEnd& operator=(const ProgressEnd&) = delete;
};

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

zorvSeriesStack::zorvSeriesStack(std::shared_ptr<const zorvSeriesListing> listing, std::size_t chosen, bool asked,
                                 std::unique_ptr<zorvEarlyVolume> early)
    : listing(std::move(listing)), chosen(chosen), asked(asked), earlyVolume(std::move(early))
{
}

zorvSeriesStack::~zorvSeriesStack() = default;

void zorvSeriesStack::fail(zorvDicomProcessor& processor, const std::string& message)
{
    processor.clean();
    throw std::runtime_error(zorvDicomProcessor::DIRECTORY_PREFIX + message);
}

void zorvSeriesStack::publish(zorvDicomProcessor& processor, const std::string& label, float fraction)
{
    zorvLoadProgress::publish(label, fraction);
    if (zorvLoadProgress::cancelled())
        fail(processor, "The load was cancelled.");
}

char* zorvSeriesStack::takeEarlyVolume(std::uint64_t length)
{
    return earlyVolume ? earlyVolume->take(std::size_t(length)) : nullptr;
}

zorvVoxelPlacement zorvSeriesStack::assemble(zorvDicomProcessor& processor, zorvAcquisition& record)
{
    const ProgressEnd progressEnd;
    if (!listing) {
        listing = std::make_shared<zorvSeriesListing>(std::make_shared<zorvDicomDirectoryScan>(processor.getPath()));
        chosen = listing->chosen();
        asked = false;
    }
    const zorvDicomDirectoryScan& scan = listing->folder();

    // Every DICOM image of a handled (or no) modality takes part; anything
    // else in the tree (text, fonts, a DICOMDIR, reports, other modalities'
    // images), damaged or not, is passed over. A damaged file that may be
    // an image is left out with a warning.
    const zorvDamagedFiles damaged(scan);
    const zorvLog& log = zorvAcquisitionSeriesLog();
    log.info() << "Sorter:";
    log.info() << "number of files:" << scan.listed();
    const std::vector<zorvSeriesListing::Series>& all = listing->series();
    const std::size_t uids = all.empty() || all.front().uid.empty() ? 0 : all.size();
    log.info() << "There are " << uids << " different volume data";
    publish(processor, "loading all files in current directory: " + processor.getPath(), 0);
    if (chosen == zorvSeriesListing::NONE)
        throw std::runtime_error(zorvDicomProcessor::DIRECTORY_PREFIX + std::string("No DICOM file found in ") +
                                 processor.getPath() + "!");
    if (uids > 0)
        log.info() << "Serie: " << listing->series()[chosen].uid;
    const zorvFolderSeries folder(listing->imagesOf(chosen));

    // An image of another modality than the first fails the load of its
    // series.
    for (const zorvDicomWalkedFile* image : folder.images()) {
        const zorvDicomFileFacts& facts = image->facts;
        if (facts.modality.present && !processor.modality().takes(zorvDicomWalkedFile::modalityOf(facts)))
            fail(processor,
                 "A file of modality " + zorvDicomWalkedFile::modalityOf(facts) + " was found in this directory!");
    }
    // A refusal of the series the folder's choice fell on says which that
    // was, and which the folder holds besides.
    const std::string taken =
        listing->takenText(chosen, asked ? zorvSeriesListing::Taken::AS_ASKED : zorvSeriesListing::Taken::BY_DEFAULT);
    try {
        if (!folder.refusal().empty())
            fail(processor, folder.refusal());
        // Files of the kept series that are passed over leave a hole in it,
        // which the warning on uneven slices names.
        passedOverOfSeries.clear();
        for (const zorvDicomWalkedFile* entry : listing->passedOverOf(chosen))
            passedOverOfSeries.push_back(zorvSeriesGeometry::sliceOf(entry->name, entry->facts));
        const std::string unread = scan.listing().describeUnread();
        if (!unread.empty())
            record.addLoadWarning(zorvDicomDirectoryScan::unreadText(unread));
        for (const std::string& said : {listing->loadedText(chosen), listing->sharedUidText(chosen),
                                        listing->withoutUidText(chosen), damaged.warning(folder.images())})
            if (!said.empty())
                record.addLoadWarning(said);
        for (const std::string& warning : folder.warnings())
            record.addLoadWarning(warning);
        if (folder.ofParts()) {
            placement = zorvFramePartsStack::stack(
                processor, record, folder.stack(), passedOverOfSeries,
                [&](const std::string& label, float fraction) { publish(processor, label, fraction); });
            return placement;
        }
        std::vector<zorvSeriesSlice> slices(folder.stack().size());
        for (std::size_t k = 0; k < slices.size(); ++k)
            slices[k].entry = folder.stack()[k];
        stack(processor, record, slices);
    } catch (const std::runtime_error& error) {
        if (taken.empty() || zorvLoadProgress::cancelled())
            throw;
        throw std::runtime_error(error.what() + (" " + taken));
    }
    return placement;
}

// The first slice is read with GDCM and fills the record; the volume is then
// allocated once and every later slice converted straight into its place,
// several at a time. Slices whose pixel data the loader reads itself
// (native, RLE) are read without a second parse; the others (compressed,
// subsampled colour) through GDCM, in a helper of the load.
void zorvSeriesStack::stack(zorvDicomProcessor& processor, zorvAcquisition& record,
                            std::vector<zorvSeriesSlice>& slices)
{
    const std::size_t listedFiles = std::max<std::size_t>(1, slices.size());
    // The headers give the volume's size: one too large is refused before
    // any pixel data is read.
    std::uint64_t claimed = 0;
    for (const zorvSeriesSlice& slice : slices) {
        const zorvDicomFileFacts& facts = slice.entry->facts;
        const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
        claimed += zorvDicomWalkedFile::pixelLengthOf(facts) / frames *
                   zorvKeptFrames::of(facts, frames, slice.entry->name).count(frames);
    }
    if (claimed > std::numeric_limits<std::uint32_t>::max() ||
        slices.size() > std::numeric_limits<std::uint16_t>::max())
        fail(processor, (slices.size() == 1 ? "The file " + slices.front().entry->name + " claims "
                                            : "The " + std::to_string(slices.size()) + " files of this series claim ") +
                            megabytes(claimed) +
                            " MB of voxels, where a volume holds at most 4096 MB in 65535 slices: the volume is too "
                            "large to be loaded!");
    zorvSeriesSlice& first = slices.front();
    processor.openWalked(*first.entry);
    if (!zorvDicomProcessor::validateMediaStorageIsImage(processor.openFile()))
        fail(processor, "validateMediaStorageIsImage failed!");
    firstScaleDeferred = processor.processFirstSlice(first.range);
    first.longer = zorvPixelDataCheck::longer(processor.openFile(), first.entry->name);
    first.range.clamped = processor.clampedValues();
    first.codestreams = processor.openFile().codestreams;
    first.length = record.getImageBufferLength();
    // A slice that gives no stored bits of its own has the first one's.
    const unsigned firstBitsStored = record.getBitsStored();
    const unsigned firstHighBit = record.getHighBit();
    first.rescale = zorvFrameValues::rescaleOf(first.entry->facts, 0, zorvFrameValues::noRescale());
    first.format = processor.sampleFormatOf(first.entry->facts, firstBitsStored, firstHighBit);
    publish(processor, first.entry->name, 1.0f / float(listedFiles));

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
        zorvSeriesSlice& slice = slices[k];
        const zorvDicomFileFacts& facts = slice.entry->facts;
        // A slice that would be refused alone refuses its series.
        const std::string refused = zorvDicomFileHandle::refusalOf(facts);
        if (!refused.empty()) {
            processor.clean();
            throw std::runtime_error(zorvDicomProcessor::OPEN_PREFIX + std::string("Failed to read: ") +
                                     slice.entry->name + ": " + refused);
        }
        const std::uint64_t length = zorvDicomWalkedFile::pixelLengthOf(facts);
        const std::string differs = zorvSliceMisfit::of(*slice.entry, *first.entry,
                                                        unsigned(zorvDicomWalkedFile::framesOf(first.entry->facts)));
        if (multiFrame || !differs.empty() || length != first.length) {
            misfit = "The file " + slice.entry->name + " does not fit the volume: " +
                     (differs.empty() ? "its slices differ in size or pixel format" : differs) + "!";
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
        slice.format = processor.sampleFormatOf(facts, firstBitsStored, firstHighBit);
        slice.layout = zorvPixelLayout::of(facts);
        // The record says how wide the widest slice's values are.
        if (slice.format.bitsStored > record.getBitsStored()) {
            record.setBitsStored(static_cast<std::uint16_t>(slice.format.bitsStored));
            record.setHighBit(static_cast<std::uint16_t>(slice.format.highBit));
        }
        // A slice that gives no rescale has its stored values for its true
        // ones, whatever the others give.
        slice.rescale = zorvFrameValues::rescaleOf(facts, 0, zorvFrameValues::noRescale());
        zorvFrameValues::checkRescale(slice.rescale, slice.entry->name);
    }
    if (usable == 1 && !misfit.empty())
        fail(processor, misfit);
    if (misfit.empty())
        placeSlices(processor, record, slices);
    std::vector<std::string> mapped;
    std::vector<const zorvDicomWalkedFile*> stacked;
    std::vector<zorvValueMultiplicity::File> cut;
    for (std::size_t k = 0; k < usable; ++k) {
        if (slices[k].entry->facts.modalityLutSequence)
            mapped.push_back(slices[k].entry->name);
        stacked.push_back(slices[k].entry);
        cut.push_back({&slices[k].entry->name, &slices[k].entry->cuts});
    }
    zorvDicomProcessor::warnOfModalityLut(record, mapped);
    zorvRescaleRules::warnOfAbsence(record, stacked);
    for (const std::string& warning : zorvValueMultiplicity::warningsOf(cut))
        record.addLoadWarning(warning);

    processor.setCurrentStep("allocating the volume of the series (" + megabytes(total) + " MB)");
    // Single-frame slices go straight to where the reorientation to LPS
    // would move them, so the volume is never held twice; otherwise they
    // are stacked one after the other and reoriented at the end. A
    // multi-frame file, which stacks alone, has its frames placed already.
    if (usable > 1)
        record.setDimensions(2, static_cast<std::uint16_t>(usable));
    placement = multiFrame ? processor.framePlacement() : zorvVoxelPlacement();
    const bool placed = !multiFrame &&
                        std::all_of(slices.begin(), slices.begin() + long(usable),
                                    [&](const zorvSeriesSlice& s) { return s.length == first.length; }) &&
                        first.length == std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                            zorvReorientImageVolumeToLPS::voxelWidth(record);
    if (placed) {
        placement.planFor(record);
        const std::unique_ptr<char[]> firstSlice(record.getImageBuffer());
        record.setImageBuffer(nullptr);
        char* volume = takeEarlyVolume(total);
        readAhead = volume && zorvReorientImageVolumeToLPS::keepsOrder(placement.plan()) &&
                    earlyVolume->sliceLength() == first.length;
        if (!volume)
            volume = processor.reallocMem(nullptr, 0, total);
        if (!volume)
            fail(processor, "Can't realloc memory!");
        record.setImageBuffer(volume);
        zorvReorientImageVolumeToLPS::place(placement.plan(), 0, firstSlice.get(), volume);
    } else if (total > record.getImageBufferLength()) {
        char* volume = takeEarlyVolume(total);
        readAhead = volume && earlyVolume->sliceLength() == first.length;
        if (volume) {
            std::memcpy(volume, record.getImageBuffer(), record.getImageBufferLength());
            delete[] record.getImageBuffer();
        } else {
            volume = processor.reallocMem(record.getImageBuffer(), record.getImageBufferLength(), total);
        }
        if (!volume)
            fail(processor, "Can't realloc memory!");
        record.setImageBuffer(volume);
    }
    char* const volume = record.getImageBuffer();
    processor.setCurrentStep("reading the slices of the series");
    zorvSliceProgress progress(1, usable);
    const auto tell = [&](std::size_t k) {
        zorvLoadProgress::publish(slices[k].entry->name, float(k + 1) / float(listedFiles));
        return !zorvLoadProgress::cancelled();
    };
    workers.forEachIndexRethrowing(usable > 1 ? usable - 1 : 0, [&](std::size_t i) {
        const std::size_t k = 1 + i;
        if (!progress.wanted(k))
            return;
        zorvSeriesSlice& slice = slices[k];
        processor.readSlice(slice, k, readAhead && earlyVolume->holds(k, slice.entry->name), volume, placement);
        progress.done(k, !slice.error.empty(), tell);
    });
    if (progress.cancelled())
        fail(processor, "The load was cancelled.");
    for (std::size_t k = progress.told(); k < usable; ++k) {
        zorvSeriesSlice& slice = slices[k];
        if (!slice.error.empty()) {
            processor.clean();
            throw std::runtime_error(slice.error);
        }
        publish(processor, slice.entry->name, float(k + 1) / float(listedFiles));
    }
    if (!misfit.empty())
        fail(processor, misfit);
    warnOfLongerPixelData(record, slices, usable);
    zorvCodestreamCheck::warnOfSeries(record, slices, usable);
    earlyVolume.reset();
    record.setImageBufferLength(static_cast<std::uint32_t>(total));
    finishRange(processor, record, slices, usable);
}

// The slices are stacked only as one regular grid: the z spacing is the
// step of the grid that fits them all, and the first slice is put on that
// grid; unevenly spaced parallel slices take their mean step from the
// first to the last, with a warning; slices that give no position at all,
// the first file's Spacing Between Slices or Slice Thickness. When the
// slices run against the normal (row x column), the normal of the record
// is turned round, so the stacked volume keeps its true geometry instead
// of being mirrored.
void zorvSeriesStack::placeSlices(zorvDicomProcessor& processor, zorvAcquisition& record,
                                  const std::vector<zorvSeriesSlice>& slices)
{
    std::vector<zorvSeriesGeometry::Slice> stack;
    stack.reserve(slices.size());
    for (const zorvSeriesSlice& slice : slices)
        stack.push_back(zorvSeriesGeometry::sliceOf(slice.entry->name, slice.entry->facts));
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const double declared = zorvDicomAttributes::declaredSliceSpacing(processor.openFile().dataSet);
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(
        stack, normal, declared > 0 ? declared : record.getPixelSpacing(2), passedOverOfSeries);
    if (!verdict.refusal.empty())
        fail(processor, verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    // A slice alone keeps the depth its file declares (getPixelSpacing).
    if (slices.size() == 1 && record.getDimensions(2) == 1) {
        const zorvSliceDepth depth = zorvSliceDepth::of(slices.front().entry->facts, slices.front().entry->name);
        if (!depth.warning.empty())
            record.addLoadWarning(depth.warning);
    }
    if (verdict.spacing <= 0)
        return;
    record.setPixelSpacing(2, verdict.spacing);
    for (unsigned short i = 0; i < 3; ++i)
        record.setOrigin(i, record.getOrigin(i) + verdict.firstOffset * normal[i]);
    if (verdict.againstNormal)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
}

// Slices whose Pixel Data holds more than their image, told once.
void zorvSeriesStack::warnOfLongerPixelData(zorvAcquisition& record, const std::vector<zorvSeriesSlice>& slices,
                                            std::size_t count)
{
    const auto end = slices.begin() + long(count);
    const auto first = std::find_if(slices.begin(), end, [](const zorvSeriesSlice& slice) { return slice.longer; });
    if (first == end)
        return;
    const std::size_t more =
        std::size_t(std::count_if(first + 1, end, [](const zorvSeriesSlice& slice) { return slice.longer; }));
    record.addLoadWarning(zorvPixelDataCheck::longerWarning(first->entry->name, more));
}

// The voxels of the whole series on one scale (zorvVolumeScale), each
// slice mapped with its own rescale where it has to be; a multi-frame
// file, which stacks alone, has its scale already.
void zorvSeriesStack::finishRange(zorvDicomProcessor& processor, zorvAcquisition& record,
                                  std::vector<zorvSeriesSlice>& slices, std::size_t count)
{
    if (!firstScaleDeferred)
        return;
    const auto end = slices.begin() + long(count);
    // Slices inverted (MONOCHROME1) beside others are shown as they are to
    // be seen: no one slope and intercept gives the true values of both.
    const auto inverted =
        std::find_if(slices.begin(), end, [](const zorvSeriesSlice& slice) { return slice.format.inverted; });
    const bool mixed = inverted != end && std::any_of(slices.begin(), end, [](const zorvSeriesSlice& slice) {
                           return !slice.format.inverted;
                       });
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
    zorvRescaleRules::checkTrueValues(parts, names);
    const unsigned width = zorvSampleConverter::bytesPerSample(processor.imageScalarType());
    const zorvVolumeScale scale(parts, width);
    if (!scale.usable())
        fail(processor, zorvFrameValues::unscaled(parts, names, "The files ", "this series", width));
    if (!scale.keepsValues()) {
        processor.setCurrentStep("rescaling the slices of the series");
        workers.forEachIndex(count, [&](std::size_t k) {
            const zorvSeriesSlice& slice = slices[k];
            placement.map(record.getImageBuffer(), slice.format, scale.mappingOf(k), k, slice.offset,
                          std::size_t(slice.length));
        });
    }
    scale.setOn(record);
}
