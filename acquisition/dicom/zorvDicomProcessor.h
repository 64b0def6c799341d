#ifndef ZORV_DICOM_PROCESSOR_H
#define ZORV_DICOM_PROCESSOR_H

#include "zorvKeptFrames.h"
#include "zorvSampleConverter.h"
#include "zorvVolumeScale.h"
#include "zorvVoxelPlacement.h"
#include "zorvWorkerPool.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class zorvAcquisition;
class zorvDicomHelperPool;
class zorvDicomHelperProcess;
class zorvEarlyVolume;
class zorvMosaic;
class zorvSeriesAssembly;
struct zorvDicomFileFacts;
struct zorvDicomFileHandle;
struct zorvDicomHeader;
struct zorvDicomWalkedFile;
struct zorvModality;
struct zorvSeriesSlice;

// The one processor of a DICOM load, whatever the modality: it opens files,
// checks that they hold images, reads their headers into the record
// (zorvDicomHeaderExtraction) and converts their pixel data into its
// voxels; what a modality changes comes from its row of the modality
// table (zorvModality). A directory's files are chosen and stacked by the
// series assembly the load gives it, through the steps below. GDCM reads
// and decodes the files in the DICOM helper program (zorvDicomHelperPool);
// native and RLE pixel data is read here, straight from the files
// (zorvStoredFrames).
class zorvDicomProcessor {
public:
    zorvDicomProcessor(const std::string& path, const zorvModality& modality);
    virtual ~zorvDicomProcessor();
    zorvDicomProcessor(const zorvDicomProcessor&) = delete;
    zorvDicomProcessor& operator=(const zorvDicomProcessor&) = delete;

    // The record, which the caller owns once processDicomImage completed.
    zorvAcquisition* getAcquisition();
    void processDicomFile();
    void processDicomDirectory();
    zorvAcquisition* createAcquisition();
    bool processPixelData(char** buffer, unsigned int* length);
    // Opens path through GDCM in the DICOM helper; what GDCM made of it.
    const zorvDicomHeader* createGDCMDicomReader(const std::string& path);
    void clean();
    void printDicomInfo(std::ostream& out) const;

    static bool validateMediaStorageIsImage(const zorvDicomFileHandle& file);
    // Whether a record's dimensions, samples and bits describe exactly the
    // voxels it holds: no other record leaves the loader.
    static bool matchesItsBuffer(const zorvAcquisition& record);
    char* reallocMem(char* old, std::uint64_t oldLength, std::uint64_t newLength);
    void processDicomImage();

    const zorvModality& modality() const { return row; }
    const std::string& getPath() const { return path; }

    // A load takes the helpers its reader started instead of its own, the
    // volume buffer a single file's frames started to fault in
    // (zorvEarlyVolume), and, for a directory, the assembly of its series.
    void useHelpers(std::shared_ptr<zorvDicomHelperPool> pool);
    void useEarlyVolume(std::unique_ptr<zorvEarlyVolume> volume);
    void useSeriesAssembly(std::shared_ptr<zorvSeriesAssembly> assembly);

    // What the load is doing, in words that follow "while"; the series
    // assembly says so too.
    const std::string& currentStep() const { return loadStep; }
    void setCurrentStep(const std::string& step) const { loadStep = step; }

    // The steps of a series' assembly. The first slice is opened as the
    // walk found it and read into the record: its geometry and samples
    // stand for the rest. The values of a file of one frame are copied,
    // not yet on the volume's scale: it returns true, their range in range.
    void openWalked(const zorvDicomWalkedFile& walked);
    const zorvDicomFileHandle& openFile() const { return *dicomFile; }
    bool processFirstSlice(zorvSampleConverter::Range& range);
    // A file that holds some of a series' frames, which the series stacks
    // with those of its other parts: read into the record as it is stored,
    // its frames in the order stored, neither ordered nor placed, their
    // values copied, each frame's values and rescale in framesOfPart.
    void processFramesOfPart();
    const std::vector<zorvVolumeScale::Part>& framesOfPart() const { return partFrames; }
    // Where a multi-frame file's frames were put (a series of one such
    // file finishes as that file does).
    const zorvVoxelPlacement& framePlacement() const { return placement; }
    // How many values the open file's lossy codestreams decoded past the
    // stored range (zorvCodestreamCheck).
    std::uint64_t clampedValues() const { return decodedClamped; }
    // How a file's samples give their values: of its own sign, from its own
    // Bits Stored and High Bit where they describe bits of its samples
    // (those given here otherwise), and inverted where it is MONOCHROME1.
    zorvSampleConverter::Format sampleFormatOf(const zorvDicomFileFacts& facts, unsigned bitsStored,
                                               unsigned highBit) const;
    // The scalar type of the open file's samples (gdcm::PixelFormat).
    int imageScalarType() const { return scalarType; }
    // A later slice's samples converted straight into its place in volume:
    // native and RLE ones read where they lie (readAhead: the early volume
    // holds them there already), the others decoded by GDCM in a helper of
    // the load. Called from several threads at once; a failure is left in the
    // slice.
    void readSlice(zorvSeriesSlice& slice, std::size_t index, bool readAhead, char* volume,
                   const zorvVoxelPlacement& slicePlacement) const;
    // A Modality LUT Sequence maps stored values to the true ones by a table
    // where other files give a slope and an intercept; the viewer keeps the
    // values as stored, and says so.
    static void warnOfModalityLut(zorvAcquisition& record, const std::vector<std::string>& files);

