#ifndef ZORV_ZORVRENDERERSTUDYLOG_H
#define ZORV_ZORVRENDERERSTUDYLOG_H

#include <QLoggingCategory>

// The log of a study's renderers, category "zorv.renderer.study": its
// messages below warning are off unless Qt's logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(zorvRendererStudyLog)

#endif
