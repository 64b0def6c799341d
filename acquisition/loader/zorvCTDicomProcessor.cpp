/*
 * Ties the general DICOM processing steps to CT by handing them this class's own record and the
 * modality "CT". Both process methods dereference acquisition, so a record must exist before
 * either runs. Each fills the record first and finishes its volume afterwards.
 */
#include "zorvCTDicomProcessor.h"

#include "zorvAcquisition.h"


namespace {
const char* const CT_PREFIX = "zorvCTDicomProcessor::processFile -> ";
}

zorvCTDicomProcessor::zorvCTDicomProcessor(const std::string& path) : zorvDicomProcessor(path)
{
    configure({"CT"});
}

zorvCTDicomProcessor::~zorvCTDicomProcessor()
{
    // No override of a derived class can run from a destructor, so the call names the version it
    // gets.
    zorvCTDicomProcessor::clean();
}

zorvAcquisition* zorvCTDicomProcessor::getAcquisition()
{
    return acquisition.get();
}

void zorvCTDicomProcessor::processDicomFile()
{
    fillRecordFromFile(*acquisition, CT_PREFIX);
    finishFileVolume(*acquisition, false);
}

void zorvCTDicomProcessor::processDicomDirectory()
{
    acquisition->path = path;
    processDirectory(*acquisition);
    finishDirectoryVolume(*acquisition, CT_PREFIX, true);
}

zorvAcquisition* zorvCTDicomProcessor::createAcquisition()
{
    return startRecord(acquisition, CT_ACQUISITION);
}

bool zorvCTDicomProcessor::processPixelData(char** buffer, unsigned int* length)
{
    return convertPixelData(*acquisition, buffer, length);
}

bool zorvCTDicomProcessor::canHandleFile()
{
    return canHandle(*dicomFile);
}

void zorvCTDicomProcessor::clean()
{
    zorvDicomProcessor::clean();
    dropUnfinished(acquisition);
}

bool zorvCTDicomProcessor::canHandle(const zorvDicomFileHandle& file)
{
    return hasModality(file, "CT");
}