    // The beginnings of the reasons a load gives where a file cannot be
    // opened, and where a directory's series cannot be stacked.
    static const char* const OPEN_PREFIX;
    static const char* const DIRECTORY_PREFIX;

private:
    // The load's helpers, started the first time a file needs GDCM, from
    // whichever thread asks first.
    zorvDicomHelperPool& helpers() const;
    // The open file closed; clean also drops the record of a load that did
    // not complete.
    void closeFile();
    void fillRecordFromFile(zorvAcquisition& record);
    // Each frame's values taken out of its samples and put on the volume's
    // scale (zorvVolumeScale), so that the record's slope x voxel +
    // intercept is a voxel's true value; a series' first slice keeps its
    // values copied until the series is in.
    bool convertPixelData(zorvAcquisition& record, char** buffer, unsigned int* length);
    // The scale of a volume's parts (slices or frames); refused, naming
    // them, where they have none.
    zorvVolumeScale scaleOf(const std::vector<zorvVolumeScale::Part>& parts,
                            const std::vector<std::string>& names) const;
    // Where the open file's stored frames go (frameSlots, placement).
    void planFramePlacement(const zorvAcquisition& record, const std::vector<std::size_t>& order);
    // The end of a single file's load: the volume in LPS order when it has
    // more than one frame, or where the modality asks for it (a picture of
    // one frame shows the same either way).
    void finishFileVolume(zorvAcquisition& record) const;
    // The end of a directory load: the stacked volume checked (a record
    // whose voxels do not fill its dimensions never leaves), dumped where
    // the modality asks for it, and reoriented to LPS.
    void finishDirectoryVolume(zorvAcquisition& record, const zorvVoxelPlacement& placed) const;
    // The dump a modality asks for: the record's attributes and, of a single
    // file, the file's; logged at debug level, and composed only when that
    // level is on.
    void logDump(const zorvAcquisition& record, bool withDicomInfo) const;
    // Whether the loader reads the open file's frames itself
    // (zorvStoredFrames), not GDCM in the helper.
    bool readsItsFrames() const;
    // GDCM's decoding of the open file's pixel data (in the helper's shared
    // memory, valid until its next decoding), or null.
    const char* decodedPixelData(std::uint64_t length);
    // The stored bytes of the open mosaic's tiles, one after the other as
    // they stack, held in tiles: taken from the picture GDCM decoded or,
    // where it decoded none, from the file.
    const char* tilesOf(const char* decoded, std::uint64_t stored, std::unique_ptr<char[]>& tiles) const;
    void readSliceInPlace(zorvSeriesSlice& slice, std::size_t index, bool readAhead, char* volume,
                          const zorvVoxelPlacement& slicePlacement) const;
    void convertSlowSlice(zorvDicomHelperProcess& helper, zorvSeriesSlice& slice, std::size_t index, char* volume,
                          const zorvVoxelPlacement& slicePlacement) const;

    const zorvModality& row;
    const std::string path;
    // A folder, or a DICOMDIR, whose series the assembly stacks.
    bool isDirectory;
    bool processed = false;
    std::unique_ptr<zorvAcquisition> acquisition;
    std::unique_ptr<zorvDicomFileHandle> dicomFile;
    int scalarType = -1;
    std::string openFileName;
    // Set by const steps too: it only follows the load.
    mutable std::string loadStep;
    // Why the last conversion of pixel data failed.
    std::string pixelFailure;
    mutable std::mutex helperLock;
    mutable std::shared_ptr<zorvDicomHelperPool> helperPool;
    std::unique_ptr<zorvEarlyVolume> earlyVolume;
    std::shared_ptr<zorvSeriesAssembly> seriesAssembly;
    // The open file's frames that make its volume.
    zorvKeptFrames keptFrames;
    // The tiles of the open file's picture, where they are a volume's
    // slices (null otherwise).
    std::unique_ptr<zorvMosaic> mosaic;
    // Shares a file's frames out among the cores, from the loading thread
    // only; its threads are kept from one batch to the next.
    zorvWorkerPool workers;
    // The first slice of a series is read with its values copied: the
    // assembly puts them on one scale once every slice is in.
    bool firstOfSeries = false;
    bool firstScaleDeferred = false;
    bool partOfSeries = false;
    std::vector<zorvVolumeScale::Part> partFrames;
    zorvVolumeScale::Part firstSlicePart;
    std::uint64_t decodedClamped = 0;
    zorvVoxelPlacement placement;
    // Where each stored frame of the open file goes in the stacked volume,
    // when they are placed (empty otherwise).
    std::vector<std::size_t> frameSlots;
};

#endif
