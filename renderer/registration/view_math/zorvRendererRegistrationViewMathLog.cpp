/*
 * Hands out one shared log, constructed on the first call.
 */
#include "zorvRendererRegistrationViewMathLog.h"

const zorvLog& zorvRendererRegistrationViewMathLog()
{
    static const zorvLog instance("zorv.renderer.registration.view_math");
    return instance;
}
