/*
 * Defines, once for the program, the category its header declares.
 */
#include "zorvRendererGlLog.h"

Q_LOGGING_CATEGORY(zorvRendererGlLog, "zorv.renderer.gl", QtWarningMsg)
