#ifndef ZORV_ZORVACQUISITIONNIFTILOG_H
#define ZORV_ZORVACQUISITIONNIFTILOG_H

#include "zorvLog.h"

// The log of the NIfTI reading and writing, category "zorv.acquisition.nifti".
const zorvLog& zorvAcquisitionNiftiLog();

#endif
