#include "zorvDicomReader.h"

#include "zorvAcquisition.h"
#include "zorvDecimalString.h"
#include "zorvDicomAttributes.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomHelperPool.h"
#include "zorvDicomHelperProcess.h"
#include "zorvDicomProcessor.h"
#include "zorvDicomText.h"
#include "zorvDicomdirFiles.h"
#include "zorvDirectoryListing.h"
#include "zorvEarlyVolume.h"
#include "zorvFolderSeries.h"
#include "zorvImageKind.h"
#include "zorvKeptFrames.h"
#include "zorvModality.h"
#include "zorvSeriesListing.h"
#include "zorvSeriesStack.h"
#include "zorvStoredFrames.h"
#include "zorvWorkerPool.h"

#include <gdcmSystem.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>

namespace {

const char* const IMPORT_PREFIX = "zorvDicomReader::importDicomImage -> ";

std::unique_ptr<zorvEarlyVolume> earlyVolumeOf(std::size_t sliceLength, std::vector<zorvEarlyVolume::Slice> slices);

// The volume of the series the load will stack, filled while the first
// file is read into the record: the slices' own facts give its layout, and
// those that lie in place and fit the first are read ahead. A series the
// load refuses gets none; the load reports it in its place.
std::unique_ptr<zorvEarlyVolume> earlyVolumeOf(const std::vector<const zorvDicomWalkedFile*>& series)
{
    if (series.size() < 2)
        return nullptr;
    const std::uint64_t sliceLength = zorvDicomWalkedFile::pixelLengthOf(series.front()->facts);
    if (sliceLength == 0 || sliceLength * series.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    std::vector<zorvEarlyVolume::Slice> slices(series.size());
    for (std::size_t k = 0; k < series.size(); ++k) {
        const zorvDicomFileFacts& facts = series[k]->facts;
        slices[k].file = series[k]->name;
        slices[k].offset = facts.pixelDataOffset;
        slices[k].readAhead = k > 0 && zorvDicomWalkedFile::readableInPlace(facts) &&
                              zorvDicomWalkedFile::pixelLengthOf(facts) == sliceLength &&
                              facts.pixelDataLength >= sliceLength;
    }
    return earlyVolumeOf(std::size_t(sliceLength), std::move(slices));
}

// The helpers of the slices after the first that GDCM must decode, one for
// each thread that will read them, started before the early volume.
void startDecodingHelpers(zorvDicomHelperPool& pool, const std::vector<const zorvDicomWalkedFile*>& series)
{
    const auto decoded =
        std::count_if(series.begin() + (series.empty() ? 0 : 1), series.end(),
                      [](const zorvDicomWalkedFile* file) { return !zorvStoredFrames::readable(file->facts); });
    if (decoded > 0)
        pool.startHelpers(zorvWorkerPool::threadsFor(std::size_t(decoded)));
}

// The early volume only saves time: without memory or a thread for it the
// load reads its slices as they come.
std::unique_ptr<zorvEarlyVolume> earlyVolumeOf(std::size_t sliceLength, std::vector<zorvEarlyVolume::Slice> slices)
{
    try {
        return std::make_unique<zorvEarlyVolume>(sliceLength, std::move(slices));
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    return nullptr;
}

// The frames of a single multi-frame file whose native little-endian
// pixel data the loader reads itself (those it keeps), read while the file
// is opened.
std::unique_ptr<zorvEarlyVolume> earlyVolumeOfFrames(const zorvDicomWalkedFile& walked)
{
    const zorvDicomFileFacts& facts = walked.facts;
    const std::uint64_t length = zorvDicomWalkedFile::pixelLengthOf(facts);
    const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
    const zorvKeptFrames kept = zorvKeptFrames::of(facts, frames, walked.name);
    const std::uint64_t frameLength = length / frames;
    if (!zorvDicomFileHandle::readsItsPixelData(walked) || length == 0 || !kept.refusal().empty() ||
        frameLength * kept.count(frames) > std::numeric_limits<std::uint32_t>::max() || facts.pixelDataLength < length)
        return nullptr;
    std::vector<zorvEarlyVolume::Slice> slices(kept.count(frames));
    for (std::size_t k = 0; k < slices.size(); ++k)
        slices[k] = {walked.name, std::size_t(facts.pixelDataOffset + kept.stored(k) * frameLength), true};
    return earlyVolumeOf(std::size_t(frameLength), std::move(slices));
}

// A thread the system does not start, or a folder it does not list, in
// words that follow the step.
std::string systemFailure(const std::system_error& error)
{
    if (error.code() == std::errc::resource_unavailable_try_again)
        return "the system starts no more threads for it (" + std::string(error.what()) + ")";
    return error.what();
}

// What a DICOM file that is no image holds, in words that follow its name.
std::string whatItHolds(const zorvDicomWalkedFile& entry)
{
    const zorvDicomFileFacts& facts = entry.facts;
    const std::string damaged = entry.verdict == zorvDicomFileCheck::MALFORMED ? "damaged, " : "";
    if (facts.sopClass == "1.2.840.10008.1.3.10" || facts.metaSopClass == "1.2.840.10008.1.3.10")
        return damaged + "a DICOMDIR, the index of a medium";
    // Of the SOP classes of objects beside images, those a medium holds most.
    static const std::pair<const char*, const char*> KINDS[] = {
        {"1.2.840.10008.5.1.4.1.1.88.59", "a key object selection"},
        {"1.2.840.10008.5.1.4.1.1.88.", "a structured report"},
        {"1.2.840.10008.5.1.4.1.1.11.", "a presentation state"},
        {"1.2.840.10008.5.1.4.1.1.104.", "an encapsulated document"},
        {"1.2.840.10008.5.1.4.1.1.481.", "a radiotherapy object"}};
    const std::string& classOf = facts.sopClass.empty() ? facts.metaSopClass : facts.sopClass;
    for (const auto& [prefix, kind] : KINDS)
        if (classOf.compare(0, std::strlen(prefix), prefix) == 0)
            return damaged + kind;
    const std::string modality = zorvDicomWalkedFile::modalityOf(facts);
    if (!modality.empty())
        return damaged + "a DICOM object of Modality " + zorvDicomText::valueInMessage(modality) + ", no image";
    const std::string& sopClass = facts.sopClass.empty() ? facts.metaSopClass : facts.sopClass;
    if (!sopClass.empty())
        return damaged + "a DICOM object of SOP Class " + zorvDicomText::valueInMessage(sopClass) + ", no image";
    return damaged + "a DICOM object without pixel data";
}

// The refusal of a file that holds no image, saying what it holds.
std::string noImage(const zorvDicomWalkedFile& entry)
{
    return IMPORT_PREFIX + std::string("The file ") + entry.name + " holds no image: it is " + whatItHolds(entry) + "!";
}

// GDCM's value types, which the header extraction reads with, warn on
// odd values as its reader does.
void silenceGdcm()
{
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
}

} // namespace

zorvDicomReader::zorvDicomReader()
{
    silenceGdcm();
}

zorvDicomReader::~zorvDicomReader()
{
    clean();
}

void zorvDicomReader::clean()
{
    firstFile.reset();
    processor.reset();
}

zorvAcquisition* zorvDicomReader::getAcquisition()
{
    return processor->getAcquisition();
}

void zorvDicomReader::createDicomReader(const std::string& fileName)
{
    step = "reading " + fileName;
    const zorvDicomWalkedFile walked = zorvDicomDirectoryScan::entryOf(scan.get(), fileName);
    if (walked.verdict == zorvDicomFileCheck::READABLE && zorvDicomWalkedFile::isKnownNonImage(walked.facts)) {
        clean();
        throw std::runtime_error(noImage(walked));
    }
    if (!scan)
        earlyVolume = earlyVolumeOfFrames(walked);
    std::string why;
    firstFile =
        zorvDicomFileHandle::open([this]() -> zorvDicomHelperProcess& { return helperPool().primary(); }, walked, why);
    if (!firstFile)
        throw std::runtime_error(IMPORT_PREFIX + std::string("Failed to read: ") + fileName + ": " + why);
}

// A FIFO or a device named as the load's path is refused before anything
// opens it, as inside a folder: opening one may wait for ever.
void zorvDicomReader::refuseUnlessRegular(const std::string& fileName) const
{
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0)
        return;
    const std::string kind = zorvDirectoryListing::unreadKind(info.st_mode);
    if (!kind.empty())
        throw std::runtime_error(IMPORT_PREFIX + std::string("Failed to read: ") + fileName + ": it is " + kind);
}

void zorvDicomReader::createDicomProcessor(const std::string& processorPath)
{
    bool present = false;
    const std::string modality =
        zorvDecimalString::unpadded(zorvDicomAttributes::modalityOf(firstFile->dataSet, &present));
    if (modality.empty())
        throw std::runtime_error("zorvDicomReader::createDicomProcessor -> The Modality of " + firstFile->walk.name +
                                 (present ? " is empty" : " is missing") +
                                 ": the viewer knows the kind of an image by its Modality!");
    const zorvModality* row = zorvModality::of(modality);
    if (!row)
        throw std::runtime_error("zorvDicomReader::createDicomProcessor -> Can't handle this modality: " +
                                 zorvDicomText::valueInMessage(modality) + "!");
    // A folder's load starts from an image it takes where it holds one.
    const zorvDicomFileFacts& facts = firstFile->walk.facts;
    if (!zorvImageKind::taken(facts))
        throw std::runtime_error("zorvDicomReader::createDicomProcessor -> " +
                                 zorvImageKind::notAVolume(facts, firstFile->walk.name));
    processor = std::make_unique<zorvDicomProcessor>(processorPath, *row);
}

// The load is dispatched on the first file the recursive listing yields
// that is a DICOM image of a handled modality: what is not (text, fonts,
// a DICOMDIR, a report, an image of another modality, damaged or not) is
// passed over here and when the series is stacked. A damaged file that may
// be an image is left out (the stacking warns of it); a tree without a
// sound image is refused for what its first damaged file or first image
// is, or as holding none, with what was passed over.
std::string zorvDicomReader::firstDicomFileOf(const zorvDicomDirectoryScan& scan, const std::string& chosenFirst) const
{
    const zorvDicomWalkedFile* firstImage = nullptr;
    const zorvDicomWalkedFile* firstDamaged = nullptr;
    const zorvDicomWalkedFile* firstFloat = nullptr;
    std::vector<const zorvDicomWalkedFile*> noImages;
    for (const zorvDicomWalkedFile& entry : scan.entries()) {
        if (entry.verdict == zorvDicomFileCheck::NOT_DICOM)
            continue;
        if (entry.verdict == zorvDicomFileCheck::MALFORMED) {
            if (zorvDicomDirectoryScan::isPassedOver(entry))
                noImages.push_back(&entry);
            else if (!firstDamaged)
                firstDamaged = &entry;
            continue;
        }
        if (!entry.isImage()) {
            // Float samples are an image the viewer does not show: the
            // load starts from it, to be refused for what it holds, where
            // the tree holds no other.
            if (entry.verdict == zorvDicomFileCheck::READABLE && entry.facts.floatPixelBits && !firstFloat)
                firstFloat = &entry;
            else
                noImages.push_back(&entry);
            continue;
        }
        if (!firstImage)
            firstImage = &entry;
        if (entry.facts.modality.present && zorvImageKind::taken(entry.facts))
            return chosenFirst.empty() ? entry.name : chosenFirst;
    }
    if (firstImage)
        return firstImage->name;
    if (firstDamaged)
        return firstDamaged->name;
    if (firstFloat)
        return firstFloat->name;
    std::string passedOver;
    for (std::size_t i = 0; i < noImages.size() && i < 8; ++i)
        passedOver += (i ? "; " : "") + noImages[i]->name + " (" + whatItHolds(*noImages[i]) + ")";
    if (noImages.size() > 8)
        passedOver += "; and " + std::to_string(noImages.size() - 8) + " more DICOM files";
    const std::string skipped = scan.listing().describeSkipped();
    if (!skipped.empty())
        passedOver += (passedOver.empty() ? "" : "; ") + skipped;
    throw std::runtime_error(IMPORT_PREFIX + std::string("The directory ") + scan.directory() +
                             (noImages.empty() ? " holds no DICOM file!" : " holds no DICOM image!") +
                             (passedOver.empty() ? "" : " Passed over: " + passedOver));
}

// Memory or threads the system refuses end the load with its path and the
// step it was at, rather than with the bare words of the library.
template <typename Steps>
void zorvDicomReader::guarded(const std::string& importPath, Steps steps)
{
    step = "starting";
    try {
        steps();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(IMPORT_PREFIX + std::string("Can't load ") + importPath + " while " + currentStep() +
                                 ": there is not enough memory");
    } catch (const std::system_error& error) {
        throw std::runtime_error(IMPORT_PREFIX + std::string("Can't load ") + importPath + " while " + currentStep() +
                                 ": " + systemFailure(error));
    }
}

void zorvDicomReader::importDicomImage(const std::string& importPath, const std::string& seriesUid)
{
    guarded(importPath, [&] { importSteps(importPath, seriesUid); });
}

void zorvDicomReader::importListedSeries(std::shared_ptr<const zorvSeriesListing> listed, std::size_t index)
{
    const std::string& directory = listed->folder().directory();
    guarded(directory, [&] {
        if (index >= listed->series().size())
            throw std::runtime_error(IMPORT_PREFIX + std::string("The directory ") + directory +
                                     " holds no such series!");
        path = directory;
        listing = std::move(listed);
        chosen = index;
        asked = true;
        loadListedSeries();
    });
}

zorvDicomHelperPool& zorvDicomReader::helperPool()
{
    if (!helpers)
        helpers = zorvDicomHelperPool::acquire();
    return *helpers;
}

std::string zorvDicomReader::currentStep() const
{
    return processor ? processor->currentStep() : step;
}

void zorvDicomReader::importSteps(const std::string& importPath, const std::string& seriesUid)
{
    // GDCM's test asks for read permission as well; a file that exists but
    // cannot be read fails below, as unreadable.
    std::error_code error;
    if (!std::filesystem::exists(importPath, error))
        throw std::runtime_error(IMPORT_PREFIX + std::string("The file ") + importPath +
                                 " does not exist on the system!");
    path = importPath;
    if (gdcm::System::FileIsDirectory(importPath.c_str())) {
        step = "listing and checking the files of the folder";
        scan = std::make_shared<zorvDicomDirectoryScan>(importPath);
    } else {
        refuseUnlessRegular(importPath);
        if (!zorvDicomdirFiles::isDicomdir(zorvDicomWalkedFile::walk(importPath).facts)) {
            if (!seriesUid.empty())
                refuseUnlessOfSeries(importPath, seriesUid);
            loadFrom(importPath);
            return;
        }
        // A DICOMDIR's records name the files its folder's load takes.
        step = "reading the DICOMDIR and checking the files it references";
        try {
            dicomdir = std::make_unique<const zorvDicomdirFiles>(importPath);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(IMPORT_PREFIX + std::string(error.what()));
        }
        scan = std::make_shared<zorvDicomDirectoryScan>(dicomdir->folder(), dicomdir->files());
    }
    listing = std::make_shared<const zorvSeriesListing>(scan);
    chosen = seriesToLoad(seriesUid);
    asked = !seriesUid.empty();
    loadListedSeries();
}

void zorvDicomReader::loadListedSeries()
{
    // The listing keeps the folder's scan alive as long as the load holds it.
    scan = std::shared_ptr<const zorvDicomDirectoryScan>(listing, &listing->folder());
    std::string chosenFirst;
    if (chosen != zorvSeriesListing::NONE) {
        const zorvFolderSeries series(listing->imagesOf(chosen));
        // Started before the volume is read ahead, so that GDCM's start-up
        // overlaps it, where a slice needs GDCM's decoding.
        if (std::any_of(series.stack().begin(), series.stack().end(),
                        [](const zorvDicomWalkedFile* slice) { return !zorvStoredFrames::readable(slice->facts); }))
            startDecodingHelpers(helperPool(), series.stack());
        // Parts of a volume are read whole, one after the other.
        if (!series.ofParts())
            earlyVolume = earlyVolumeOf(series.stack());
        chosenFirst = (series.stack().empty() ? series.images() : series.stack()).front()->name;
    }
    const std::string first = firstDicomFileOf(*scan, chosenFirst);
    // What could not be read of the folder may be why it fails.
    try {
        loadFrom(first);
    } catch (const std::runtime_error& error) {
        const std::string unread = scan->listing().describeUnread();
        if (unread.empty())
            throw;
        throw std::runtime_error(error.what() + (" " + zorvDicomDirectoryScan::unreadText(unread)));
    }
}

std::size_t zorvDicomReader::seriesToLoad(const std::string& seriesUid) const
{
    if (seriesUid.empty())
        return listing->chosen();
    const std::size_t found = listing->find(seriesUid);
    const std::size_t sharing = listing->countOf(seriesUid);
    if (found == zorvSeriesListing::NONE && sharing > 1)
        throw std::runtime_error(IMPORT_PREFIX + std::string("The directory ") + path + " holds " +
                                 std::to_string(sharing) + " series of the Series Instance UID " +
                                 zorvDicomText::valueInMessage(seriesUid) +
                                 ", of other patients or studies: ask for one with its patient and study!");
    if (found == zorvSeriesListing::NONE)
        throw std::runtime_error(IMPORT_PREFIX + std::string("The directory ") + path +
                                 " holds no series of the Series Instance UID " +
                                 zorvDicomText::valueInMessage(seriesUid) + "!");
    return found;
}

// A file asked for as of a series is loaded only as of that one (a key
// of a series that shares its UID begins with the UID).
void zorvDicomReader::refuseUnlessOfSeries(const std::string& fileName, const std::string& key) const
{
    const std::string seriesUid = key.substr(0, key.find('\\'));
    const zorvDicomWalkedFile walked = zorvDicomWalkedFile::walk(fileName);
    const std::string uid = walked.facts.seriesUid.present ? zorvDicomWalkedFile::seriesUidOf(walked.facts) : "";
    if (uid != seriesUid)
        throw std::runtime_error(IMPORT_PREFIX + std::string("The file ") + fileName +
                                 (uid.empty() ? " gives no Series Instance UID"
                                              : " belongs to the series " + zorvDicomText::valueInMessage(uid)) +
                                 ", not to the series " + zorvDicomText::valueInMessage(seriesUid) + "!");
}

void zorvDicomReader::loadFrom(const std::string& firstName)
{
    createDicomReader(firstName);
    if (!zorvDicomProcessor::validateMediaStorageIsImage(*firstFile)) {
        const std::string refusal = noImage(firstFile->walk);
        clean();
        throw std::runtime_error(refusal);
    }
    createDicomProcessor(path);
    if (scan)
        processor->useSeriesAssembly(std::make_shared<zorvSeriesStack>(listing, chosen, asked, std::move(earlyVolume)));
    else
        processor->useEarlyVolume(std::move(earlyVolume));
    processor->useHelpers(helpers);
    firstFile.reset();
    processor->processDicomImage();
    if (dicomdir)
        for (const std::string& warning : dicomdir->warnings(*scan))
            processor->getAcquisition()->addLoadWarning(warning);
}
