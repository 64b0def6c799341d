/*
 * Defines the logging category that the viewer's messages are filtered by.
 */
#include "zorvGuiViewerLog.h"

Q_LOGGING_CATEGORY(zorvGuiViewerLog, "zorv.gui.viewer", QtWarningMsg)
