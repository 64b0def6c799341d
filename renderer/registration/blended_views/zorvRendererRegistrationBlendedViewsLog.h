#ifndef ZORV_ZORVRENDERERREGISTRATIONBLENDEDVIEWSLOG_H
#define ZORV_ZORVRENDERERREGISTRATIONBLENDEDVIEWSLOG_H

#include <QLoggingCategory>

// The log of the registration tab's renderers, category
// "zorv.renderer.registration.blended_views": its messages below warning are
// off unless Qt's logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(zorvRendererRegistrationBlendedViewsLog)

#endif
