#ifndef ZORV_DICOM_READER_H
#define ZORV_DICOM_READER_H

#include <cstddef>
#include <memory>
#include <string>

class zorvAcquisition;
class zorvDicomDirectoryScan;
class zorvDicomHelperPool;
class zorvDicomdirFiles;
class zorvDicomProcessor;
class zorvEarlyVolume;
class zorvSeriesListing;
struct zorvDicomFileHandle;

// Checks the path, opens its first DICOM file (of a folder, the first of
// the series it loads: the one asked for, or the listing's choice), makes
// sure it is an image, chooses the modality processor from its Modality
// and runs it. The DICOM helpers that read the files with GDCM start only
// for a file that needs GDCM: a series of it, as its load begins.
class zorvDicomReader {
public:
    zorvDicomReader();
    ~zorvDicomReader();
    zorvDicomReader(const zorvDicomReader&) = delete;
    zorvDicomReader& operator=(const zorvDicomReader&) = delete;

    void clean();
    // The record of a completed import; from then on the caller owns it.
    zorvAcquisition* getAcquisition();
    void createDicomReader(const std::string& fileName);
    void createDicomProcessor(const std::string& path);
    // seriesUid: the series of a folder to load, by its key in the listing
    // (its UID, unless other series share it); empty for the listing's
    // choice.
    void importDicomImage(const std::string& path, const std::string& seriesUid = std::string());
    // The series of index in a listing of a folder, from the listing's own
    // reading of the folder's headers.
    void importListedSeries(std::shared_ptr<const zorvSeriesListing> listed, std::size_t index);

private:
    // Runs the steps of an import, ending a failure of the system's with
    // the path and the step.
    template <typename Steps>
    void guarded(const std::string& importPath, Steps steps);
    void importSteps(const std::string& path, const std::string& seriesUid);
    // The series of the folder the load takes, refusing a UID the folder
    // does not hold.
    std::size_t seriesToLoad(const std::string& seriesUid) const;
    // The load of the listing's series `chosen`.
    void loadListedSeries();
    // The load from its first file on: the path's own, or a folder's first
    // DICOM image.
    void loadFrom(const std::string& firstName);
    // chosenFirst: the first file of the series the load takes (empty
    // where it takes none).
    std::string firstDicomFileOf(const zorvDicomDirectoryScan& scan, const std::string& chosenFirst) const;
    void refuseUnlessRegular(const std::string& fileName) const;
    void refuseUnlessOfSeries(const std::string& fileName, const std::string& seriesUid) const;
    // What the load is doing, in words that follow "while".
    std::string currentStep() const;
    // The load's DICOM helpers, started the first time a file needs GDCM.
    zorvDicomHelperPool& helperPool();

    // The first file, as GDCM read it.
    std::unique_ptr<zorvDicomFileHandle> firstFile;
    std::unique_ptr<zorvDicomProcessor> processor;
    std::shared_ptr<zorvDicomHelperPool> helpers;
    std::shared_ptr<const zorvDicomDirectoryScan> scan;
    // The files of a DICOMDIR given as the path, which load as a folder's.
    std::unique_ptr<const zorvDicomdirFiles> dicomdir;
    std::shared_ptr<const zorvSeriesListing> listing;
    std::size_t chosen = 0;
    bool asked = false;
    std::unique_ptr<zorvEarlyVolume> earlyVolume;
    std::string path;
    std::string step;
};

#endif
