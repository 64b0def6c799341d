/*
 * Loads MR and NM images by running the steps inherited from zorvDicomProcessor on one acquisition
 * record that this class owns. Both process methods dereference the record unchecked, so it has to
 * exist before either runs; createAcquisition hands the owning pointer to startRecord for that.
 */
#include "zorvMRIDicomProcessor.h"

#include "zorvAcquisition.h"

namespace {
const char* const MRI_PREFIX = "zorvMRIDicomProcessor::processDicomFile -> ";
}

zorvMRIDicomProcessor::zorvMRIDicomProcessor(const std::string& path) : zorvDicomProcessor(path)
{
    configure({"MR", "NM"});
}

zorvMRIDicomProcessor::~zorvMRIDicomProcessor()
{
    // Once the base destructor runs, a virtual call no longer reaches this override, so the record
    // has to be dealt with here.
    zorvMRIDicomProcessor::clean();
}

zorvAcquisition* zorvMRIDicomProcessor::getAcquisition()
{
    return acquisition.get();
}

void zorvMRIDicomProcessor::processDicomFile()
{
    fillRecordFromFile(*acquisition, MRI_PREFIX);
    acquisition->printAttributes();
    printDicomInfo();
    finishFileVolume(*acquisition, true);
}

void zorvMRIDicomProcessor::processDicomDirectory()
{
    acquisition->path = path;
    processDirectory(*acquisition);
    finishDirectoryVolume(*acquisition, MRI_PREFIX, false);
}

zorvAcquisition* zorvMRIDicomProcessor::createAcquisition()
{
    return startRecord(acquisition, MRI_T1_T2_ACQUISITION);
}

bool zorvMRIDicomProcessor::processPixelData(char** buffer, unsigned int* length)
{
    return convertPixelData(*acquisition, buffer, length);
}

bool zorvMRIDicomProcessor::canHandleFile()
{
    return canHandle(*dicomFile);
}

void zorvMRIDicomProcessor::clean()
{
    zorvDicomProcessor::clean();
    dropUnfinished(acquisition);
}

bool zorvMRIDicomProcessor::canHandle(const zorvDicomFileHandle& file)
{
    return hasModality(file, "MR") || hasModality(file, "NM");
}
