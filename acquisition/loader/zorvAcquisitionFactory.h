#ifndef ZORV_ACQUISITION_FACTORY_H
#define ZORV_ACQUISITION_FACTORY_H

#include "zorvAcquisitionParameters.h"
#include "zorvSeriesListing.h"

#include <cstddef>
#include <memory>
#include <string>

class zorvAcquisitionAbstract;

// The one entry of every load. Returns a finished record (a zorvAcquisition)
// or throws std::runtime_error with the loader's text; whatever is thrown,
// nothing of the failed load survives.
class zorvAcquisitionFactory {
public:
    zorvAcquisitionFactory() = default;

    static zorvAcquisitionAbstract* createAcquisition(const zorvAcquisitionParameters& parameters);
    // The series of index in a listing, loaded from the headers the listing
    // read: the folder is not walked again.
    static zorvAcquisitionAbstract* createAcquisition(std::shared_ptr<const zorvSeriesListing> listing,
                                                      std::size_t index);

    // The series of a directory tree as a load of it finds them, with the
    // one it loads by default (zorvSeriesListing::chosen), for a chooser to
    // ask for another by its UID (zorvAcquisitionParameters::seriesUid).
    // Reads the files' headers, and no pixel data but where a slice may
    // be a copy of another.
    static std::shared_ptr<const zorvSeriesListing> listSeries(const std::string& directory);
};

#endif
