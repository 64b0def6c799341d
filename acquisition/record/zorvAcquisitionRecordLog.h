#ifndef ZORV_ZORVACQUISITIONRECORDLOG_H
#define ZORV_ZORVACQUISITIONRECORDLOG_H

#include "zorvLog.h"

// The log of the volume record and its reorientation to LPS, category "zorv.acquisition.record".
const zorvLog& zorvAcquisitionRecordLog();

#endif
