/*
 * Loads PT images by running the inherited processing steps on one acquisition record held by this
 * class. A single file and a directory take separate paths, and both dereference the record, so
 * createAcquisition has its place before them.
 */
#include "zorvPETDicomProcessor.h"

#include "zorvAcquisition.h"


namespace {
const char* const PET_PREFIX = "zorvPETDicomProcessor::processFile -> ";
}

zorvPETDicomProcessor::zorvPETDicomProcessor(const std::string& path) : zorvDicomProcessor(path)
{
    configure({"PT"});
}

zorvPETDicomProcessor::~zorvPETDicomProcessor()
{
    // The base destructor can no longer reach this override, hence the call at this point.
    zorvPETDicomProcessor::clean();
}

zorvAcquisition* zorvPETDicomProcessor::getAcquisition()
{
    // Ownership stays with the processor: callers must not delete what they get.
    return acquisition.get();
}

void zorvPETDicomProcessor::processDicomFile()
{
    fillRecordFromFile(*acquisition, PET_PREFIX);
    finishFileVolume(*acquisition, false);
}

void zorvPETDicomProcessor::processDicomDirectory()
{
    acquisition->path = path;
    processDirectory(*acquisition);
    finishDirectoryVolume(*acquisition, PET_PREFIX, true);
}

zorvAcquisition* zorvPETDicomProcessor::createAcquisition()
{
    return startRecord(acquisition, PET_ACQUISITION);
}

bool zorvPETDicomProcessor::processPixelData(char** buffer, unsigned int* length)
{
    return convertPixelData(*acquisition, buffer, length);
}

bool zorvPETDicomProcessor::canHandleFile()
{
    return canHandle(*dicomFile);
}

void zorvPETDicomProcessor::clean()
{
    zorvDicomProcessor::clean();
    dropUnfinished(acquisition);
}

bool zorvPETDicomProcessor::canHandle(const zorvDicomFileHandle& file)
{
    return hasModality(file, "PT");
}
