/*
 * Holds the single definition of the category that the header declares.
 */
#include "zorvGuiWidgetsLog.h"

Q_LOGGING_CATEGORY(zorvGuiWidgetsLog, "zorv.gui.widgets", QtWarningMsg)
