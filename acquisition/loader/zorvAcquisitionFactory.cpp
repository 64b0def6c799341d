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

zorvSeriesListing zorvAcquisitionFactory::listSeries(const std::string& directory)
{
    return zorvSeriesListing(std::make_shared<zorvDicomDirectoryScan>(directory));
}
