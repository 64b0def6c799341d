#include "zorvDicomReader.h"

#include "zorvCTDicomProcessor.h"
#include "zorvDicomFileCheck.h"
#include "zorvMRIDicomProcessor.h"
#include "zorvPETDicomProcessor.h"

#include <gdcmDirectory.h>
#include <gdcmSystem.h>
#include <gdcmTrace.h>

#include <filesystem>
#include <stdexcept>

namespace {

const char* const IMPORT_PREFIX = "zorvDicomReader::importDicomImage -> ";

// Some real files make GDCM print a warning for every element it reads.
void silenceGdcm()
{
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
}

} // namespace

zorvDicomReader::zorvDicomReader()
{
    silenceGdcm();
}

zorvDicomReader::~zorvDicomReader()
{
    clean();
}

void zorvDicomReader::clean()
{
    imageReader.reset();
    imageStream.reset();
    processor.reset();
}

zorvAcquisition* zorvDicomReader::getAcquisition()
{
    return processor->getAcquisition();
}

void zorvDicomReader::createDicomReader(const std::string& fileName)
{
    imageReader = std::make_unique<gdcm::ImageReader>();
    if (!zorvDicomFileCheck::read(fileName, *imageReader, imageStream) &&
        !zorvDicomProcessor::readAsNonImage(*imageReader))
        throw std::runtime_error(IMPORT_PREFIX + std::string("Failed to read: ") + fileName);
}

void zorvDicomReader::createDicomProcessor(const std::string& processorPath)
{
    if (zorvMRIDicomProcessor::canHandle(imageReader.get()))
        processor = std::make_unique<zorvMRIDicomProcessor>(processorPath);
    else if (zorvPETDicomProcessor::canHandle(imageReader.get()))
        processor = std::make_unique<zorvPETDicomProcessor>(processorPath);
    else if (zorvCTDicomProcessor::canHandle(imageReader.get()))
        processor = std::make_unique<zorvCTDicomProcessor>(processorPath);
    else
        throw std::runtime_error("zorvDicomReader::createDicomProcessor -> Can't handle this modality: " +
                                 zorvDicomProcessor::modalityOf(imageReader->GetFile().GetDataSet()) + "!");
}

// The load is dispatched on the first DICOM file the recursive listing
// yields; files that are plainly not DICOM (a text file on a CD) are passed
// over here and when the series is stacked.
std::string zorvDicomReader::firstDicomFileOf(const std::string& directory) const
{
    gdcm::Directory listing;
    listing.Load(directory, true);
    for (const std::string& name : listing.GetFilenames()) {
        switch (zorvDicomFileCheck::check(name)) {
        case zorvDicomFileCheck::NOT_DICOM:
            continue;
        case zorvDicomFileCheck::MALFORMED:
        case zorvDicomFileCheck::READABLE:
            return name;
        }
    }
    throw std::runtime_error(IMPORT_PREFIX + std::string("The directory ") + directory + " holds no DICOM file!");
}

void zorvDicomReader::importDicomImage(const std::string& importPath)
{
    // GDCM's test asks for read permission as well; a file that exists but
    // cannot be read fails below, as unreadable.
    std::error_code error;
    if (!std::filesystem::exists(importPath, error))
        throw std::runtime_error(IMPORT_PREFIX + std::string("The file ") + importPath +
                                 " does not exist on the system!");
    path = importPath;
    if (gdcm::System::FileIsDirectory(importPath.c_str()))
        createDicomReader(firstDicomFileOf(importPath));
    else
        createDicomReader(importPath);
    if (!zorvDicomProcessor::validateMediaStorageIsImage(imageReader.get())) {
        clean();
        throw std::runtime_error(IMPORT_PREFIX + std::string("validateMediaStorageIsImage failed!"));
    }
    createDicomProcessor(importPath);
    imageReader.reset();
    imageStream.reset();
    processor->processDicomImage();
}
