#ifndef ZORV_ZORVGUIVIEWERLOG_H
#define ZORV_ZORVGUIVIEWERLOG_H

#include <QLoggingCategory>

// The log of the viewer's windows and views, category "zorv.gui.viewer": its
// messages below warning are off unless Qt's logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(zorvGuiViewerLog)

#endif
