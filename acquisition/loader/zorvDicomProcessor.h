#ifndef ZORV_DICOM_PROCESSOR_H
#define ZORV_DICOM_PROCESSOR_H

#include "zorvDicomDirectoryScan.h"
#include "zorvDicomFileHandle.h"
#include "zorvKeptFrames.h"
#include "zorvReorientImageVolumeToLPS.h"
#include "zorvSampleConverter.h"
#include "zorvSeriesGeometry.h"
#include "zorvVolumeScale.h"
#include "zorvWorkerPool.h"

#include <gdcmDataSet.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class zorvAcquisition;
class zorvDicomDirectoryScan;
class zorvDicomHelperPool;
class zorvDicomHelperProcess;
class zorvEarlyVolume;
struct zorvDicomFileFacts;
struct zorvDicomHeader;

// The frame of every load: opens files, checks that they hold images, reads
// their headers into the record and stacks a directory's slices. The
// modality processors fill in the hooks: which files they take, how they
// convert 16-bit samples and how they finish a volume. GDCM reads and
// decodes the files in the DICOM helper program (zorvDicomHelperPool);
// native pixel data is read here, straight from the files.
class zorvDicomProcessor
{
public:
    explicit zorvDicomProcessor(const std::string& path);
    virtual ~zorvDicomProcessor();
    zorvDicomProcessor(const zorvDicomProcessor&) = delete;
    zorvDicomProcessor& operator=(const zorvDicomProcessor&) = delete;

    virtual zorvAcquisition* getAcquisition() = 0;
    virtual void processDicomFile() = 0;
    virtual void processDicomDirectory() = 0;
    virtual zorvAcquisition* createAcquisition() = 0;
    virtual bool processPixelData(char** buffer, unsigned int* length) = 0;
    virtual bool canHandleFile() = 0;
    // Opens path through GDCM in the DICOM helper; what GDCM made of it.
    virtual const zorvDicomHeader* createGDCMDicomReader(const std::string& path);
    virtual void clean();
    virtual void printDicomInfo();

    static bool validateMediaStorageIsImage(const zorvDicomFileHandle& file);
    // Whether a record's dimensions, samples and bits describe exactly the
    // voxels it holds: no other record leaves the loader.
    static bool matchesItsBuffer(const zorvAcquisition& record);
    char* reallocMem(char* old, std::uint64_t oldLength, std::uint64_t newLength);
    void processDicomImage();

    template <class Record> void processDirectory(Record& record);

    template <class Record> void getPatientInfo(Record& record);
    template <class Record> void getImageOrigin(Record& record);
    template <class Record> void getPixelSpacing(Record& record);
    template <class Record> void getPixelFormat(Record& record);
    template <class Record> void getOrientation(Record& record);
    template <class Record> void getRescaleSlopeIntercept(Record& record);

    // The Modality of a data set, and whether it has one at all.
    static std::string modalityOf(const gdcm::DataSet& dataSet, bool* present = nullptr);
    static bool hasModality(const zorvDicomFileHandle& file, const char* modality);

    // A directory load takes the files as the reader already scanned them
    // instead of listing and checking the directory again.
    void useDirectoryScan(std::shared_ptr<const zorvDicomDirectoryScan> scan);
    // A load takes the helpers its reader started instead of its own, and
    // the volume buffer it started to fault in (zorvEarlyVolume).
    void useHelpers(std::shared_ptr<zorvDicomHelperPool> pool);
    void useEarlyVolume(std::unique_ptr<zorvEarlyVolume> volume);

    // What the load is doing, in words that follow "while".
    const std::string& currentStep() const { return loadStep; }

    // Called with the progress text and fraction whenever a directory load
    // publishes them (they also go to zorvControl); a caller that shows
    // progress while the load runs sets it.
    static void setProgressObserver(std::function<void(const std::string&, float)> observer);

protected:
    // Steps shared by every processDicomFile: header, dimensions and voxels
    // of the open file into the record.
    void fillRecordFromFile(zorvAcquisition& record, const std::string& prefix);
    // The conversion of the open file's pixel data into the record's voxels,
    // the same for every modality: each frame's values taken out of its
    // samples and put on the volume's scale (zorvVolumeScale), so that the
    // record's slope x voxel + intercept is a voxel's true value. In a
    // series the scale waits until every slice is in.
    bool convertPixelData(zorvAcquisition& record, char** buffer, unsigned int* length);
    // How a file's samples give their values: from its own Bits Stored and
    // High Bit where they describe bits of its samples (those given here
    // otherwise), and inverted where it is MONOCHROME1.
    zorvSampleConverter::Format sampleFormatOf(const zorvDicomFileFacts& facts, unsigned bitsStored,
                                               unsigned highBit) const;
    // The end of a directory load: the stacked volume checked (a record
    // whose voxels do not fill its dimensions never leaves), the record
    // dumped when asked, and reoriented to LPS.
    void finishDirectoryVolume(zorvAcquisition& record, const std::string& prefix, bool dump) const;
    // The end of a single file's load, the same for every modality: the
    // volume reoriented to LPS when it has more than one frame, or always
    // where the modality asks for it (a picture of one frame shows the same
    // either way). The first file of a series is left to
    // finishDirectoryVolume.
    void finishFileVolume(zorvAcquisition& record, bool reorientOneFrame) const;
    // The record of a modality processor: made empty with the type and an
    // unset value range, and deleted by clean while the load is unfinished.
    zorvAcquisition* startRecord(std::unique_ptr<zorvAcquisition>& record, int type) const;
    void dropUnfinished(std::unique_ptr<zorvAcquisition>& record) const;
    // What a modality processor is: the Modality values it takes.
    void configure(std::vector<std::string> modalities);

