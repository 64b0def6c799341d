#ifndef ZORV_ZORVACQUISITIONDICOMLOG_H
#define ZORV_ZORVACQUISITIONDICOMLOG_H

#include "zorvLog.h"

// The log of the DICOM reading, category "zorv.acquisition.dicom".
const zorvLog& zorvAcquisitionDicomLog();

#endif
