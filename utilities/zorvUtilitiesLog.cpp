/*
 * Builds one log on the first call and returns it thereafter.
 */
#include "zorvUtilitiesLog.h"

const zorvLog& zorvUtilitiesLog()
{
    static const zorvLog instance("zorv.utilities");
    return instance;
}
