#ifndef ZORV_MRI_DICOM_PROCESSOR_H
#define ZORV_MRI_DICOM_PROCESSOR_H

#include "zorvDicomProcessor.h"

// The processor of Modality MR and NM: the one processor with MR and NM's row of
// the modality table, for callers that name the modality.
class zorvMRIDicomProcessor : public zorvDicomProcessor {
public:
    explicit zorvMRIDicomProcessor(const std::string& path);
};

#endif
