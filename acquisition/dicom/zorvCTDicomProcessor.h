#ifndef ZORV_CT_DICOM_PROCESSOR_H
#define ZORV_CT_DICOM_PROCESSOR_H

#include "zorvDicomProcessor.h"

// The processor of Modality CT: the one processor with CT's row of
// the modality table, for callers that name the modality.
class zorvCTDicomProcessor : public zorvDicomProcessor {
public:
    explicit zorvCTDicomProcessor(const std::string& path);
};

#endif
