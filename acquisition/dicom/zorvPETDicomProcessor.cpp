/*
 * Hands the path and PET's row to the shared processor.
 */
#include "zorvPETDicomProcessor.h"

#include "zorvModality.h"

zorvPETDicomProcessor::zorvPETDicomProcessor(const std::string& path) : zorvDicomProcessor(path, zorvModality::pet())
{
}
