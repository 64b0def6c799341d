#ifndef ZORV_ACQUISITION_PARAMETERS_H
#define ZORV_ACQUISITION_PARAMETERS_H

#include <string>

// What the view model asks the factory to load: a DICOM file or a directory.
struct zorvAcquisitionParameters {
    std::string path;
};

#endif
