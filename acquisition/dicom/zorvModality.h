#ifndef ZORV_MODALITY_H
#define ZORV_MODALITY_H

#include "zorvAcquisitionAbstract.h"

#include <string>
#include <vector>

// What a modality changes in a DICOM load, one row for each family of
// modalities the viewer shows; the one processor (zorvDicomProcessor)
// takes its row and decides nothing else by modality.
struct zorvModality {
    // The Modality values of the family.
    std::vector<std::string> values;
    zorvAcquisitionType type;
    // Begins the reasons a single file's processing gives.
    const char* filePrefix;
    // A single file's record and header are dumped after its voxels.
    bool dumpsFile;
    // A single file of one frame is put in LPS order too (of more frames,
    // every modality's is).
    bool reorientsOneFrame;
    // A series' record is dumped once it is stacked.
    bool dumpsSeries;

    bool takes(const std::string& modality) const;

    // The rows for CT, for MR and NM, and for PT.
    static const zorvModality& ct();
    static const zorvModality& mri();
    static const zorvModality& pet();
    // The row that takes modality, or null: the viewer shows no such image.
    static const zorvModality* of(const std::string& modality);
};

#endif