    std::unique_ptr<zorvDicomFileHandle> dicomFile;
    int scalarType;
    std::string path;
    bool isDirectory;
    bool processed;

private:
    struct SeriesSlice;
    class SeriesStack;

    zorvDicomHelperPool& helpers();
    // Opens a file as the scan (or, outside a directory load, a walk of its
    // own) found it.
    void openFile(const std::string& fileName);
    // The scale of a volume's parts (slices or frames); refused with
    // why(bytes per voxel) where they have none.
    zorvVolumeScale scaleOf(const std::vector<zorvVolumeScale::Part>& parts,
                            const std::function<std::string(unsigned)>& why) const;
    // A part's values at stacked place z (offset bytes into volume) mapped
    // onto the scale, wherever the placement put them.
    void mapPart(char* volume, const zorvSampleConverter::Format& format, const zorvSampleConverter::Mapping& mapping,
                 std::size_t z, std::uint64_t offset, std::size_t length) const;
    static void setScale(zorvAcquisition& record, const zorvVolumeScale& scale);
    // Where the open file's stored frames go (frameSlots, placement).
    void planFramePlacement(const zorvAcquisition& record, const std::vector<std::size_t>& order);
    void refuseUnusablePixelSpacing() const;
    // The frames of a multi-frame file placed by its functional groups:
    // the order in which its stored frames stack (empty where the file has
    // none), and stackFrames puts them so.
    std::vector<std::size_t> placeFrames(zorvAcquisition& record);
    void stackFrames(zorvAcquisition& record, const std::vector<std::size_t>& order) const;
    // An NM file of planar views keeps its first, with a warning.
    void keepFirstOfPlanarViews(zorvAcquisition& record) const;
    // The z spacing and the sense of the normal from the slices' positions,
    // once they are found to be one grid; refuses the series otherwise.
    void placeSlices(zorvAcquisition& record, const std::vector<SeriesSlice>& slices);
    // Stacks the files of the chosen series into the record, in the early
    // volume when it has the size the slices turn out to need.
    void stackSeries(zorvAcquisition& record, std::vector<SeriesSlice>& slices);
    // The early volume's buffer when it has length bytes; null otherwise.
    char* takeEarlyVolume(std::uint64_t length);
    // The slices after the first, each converted straight into its place:
    // native ones read where they lie, the others decoded by GDCM in the
    // helper of the calling thread.
    // readAhead: the early volume holds its stored bytes in place already.
    void readSliceInPlace(SeriesSlice& slice, std::size_t index, bool readAhead) const;
    void convertSlowSlice(zorvDicomHelperProcess& helper, SeriesSlice& slice, std::size_t index) const;
    // Where a slice's converted samples go: straight into the volume, or
    // into this thread's scratch when the reorientation scatters them,
    // which placeSlice then does.
    bool scattersSlices() const;
    char* sliceDestination(const SeriesSlice& slice) const;
    void placeSlice(const char* converted, std::size_t index) const;
    static void warnOfModalityLut(zorvAcquisition& record, const std::vector<std::string>& files);
    // The first count slices, the ones stacked, on one scale.
    void finishSeriesRange(zorvAcquisition& record, std::vector<SeriesSlice>& slices, std::size_t count);
    bool canHandleModality(const std::string& modality) const;
    // GDCM's decoding of the open file's pixel data (in the helper's shared
    // memory, valid until its next decoding), or null.
    const char* decodedPixelData(std::uint64_t length);
    [[noreturn]] void failDirectory(const std::string& message);

    std::string openFileName;
    // The files of the series a directory load passed over.
    std::vector<zorvSeriesGeometry::Slice> passedOverOfSeries;
    // Set by const steps too: it only follows the load.
    mutable std::string loadStep;
    // Why the last conversion of pixel data failed.
    std::string pixelFailure;
    std::shared_ptr<const zorvDicomDirectoryScan> directoryScan;
    std::shared_ptr<zorvDicomHelperPool> helperPool;
    std::unique_ptr<zorvEarlyVolume> earlyVolume;
    // The open file's frames that make its volume.
    zorvKeptFrames keptFrames;
    // Shares a series' slices out among the cores, from the loading thread
    // only; its threads are kept from one batch of slices to the next.
    zorvWorkerPool workers;
    // While a series is stacked, its slices' values are only copied; the
    // stack puts them on one scale once all of them are known. The first
    // slice's values, as its conversion left them.
    bool stackingSeries = false;
    bool firstScaleDeferred = false;
    zorvVolumeScale::Part firstSlicePart;
    // Where the slices of a series go: placed as the reorientation to LPS
    // would move them, or one after the other.
    struct Placement
    {
        bool planned = false;
        zorvReorientImageVolumeToLPS::Plan plan;
        char* volume = nullptr;
        // The early volume holds the slices it read ahead where they go.
        bool readAhead = false;
    };
    Placement placement;
    // Where each stored frame of the open file goes in the stacked volume,
    // when they are placed (empty otherwise).
    std::vector<std::size_t> frameSlots;
    // The frames of the open multi-frame file run against its normal.
    bool frameStepAgainstNormal = false;
    std::vector<std::string> handledModalities;
};

#endif
