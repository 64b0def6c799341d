#ifndef ZORV_MODALITY_H
#define ZORV_MODALITY_H

#include "zorvAcquisitionAbstract.h"

#include <string>
#include <vector>

// What a modality changes in a DICOM load, one row for each family of
// modalities the viewer shows; the one processor (zorvDicomProcessor)
// takes its row and decides nothing else by modality. The families of CT,
// of MR and NM and of PT are the viewer's own; the modalities whose images
// are volumes only at times (3-D X-ray, tomosynthesis, 3-D ultrasound,
// ophthalmic and intravascular tomography, secondary captures) load with
// the defaults of the nearest of these, and only where their images are
// a volume's (zorvImageKind).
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
    // Its images are taken only where they may be a volume's: a picture
    // of one frame with no place in the patient, a projection or a cine is
    // none (where the viewer's own families take every image).
    bool volumesOnly;
    // Its images are projections (radiographs) where they give no place
    // in the patient.
    bool projections;

    bool takes(const std::string& modality) const;

    // The rows for CT, for MR and NM, and for PT.
    static const zorvModality& ct();
    static const zorvModality& mri();
    static const zorvModality& pet();
    // X-ray volumes (rotational angiography, cone-beam CT, tomosynthesis),
    // as CT's; other volumes (ultrasound, ophthalmic and intravascular
    // tomography, secondary capture), as MR's.
    static const zorvModality& xray();
    static const zorvModality& other();
    // The row that takes modality, or null: the viewer shows no such image.
    static const zorvModality* of(const std::string& modality);
};

#endif
