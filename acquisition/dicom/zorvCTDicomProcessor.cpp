/*
 * Passes the path on with CT's modality entry and adds no behaviour of its own.
 */
#include "zorvCTDicomProcessor.h"

#include "zorvModality.h"

zorvCTDicomProcessor::zorvCTDicomProcessor(const std::string& path) : zorvDicomProcessor(path, zorvModality::ct())
{
}
