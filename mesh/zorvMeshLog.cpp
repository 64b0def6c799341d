/*
 * Creates the shared mesh log on first use and returns it.
 */
#include "zorvMeshLog.h"

const zorvLog& zorvMeshLog()
{
    static const zorvLog instance("zorv.mesh");
    return instance;
}
