#ifndef ZORV_ZORVREGISTRATIONLOG_H
#define ZORV_ZORVREGISTRATIONLOG_H

#include "zorvLog.h"

// The log of the registration engine, category "zorv.registration": its
// messages, not the report files a run writes.
const zorvLog& zorvRegistrationLog();

#endif
