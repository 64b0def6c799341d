#ifndef ZORV_IMAGE_KIND_H
#define ZORV_IMAGE_KIND_H

#include <string>

struct zorvDicomFileFacts;

// What a file's image is where it is no part of a volume, from what the
// walk of the file found, before GDCM reads it: a cine, whose frames
// follow one another in time (as its Frame Increment Pointer or Frame
// Time says, or an ultrasound multi-frame image that gives no place), in
// every modality but NM (whose frames keep their own rules,
// zorvKeptFrames); and, of the modalities whose images are taken only as
// volumes (zorvModality::volumesOnly), a projection (a radiograph: of a
// projection SOP class, or of one frame in a radiographic modality, that
// gives no place in the patient) or a picture of one frame that gives no
// place.
class zorvImageKind {
public:
    // Why the file's image is no volume's, in a sentence that names it;
    // empty where it may be one.
    static std::string notAVolume(const zorvDicomFileFacts& facts, const std::string& name);
    // Why its frames are the tiles of one picture (a whole-slide image, or
    // of a Dimension Organization Type TILED_FULL or TILED_SPARSE), in
    // words that follow its name; empty where they are not.
    static std::string tiles(const zorvDicomFileFacts& facts);
    // Why its frames are a cine; empty where they are not.
    static std::string cine(const zorvDicomFileFacts& facts, const std::string& name);
    // The image gives a place in the patient: an Image Position at its top
    // level, in its functional groups or in its Detector Information.
    static bool placed(const zorvDicomFileFacts& facts);
    // A load takes the image: the viewer shows its modality (an image
    // without a Modality is the load's to refuse), and it may be a
    // volume's. The processor reads any image it is given.
    static bool taken(const zorvDicomFileFacts& facts);
};

#endif
