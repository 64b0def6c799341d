/*
 * Hands out one log object, built on the first call and shared by all later ones.
 */
#include "zorvAcquisitionDicomLog.h"

const zorvLog& zorvAcquisitionDicomLog()
{
    static const zorvLog instance("zorv.acquisition.dicom");
    return instance;
}
