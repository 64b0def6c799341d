#ifndef ZORV_DICOM_PROCESSOR_H
#define ZORV_DICOM_PROCESSOR_H

#include "zorvDicomFileHandle.h"

#include <gdcmDataSet.h>
#include <gdcmImage.h>
#include <gdcmReader.h>

#include <memory>
#include <string>
#include <vector>

class zorvAcquisition;

// The frame of every load: opens files, checks that they hold images, reads
// their headers into the record and stacks a directory's slices. The
// modality processors fill in the hooks: which files they take, how they
// convert 16-bit samples and how they finish a volume.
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
    virtual gdcm::Image* createGDCMDicomReader(const std::string& path);
    virtual void clean();
    virtual void printDicomInfo();

    static bool validateMediaStorageIsImage(const gdcm::ImageReader* reader);
    // GDCM's image reader refuses files that hold no image, yet reads their
    // data set: such a file is opened all the same so that the media-storage
    // check reports it as what it is.
    static bool readAsNonImage(const gdcm::ImageReader& reader);
    char* reallocMem(char* old, unsigned int oldLength, unsigned int newLength);
    void processDicomImage();

    static bool sortFunc(const gdcm::DataSet& a, const gdcm::DataSet& b);
    template <class Record> void processDirectory(Record& record);

    template <class Record> void getPatientInfo(Record& record);
    template <class Record> void getImageOrigin(Record& record);
    template <class Record> void getPixelSpacing(Record& record);
    template <class Record> void getPixelFormat(Record& record);
    template <class Record> void getOrientation(Record& record);
    template <class Record> void getRescaleSlopeIntercept(Record& record);

    // The Modality of a data set, and whether it has one at all.
    static std::string modalityOf(const gdcm::DataSet& dataSet, bool* present = nullptr);
    static bool hasModality(gdcm::Reader* reader, const char* modality);

    // The files of a directory tree that are worth reading, in listing
    // order: files that are plainly not DICOM are left out; a DICOM file
    // that cannot be read safely ends the load.
    static std::vector<std::string> dicomFilesOf(const std::vector<std::string>& listing);

protected:
    // How a modality treats 16-bit samples: the stored value, or rescaled
    // with the record's slope and intercept (optionally reporting values
    // outside the unsigned 16-bit range).
    enum class SampleRule
    {
        STORED,
        RESCALED,
        RESCALED_REPORTING_RANGE
    };

    // Steps shared by every processDicomFile: header, dimensions and voxels
    // of the open file into the record.
    void fillRecordFromFile(zorvAcquisition& record, const std::string& prefix);
    // The conversion of the open file's pixel data into the record's voxel
    // format; refreshRescale takes the file's own slope and intercept first.
    bool convertPixelData(zorvAcquisition& record, SampleRule rule, bool refreshRescale, char** buffer,
                          unsigned int* length);
    // Signed 16-bit samples, once every slice is in: shifted by one offset
    // into the unsigned range so that their order is kept; the intercept
    // follows when the record's rescale values still apply to the samples.
    void shiftSignedIntoUnsignedRange(zorvAcquisition& record, bool adjustIntercept) const;
    // The end of a directory load: the stacked volume checked (a record
    // whose voxels do not fill its dimensions never leaves), signed samples
    // shifted, the record dumped when asked, and reoriented to LPS.
    void finishDirectoryVolume(zorvAcquisition& record, const std::string& prefix, bool adjustIntercept,
                               bool dump) const;
    // The record of a modality processor: made empty with the type and an
    // unset value range, and deleted by clean while the load is unfinished.
    zorvAcquisition* startRecord(std::unique_ptr<zorvAcquisition>& record, int type) const;
    void dropUnfinished(std::unique_ptr<zorvAcquisition>& record) const;
    const std::string& currentFileName() const { return openFileName; }

    std::unique_ptr<zorvDicomFileHandle> dicomFile;
    int scalarType;
    std::string path;
    bool isDirectory;
    bool processed;

private:
    void refreshRescale(zorvAcquisition& record) const;
    void stackSlice(zorvAcquisition& record, unsigned int sliceCount, std::uint64_t& allocated, std::uint64_t expected);
    void takeSliceSpacing(zorvAcquisition& record) const;
    // A later slice must match the first one's frame size and pixel format.
    bool sliceFits(const zorvAcquisition& record) const;
    // The open file's pixel bytes: borrowed from the file when they can be
    // used as stored, otherwise decoded into the record's own storage.
    struct PixelBytes
    {
        const char* data = nullptr;
        std::size_t length = 0;
        std::vector<char> decoded;
    };
    PixelBytes pixelBytes() const;
    [[noreturn]] void failDirectory(const std::string& message);

    std::string openFileName;
};

#endif
