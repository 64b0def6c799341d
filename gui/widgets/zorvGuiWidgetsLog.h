#ifndef ZORV_ZORVGUIWIDGETSLOG_H
#define ZORV_ZORVGUIWIDGETSLOG_H

#include <QLoggingCategory>

// The log of the interface widgets, category "zorv.gui.widgets": its
// messages below warning are off unless Qt's logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(zorvGuiWidgetsLog)

#endif
