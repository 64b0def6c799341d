/*
 * Holds the one definition behind the category declared in the header.
 */
#include "zorvRendererRegistrationBlendedViewsLog.h"

Q_LOGGING_CATEGORY(zorvRendererRegistrationBlendedViewsLog, "zorv.renderer.registration.blended_views", QtWarningMsg)
