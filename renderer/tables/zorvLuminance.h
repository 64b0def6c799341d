#ifndef ZORV_ZORVLUMINANCE_H
#define ZORV_ZORVLUMINANCE_H

#include <cstddef>

// The grey picture of a colour image: each RGB pixel becomes its luminance,
// weighted as ITU-R BT.601 (and DICOM's YBR_FULL) weigh it, so that views
// that colour one sample a voxel through a transfer function show the
// image's shapes and shading rather than its samples one after the other.
class zorvLuminance {
public:
    struct Range {
        unsigned smallest;
        unsigned largest;
    };

    // `pixels` RGB triples at `rgb`, each sample of `bytesPerSample` bytes
    // (1, or 2 in host order), into one sample of the same width a pixel at
    // `grey`; returns the smallest and largest luminance (0 and 0 for no
    // pixels).
    static Range fromRgb(const char* rgb, std::size_t pixels, unsigned bytesPerSample, char* grey);
};

#endif
