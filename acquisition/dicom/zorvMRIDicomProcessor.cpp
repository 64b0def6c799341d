/*
 * Hands the path and the MR and NM row to the shared processor.
 */
#include "zorvMRIDicomProcessor.h"

#include "zorvModality.h"

zorvMRIDicomProcessor::zorvMRIDicomProcessor(const std::string& path) : zorvDicomProcessor(path, zorvModality::mri())
{
}
