/*
 * write() checks a volume record, builds a NIfTI header for it and has the NIfTI library write
 * header and voxels to one file. What can be checked beforehand is refused through refuseWrite,
 * which throws, before the library writes. The header is made without voxels and borrows the
 * record's buffer during the write alone. Afterwards the file on disk is measured to decide
 * whether the write succeeded.
 */
#include "zorvNiftiWriter.h"

#include "zorvAcquisition.h"
#include "zorvAcquisitionNiftiLog.h"
#include "zorvNiftiGeometry.h"
#include "zorvNiftiImage.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char* const WRITE_PREFIX = "zorvNiftiWriter::write -> ";

[[noreturn]] void refuseWrite(const std::string& path, const std::string& reason)
{
    throw std::runtime_error(WRITE_PREFIX + std::string("The file ") + path + " cannot be written: " + reason + "!");
}

// Samples and bits decide together: three samples of 8 bits give RGB24, one of 8 or 16 bits an
// unsigned type, and any other pair DT_UNKNOWN, which write refuses.
int datatypeOf(const zorvAcquisition& record)
{
    if (record.getSamplesPerPixel() == 3 && record.getBitsAllocated() == 8)
        return DT_RGB24;
    if (record.getSamplesPerPixel() == 1 && record.getBitsAllocated() == 8)
        return DT_UINT8;
    if (record.getSamplesPerPixel() == 1 && record.getBitsAllocated() == 16)
        return DT_UINT16;
    return DT_UNKNOWN;
}

nifti_dmat44 matrixOf(const zorvNiftiGeometry::Affine& affine)
{
    nifti_dmat44 matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.m[r][c] = affine.m[r][c];
    return matrix;
}

// Both transforms come from the one matrix and its inverse. The spacings that
// nifti_dmat44_to_quatern derives are dropped, as pixdim takes the record's own.
void setGeometry(nifti_image& image, const zorvAcquisition& record, int code)
{
    image.sto_xyz = matrixOf(zorvNiftiGeometry::of(record));
    image.sto_ijk = nifti_dmat44_inverse(image.sto_xyz);
    image.sform_code = code;
    image.qform_code = code;
    double dx = 0, dy = 0, dz = 0;
    nifti_dmat44_to_quatern(image.sto_xyz, &image.quatern_b, &image.quatern_c, &image.quatern_d, &image.qoffset_x,
                            &image.qoffset_y, &image.qoffset_z, &dx, &dy, &dz, &image.qfac);
    image.qto_xyz = image.sto_xyz;
    image.qto_ijk = image.sto_ijk;
    // A quaternion expresses a rotation but no reflection, so pixdim[0] carries qfac, 1 or -1, to
    // tell whether the third axis is reversed.
    image.pixdim[0] = image.qfac;
    image.pixdim[1] = image.dx = record.getPixelSpacing(0);
    image.pixdim[2] = image.dy = record.getPixelSpacing(1);
    image.pixdim[3] = image.dz = record.getPixelSpacing(2);
    image.xyz_units = NIFTI_UNITS_MM;
    image.time_units = NIFTI_UNITS_SEC;
}

// The sizes are compared first: with a text shorter than the end, the subtraction would wrap
// round.
bool namedWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

void zorvNiftiWriter::write(const zorvAcquisition& record, const std::string& path, const std::string& description,
                            int xformCode)
{
    nifti_set_debug_level(0);
    const int datatype = datatypeOf(record);
    // Asked before the DT_UNKNOWN test, which colours of 16 bits would fail too, so that the
    // message names their own reason.
    if (record.getSamplesPerPixel() == 3 && record.getBitsAllocated() == 16)
        refuseWrite(path, "its voxels are colours of 16 bits a sample, and NIfTI's colours (RGB24) hold 8");
    if (datatype == DT_UNKNOWN || !record.getImageBuffer())
        refuseWrite(path, "the volume holds no voxels of a kind NIfTI is written with");
    if (!namedWith(path, ".nii") && !namedWith(path, ".nii.gz"))
        refuseWrite(path, "its name ends neither in .nii nor in .nii.gz");
    const std::int64_t dims[8] = {3, record.getDimensions(0), record.getDimensions(1), record.getDimensions(2), 1, 1, 1,
                                  1};
    // Made without voxels: the record's own are written.
    zorvNiftiImage image(nifti_make_new_nim(dims, datatype, 0));
    if (!image)
        refuseWrite(path, "the NIfTI library makes no header for it");
    // Multiplied in 64 bits: 256 x 256 x 100 voxels of 2 bytes need a buffer length of exactly
    // 13107200. With a shorter buffer the library would read past its end.
    if (std::uint64_t(image->nvox) * std::uint64_t(image->nbyper) != record.getImageBufferLength())
        refuseWrite(path, "the volume's dimensions do not match its voxels");
    // Set before the names, because the library makes the file names to suit the type.
    image->nifti_type = NIFTI_FTYPE_NIFTI1_1;
    if (nifti_set_filenames(image.get(), path.c_str(), 0, 1) != 0)
        refuseWrite(path, "the NIfTI library takes no such name");
    setGeometry(*image, record, xformCode);
    image->scl_slope = record.getRescaleSlope();
    image->scl_inter = record.getRescaleIntercept();
    std::strncpy(image->descrip, description.c_str(), sizeof image->descrip - 1);
    // The record keeps ownership of the voxels. The pointer is cleared after the write, since
    // nifti_image_free would free whatever data the image still holds.
    image->data = const_cast<char*>(record.getImageBuffer());
    nifti_image_write(image.get());
    image->data = nullptr;
    // The library says nothing of a failed write: the file must be there,
    // and an uncompressed one as long as its header and voxels.
    struct stat info;
    // With voxels at offset 352 and 1000 bytes of them, a .nii must be 1352 bytes long. The length
    // of a .nii.gz cannot be foretold, so it need only exist and not be empty.
    const bool written = ::stat(path.c_str(), &info) == 0 && info.st_size > 0 &&
                         (namedWith(path, ".gz") || std::uint64_t(info.st_size) == std::uint64_t(image->iname_offset) +
                                                                                       record.getImageBufferLength());
    if (!written)
        refuseWrite(path, "the file was not written whole (the folder may not be writable, or the disk full)");
    zorvAcquisitionNiftiLog().info() << "The volume was written to " << path;
}
