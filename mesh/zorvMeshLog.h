#ifndef ZORV_ZORVMESHLOG_H
#define ZORV_ZORVMESHLOG_H

#include "zorvLog.h"

// The log of the half-edge mesh and the reformatting on it, category "zorv.mesh".
const zorvLog& zorvMeshLog();

#endif
