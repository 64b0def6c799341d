/*
 * Makes the log at the first call and shares it afterwards.
 */
#include "zorvAcquisitionRecordLog.h"

const zorvLog& zorvAcquisitionRecordLog()
{
    static const zorvLog instance("zorv.acquisition.record");
    return instance;
}
