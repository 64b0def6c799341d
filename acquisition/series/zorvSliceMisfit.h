#ifndef ZORV_SLICE_MISFIT_H
#define ZORV_SLICE_MISFIT_H

#include <string>

struct zorvDicomWalkedFile;

// What keeps a file of a series out of the volume its first file began,
// in the files' own terms: each file's samples are taken through its own
// sign, stored bits and rescale, so slices of signed and unsigned samples
// stack together; slices of other pixels, samples per pixel or sample
// sizes, or beside a file of several frames, do not.
class zorvSliceMisfit {
public:
    // "b.dcm stores 8-bit samples where a.dcm stores 16-bit", or empty
    // where the file fits. firstFrames: the frames of the first file.
    static std::string of(const zorvDicomWalkedFile& file, const zorvDicomWalkedFile& first, unsigned firstFrames);
};

#endif
