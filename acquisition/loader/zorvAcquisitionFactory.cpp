#include "zorvAcquisitionFactory.h"

#include "zorvAcquisition.h"
#include "zorvDicomReader.h"

#include <memory>
#include <stdexcept>

zorvAcquisitionAbstract* zorvAcquisitionFactory::createAcquisition(const zorvAcquisitionParameters& parameters)
{
    // The reader owns the processor, which owns the record until the import
    // completes: an exception of any kind deletes all of them here.
    auto reader = std::make_unique<zorvDicomReader>();
    try {
        reader->importDicomImage(parameters.path);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(error.what());
    }
    return reader->getAcquisition();
}
