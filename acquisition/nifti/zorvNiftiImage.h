#ifndef ZORV_NIFTI_IMAGE_H
#define ZORV_NIFTI_IMAGE_H

#include <nifti2_io.h>

#include <memory>

// A nifti_image of the NIfTI library, freed with the library's own call.
struct zorvNiftiImageFree {
    void operator()(nifti_image* image) const { nifti_image_free(image); }
};
using zorvNiftiImage = std::unique_ptr<nifti_image, zorvNiftiImageFree>;

#endif
