#ifndef ZORV_ZORVUTILITIESLOG_H
#define ZORV_ZORVUTILITIESLOG_H

#include "zorvLog.h"

// The log of the vector math, the volume memory and the worker pool, category "zorv.utilities".
const zorvLog& zorvUtilitiesLog();

#endif
