#include "zorvAcquisitionFactory.h"

#include "zorvAcquisition.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomReader.h"
#include "zorvFileFormat.h"
#include "zorvNiftiReader.h"

#include <memory>
#include <stdexcept>

zorvAcquisitionAbstract* zorvAcquisitionFactory::createAcquisition(const zorvAcquisitionParameters& parameters)
{
    // A file's first bytes tell a NIfTI file, and a file of a format the
    // viewer does not open, from a DICOM one: such a file is never refused
    // as no DICOM file.
    const zorvFileFormat format = zorvFileFormat::of(parameters.path);
    if (format.kind == zorvFileFormat::NIFTI)
        return zorvNiftiReader::read(parameters.path, format, parameters.modality).release();
    if (format.kind == zorvFileFormat::FOREIGN)
        throw std::runtime_error("zorvAcquisitionFactory::createAcquisition -> The file " + parameters.path +
                                 " cannot be opened: " + format.reason + "!");
    // The reader owns the processor, which owns the record until the import
    // completes: an exception of any kind deletes all of them here.
    auto reader = std::make_unique<zorvDicomReader>();
    try {
        reader->importDicomImage(parameters.path, parameters.seriesUid);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(error.what());
    }
    return reader->getAcquisition();
}

zorvAcquisitionAbstract* zorvAcquisitionFactory::createAcquisition(std::shared_ptr<const zorvSeriesListing> listing,
                                                                   std::size_t index)
{
    auto reader = std::make_unique<zorvDicomReader>();
    reader->importListedSeries(std::move(listing), index);
    return reader->getAcquisition();
}

std::shared_ptr<const zorvSeriesListing> zorvAcquisitionFactory::listSeries(const std::string& directory)
{
    return std::make_shared<const zorvSeriesListing>(std::make_shared<zorvDicomDirectoryScan>(directory));
}
