#ifndef ZORV_DICOM_READER_H
#define ZORV_DICOM_READER_H

#include <memory>
#include <string>

class zorvAcquisition;
class zorvDicomDirectoryScan;
class zorvDicomHelperPool;
class zorvDicomProcessor;
class zorvEarlyVolume;
struct zorvDicomFileHandle;

// Checks the path, opens its first DICOM file, makes sure it is an image,
// chooses the modality processor from its Modality and runs it. The DICOM
// helpers that read the files with GDCM start as the import does.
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
    void importDicomImage(const std::string& path);

private:
    void importSteps(const std::string& path);
    // The load from its first file on: the path's own, or a folder's first
    // DICOM image.
    void loadFrom(const std::string& firstName);
    std::string firstDicomFileOf(const zorvDicomDirectoryScan& scan) const;
    void refuseUnlessRegular(const std::string& fileName) const;
    // What the load is doing, in words that follow "while".
    std::string currentStep() const;

    // The first file, as GDCM read it.
    std::unique_ptr<zorvDicomFileHandle> firstFile;
    std::unique_ptr<zorvDicomProcessor> processor;
    std::shared_ptr<zorvDicomHelperPool> helpers;
    std::shared_ptr<const zorvDicomDirectoryScan> scan;
    std::unique_ptr<zorvEarlyVolume> earlyVolume;
    std::string path;
    std::string step;
};

#endif
