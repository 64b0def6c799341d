#ifndef ZORV_GATHERED_FRAMES_H
#define ZORV_GATHERED_FRAMES_H

#include <string>

namespace gdcm {
class DataSet;
class Image;
} // namespace gdcm

// GDCM's JPEG 2000 and JPEG-LS codecs take each fragment of a multi-frame
// image for a frame: a frame spread over several fragments, or an empty
// fragment after the last, fails their decoding. The image's fragments are
// gathered here into one fragment a frame (zorvFrameFragments), so that
// each frame's whole codestream reaches the codec.
class zorvGatheredFrames {
public:
    // Rewrites the encapsulated pixel data of image (read from dataSet,
    // which holds its offset tables) as one fragment a frame, where it is
    // not already so. Empty where the data needs no gathering or was
    // gathered; otherwise why its frames cannot be found, in words that
    // follow "its pixel data".
    static std::string gather(gdcm::Image& image, const gdcm::DataSet& dataSet);
};

#endif
