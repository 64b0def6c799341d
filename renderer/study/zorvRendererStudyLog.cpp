/*
 * Defines the logging category object that the study renderers' messages use.
 */
#include "zorvRendererStudyLog.h"

Q_LOGGING_CATEGORY(zorvRendererStudyLog, "zorv.renderer.study", QtWarningMsg)
