#ifndef ZORV_ZORVRENDERERTABLESLOG_H
#define ZORV_ZORVRENDERERTABLESLOG_H

#include "zorvLog.h"

// The log of the GL-free tables of the renderers, category "zorv.renderer.tables".
const zorvLog& zorvRendererTablesLog();

#endif
