#ifndef ZORV_NIFTI_WRITER_H
#define ZORV_NIFTI_WRITER_H

#include <string>

class zorvAcquisition;

// Writes a record as a NIfTI-1 file, .nii.gz or .nii by the path's end,
// with Debian's NIfTI library: its voxels as they are held (unsigned 8 or
// 16 bits, or RGB24) with the record's slope and intercept as scl_slope
// and scl_inter, so that the true values are the record's; its sform and
// qform from its LPS geometry turned into RAS+ (x and y negated), both of
// the code given (1, scanner, for a volume placed by a scanner's
// coordinates, as a converter writes a DICOM series); units of millimetres
// and the description given (its first 79 bytes).
class zorvNiftiWriter {
public:
    // Throws std::runtime_error with the path and the reason where the
    // file cannot be written whole.
    static void write(const zorvAcquisition& record, const std::string& path, const std::string& description,
                      int xformCode = 1);
};

#endif
