#ifndef ZORV_PIXEL_LAYOUT_H
#define ZORV_PIXEL_LAYOUT_H

#include "zorvSampleConverter.h"

#include <cstddef>

struct zorvDicomFileFacts;

// How a file's decoded pixel data lies against the volume record, which
// holds the samples of a pixel side by side and colour as RGB. Native data
// of Planar Configuration 1 holds each colour's plane of a frame after the
// other; YBR_FULL (and YBR_FULL_422, which GDCM hands out expanded) holds
// luminance and two chroma differences. Such data is put into the
// record's layout before its samples are taken out of their stored bits.
class zorvPixelLayout {
public:
    static zorvPixelLayout of(const zorvDicomFileFacts& facts);

    bool rearranges() const { return planar || ybrFull; }
    // The same layout of samples that hold luminance and chroma or not,
    // whatever the file says (a JPEG stream's markers tell).
    zorvPixelLayout withLuminanceAndChroma(bool ybr) const;

    // length bytes of samples of format from in into voxels at out (which
    // may be in), rearranged first: zorvSampleConverter::copy's range.
    zorvSampleConverter::Range convert(const zorvSampleConverter::Format& format, const unsigned char* in,
                                       std::size_t length, char* out) const;

private:
    // Each frame's planes into pixels of side-by-side samples, from in
    // into out.
    void interleave(const unsigned char* in, std::size_t length, unsigned char* out) const;
    // YBR_FULL samples turned into RGB in place (PS3.3 C.7.6.3.1.2, rounded
    // and clipped to the stored range); they then hold their values in
    // their low bits, and format says so.
    void ybrToRgb(zorvSampleConverter::Format& format, unsigned char* samples, std::size_t length) const;

    std::size_t pixelsPerFrame = 0;
    unsigned samplesPerPixel = 1;
    unsigned bytesPerSample = 1;
    bool planar = false;
    bool ybrFull = false;
};

#endif
