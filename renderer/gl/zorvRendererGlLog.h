#ifndef ZORV_ZORVRENDERERGLLOG_H
#define ZORV_ZORVRENDERERGLLOG_H

#include <QLoggingCategory>

// The log of the GL objects, category "zorv.renderer.gl": its messages below
// warning are off unless Qt's logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(zorvRendererGlLog)

#endif
