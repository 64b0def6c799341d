#ifndef ZORV_DICOM_READER_H
#define ZORV_DICOM_READER_H

#include <gdcmImageReader.h>

#include <memory>
#include <string>

class zorvAcquisition;
class zorvDicomDirectoryScan;
class zorvDicomProcessor;

// Checks the path, opens its first DICOM file, makes sure it is an image,
// chooses the modality processor from its Modality and runs it.
class zorvDicomReader
{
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
    std::string firstDicomFileOf(const zorvDicomDirectoryScan& scan) const;

    std::unique_ptr<gdcm::ImageReader> imageReader;
    std::unique_ptr<std::istream> imageStream;
    std::unique_ptr<zorvDicomProcessor> processor;
    std::string path;
};

#endif
