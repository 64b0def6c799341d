#ifndef ZORV_ACQUISITION_FACTORY_H
#define ZORV_ACQUISITION_FACTORY_H

#include "zorvAcquisitionParameters.h"

class zorvAcquisitionAbstract;

// The one entry of every load. Returns a finished record (a zorvAcquisition)
// or throws std::runtime_error with the loader's text; whatever is thrown,
// nothing of the failed load survives.
class zorvAcquisitionFactory {
public:
    zorvAcquisitionFactory() = default;

    static zorvAcquisitionAbstract* createAcquisition(const zorvAcquisitionParameters& parameters);
};

#endif
