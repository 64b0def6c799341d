#ifndef ZORV_ACQUISITION_PARAMETERS_H
#define ZORV_ACQUISITION_PARAMETERS_H

#include <string>

// What the view model asks the factory to load: a DICOM file or a
// directory, or a NIfTI file; of a directory's series the one of seriesUid,
// its key in the folder's listing: its Series Instance UID, unless series
// of other patients or studies share it (empty for the one the loader
// chooses: the largest volume that loads).
struct zorvAcquisitionParameters {
    std::string path;
    std::string seriesUid;
    // The modality a NIfTI volume is shown as ("CT", "MR" or "PT"); empty
    // to take the one its description suggests. A DICOM file names its
    // own.
    std::string modality;
};

#endif
