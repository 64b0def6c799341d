#ifndef ZORV_PET_DICOM_PROCESSOR_H
#define ZORV_PET_DICOM_PROCESSOR_H

#include "zorvDicomProcessor.h"

// The processor of Modality PT: the one processor with PT's row of
// the modality table, for callers that name the modality.
class zorvPETDicomProcessor : public zorvDicomProcessor {
public:
    explicit zorvPETDicomProcessor(const std::string& path);
};

#endif
