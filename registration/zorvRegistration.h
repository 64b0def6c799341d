#ifndef ZORV_REGISTRATION_ZORVREGISTRATION_H
#define ZORV_REGISTRATION_ZORVREGISTRATION_H

#include "ImgFormat.h"

class RegistrationListener;

// The door from the viewer into the registration engine: registers a floating
// volume rigidly onto a reference volume by mutual information, with the
// built-in options, synchronously in the caller's thread.
class zorvRegistration {
public:
    // Fills forward (floating voxel index as delivered to reference voxel
    // index) and inverse, 4 x 4 row by row, and releases both working buffers
    // (array delete). listener may be null. A cancellation from the listener
    // ends the run early with the transform reached, which is returned like a
    // finished result.
    //
    // Throws std::runtime_error, with both matrices and both working buffers
    // left untouched and no registration run, for a volume the
    // engine cannot register: no working buffer, a voxel width other than 8
    // or 16 bits, a buffer shorter than its dimensions, a voxel spacing that
    // is not positive and finite, a direction cosine that is not finite, no
    // voxel above the
    // background, or too few voxels for the resolution levels. The image
    // library's errors and allocation failures also leave as exceptions, and
    // so does any exception of the listener other than the cancellation;
    // the working buffers are then not released.
    void registering(ImgFormat* reference, ImgFormat* floating, double forward[4][4], double inverse[4][4],
                     RegistrationListener* listener);

    // Mean voxel index of the working buffer's non-zero voxels, printed on
    // the standard output. Throws std::runtime_error when there is none.
    void getCentroid(ImgFormat* volume, double& cx, double& cy, double& cz);

    // The pre-alignment rotation: from physical coordinates along the
    // floating axes as the engine aligns them (permuted and mirrored to
    // follow the reference axes) to physical coordinates along the reference
    // axes. It carries only the obliquity that the alignment leaves.
    void initiaRotTransf(ImgFormat& reference, ImgFormat& floating, double out[4][4]);
};

#endif
