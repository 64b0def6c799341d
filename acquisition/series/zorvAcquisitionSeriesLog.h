#ifndef ZORV_ZORVACQUISITIONSERIESLOG_H
#define ZORV_ZORVACQUISITIONSERIESLOG_H

#include "zorvLog.h"

// The log of a folder's series and their stacking, category "zorv.acquisition.series".
const zorvLog& zorvAcquisitionSeriesLog();

#endif
