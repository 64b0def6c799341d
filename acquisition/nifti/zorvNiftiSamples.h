#ifndef ZORV_NIFTI_SAMPLES_H
#define ZORV_NIFTI_SAMPLES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class zorvAcquisition;

// The values of a NIfTI volume as the viewer's samples, their true values
// (scl_slope x value + scl_inter, a slope of 0 meaning none) kept as a
// DICOM volume keeps them:
// - whole values whose range fits the voxel keep their values, moved as
//   one into the voxels' unsigned range where some lie outside it, the
//   record's intercept moved back by as much;
// - any other volume has its true values spread over the whole 16-bit
//   range, as precisely as 65536 levels hold them.
// Unsigned and signed 8 bits take one byte a voxel, the wider types two;
// RGB24 takes three samples of a byte, as a colour DICOM image does. The
// NIfTI library has set a floating-point value that is no number (NaN,
// infinite) to 0 as it read it.
class zorvNiftiSamples {
public:
    // Whether the viewer shows the data type, and why not where it does
    // not, in words that follow "its voxels are".
    static bool handles(int datatype);
    static std::string refusal(int datatype);
    // The bytes a voxel of the record takes for datatype.
    static unsigned recordBytesOf(int datatype);

    // Fills the record's samples, voxels, slope, intercept and value range
    // from count values of datatype at data (host order); a volume whose
    // true values single precision cannot hold throws std::runtime_error
    // with a reason that follows the file's name.
    static void fill(zorvAcquisition& record, int datatype, const void* data, std::size_t count, double slope,
                     double intercept);
};

#endif
