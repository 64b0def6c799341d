#ifndef ZORV_PET_DICOM_PROCESSOR_H
#define ZORV_PET_DICOM_PROCESSOR_H

#include "zorvDicomProcessor.h"

#include <memory>

class zorvAcquisition;

// Modality PT. Its voxels, like every modality's, stand for their true
// values through the record's slope and intercept (zorvVolumeScale).
class zorvPETDicomProcessor : public zorvDicomProcessor
{
public:
    explicit zorvPETDicomProcessor(const std::string& path);
    ~zorvPETDicomProcessor() override;

    zorvAcquisition* getAcquisition() override;
    void processDicomFile() override;
    void processDicomDirectory() override;
    zorvAcquisition* createAcquisition() override;
    bool processPixelData(char** buffer, unsigned int* length) override;
    bool canHandleFile() override;
    void clean() override;

    static bool canHandle(const zorvDicomFileHandle& file);

private:
    std::unique_ptr<zorvAcquisition> acquisition;
};

#endif
