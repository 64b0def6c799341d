#ifndef ZORV_ZORVRENDERERREGISTRATIONVIEWMATHLOG_H
#define ZORV_ZORVRENDERERREGISTRATIONVIEWMATHLOG_H

#include "zorvLog.h"

// The log of what the registration views compute without GL, category
// "zorv.renderer.registration.view_math".
const zorvLog& zorvRendererRegistrationViewMathLog();

#endif
