/*
 * Fills in the PET side of the shared DICOM load, rescaling samples and moving signed ones into
 * the unsigned range once per volume; createAcquisition must run first, because the other
 * processing hooks dereference its record.
 */
#include "zorvPETDicomProcessor.h"

#include "zorvAcquisition.h"


namespace {
const char* const PREFIX = "zorvPETDicomProcessor::processFile -> ";
}

zorvPETDicomProcessor::zorvPETDicomProcessor(const std::string& path) : zorvDicomProcessor(path) {}

zorvPETDicomProcessor::~zorvPETDicomProcessor()
{
    // Qualified because virtual dispatch no longer reaches derived overrides once the base
    // destructor runs.
    zorvPETDicomProcessor::clean();
}

zorvAcquisition* zorvPETDicomProcessor::getAcquisition()
{
    return acquisition.get();
}

void zorvPETDicomProcessor::processDicomFile()
{
    fillRecordFromFile(*acquisition, PREFIX);
    // A single file is not reoriented; its signed samples are shifted here,
    // a series' once all slices are in.
    if (!isDirectory)
        shiftSignedIntoUnsignedRange(*acquisition, true);
}

void zorvPETDicomProcessor::processDicomDirectory()
{
    acquisition->path = path;
    processDirectory(*acquisition);
    finishDirectoryVolume(*acquisition, PREFIX, true, true);
}

zorvAcquisition* zorvPETDicomProcessor::createAcquisition()
{
    return startRecord(acquisition, PET_ACQUISITION);
}

bool zorvPETDicomProcessor::processPixelData(char** buffer, unsigned int* length)
{
    // PET slices often differ in slope, so each file's own slope and intercept are taken before
    // its samples are converted.
    return convertPixelData(*acquisition, SampleRule::RESCALED, true, buffer, length);
}

bool zorvPETDicomProcessor::canHandleFile()
{
    return canHandle(dicomFile->reader.get());
}

void zorvPETDicomProcessor::clean()
{
    zorvDicomProcessor::clean();
    dropUnfinished(acquisition);
}

bool zorvPETDicomProcessor::canHandle(gdcm::Reader* reader)
{
    // PT is the DICOM Modality code for PET.
    return hasModality(reader, "PT");
}
