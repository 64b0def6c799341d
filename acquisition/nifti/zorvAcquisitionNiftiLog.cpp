/*
 * Builds one log on the first call and shares it.
 */
#include "zorvAcquisitionNiftiLog.h"

const zorvLog& zorvAcquisitionNiftiLog()
{
    static const zorvLog instance("zorv.acquisition.nifti");
    return instance;
}
