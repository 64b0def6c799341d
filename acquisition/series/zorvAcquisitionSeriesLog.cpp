/*
 * Builds the log on the first call and returns that same object from then on.
 */
#include "zorvAcquisitionSeriesLog.h"

const zorvLog& zorvAcquisitionSeriesLog()
{
    static const zorvLog instance("zorv.acquisition.series");
    return instance;
}
