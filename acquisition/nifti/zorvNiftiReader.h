#ifndef ZORV_NIFTI_READER_H
#define ZORV_NIFTI_READER_H

#include "zorvFileFormat.h"

#include <cstdint>
#include <memory>
#include <string>

class zorvAcquisition;

// Opens a NIfTI-1 or NIfTI-2 file (.nii, .nii.gz, or a .hdr/.img pair)
// with Debian's NIfTI library into a record, as a DICOM volume is loaded:
// its first 3-D volume (of a 4-D file, or the first component of a
// vector), placed by the sform where its code is set, else the qform,
// else the voxel sizes alone (with a warning), in LPS order.
//
// The file is a user's and may be hostile: its header is read alone
// first, and every size it gives is held against the file's own (against
// what gzip can inflate the compressed file to, at most) and against the
// memory of the machine before the library allocates anything for it.
// The library then inflates no more than the header needs. Every refusal
// throws std::runtime_error with the file's name and the reason.
class zorvNiftiReader {
public:
    // The modality given: "CT", "MR" or "PT"; empty to take the one the
    // file's description suggests (MR where it suggests none).
    static std::unique_ptr<zorvAcquisition> read(const std::string& path, const zorvFileFormat& format,
                                                 const std::string& modality = std::string());

    // What deflate inflates a byte to, at most: a bound of what a
    // compressed file can hold.
    static constexpr std::uint64_t MOST_INFLATED = 1032;
};

#endif
