#ifndef ZORV_QLOGROUTE_H
#define ZORV_QLOGROUTE_H

#include "zorvLog.h"

// The route that takes the messages of the libraries without Qt into Qt's
// logging, each under a Qt category of its own category's name, so that
// Qt's rules (QT_LOGGING_RULES) turn them on and off as they do the
// categories of the libraries with Qt, and Qt's handler writes them. Like
// those, a category's messages below warning are off unless a rule turns
// them on.
class QLogRoute {
public:
    QLogRoute() = delete;

    static zorvLog::Route route();
};

#endif
