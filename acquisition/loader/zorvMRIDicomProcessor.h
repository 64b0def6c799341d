#ifndef ZORV_MRI_DICOM_PROCESSOR_H
#define ZORV_MRI_DICOM_PROCESSOR_H

#include "zorvDicomProcessor.h"

#include <memory>

class zorvAcquisition;

// Modalities MR and NM. Their voxels, like every modality's, stand for
// their true values through the record's slope and intercept
// (zorvVolumeScale); every MRI volume ends reoriented to LPS.
class zorvMRIDicomProcessor : public zorvDicomProcessor
{
public:
    explicit zorvMRIDicomProcessor(const std::string& path);
    ~zorvMRIDicomProcessor() override;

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
