#include "zorvAcquisitionFactory.h"

#include "zorvAcquisition.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomReader.h"

#include <memory>
#include <stdexcept>

zorvAcquisitionAbstract* zorvAcquisitionFactory::createAcquisition(const zorvAcquisitionParameters& parameters)
{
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
