/*
 * Creates the engine's one log object on first use.
 */
#include "zorvRegistrationLog.h"

const zorvLog& zorvRegistrationLog()
{
    static const zorvLog instance("zorv.registration");
    return instance;
}
