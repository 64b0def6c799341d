/*
 * Creates the shared log on first use and then reuses it.
 */
#include "zorvRendererTablesLog.h"

const zorvLog& zorvRendererTablesLog()
{
    static const zorvLog instance("zorv.renderer.tables");
    return instance;
}
