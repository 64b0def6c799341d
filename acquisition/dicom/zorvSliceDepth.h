#ifndef ZORV_SLICE_DEPTH_H
#define ZORV_SLICE_DEPTH_H

#include <string>

struct zorvDicomFileFacts;

// How deep the one slice of a volume of one slice is: no neighbour places
// it, so it is as deep as its file declares, the Spacing Between Slices
// (whichever way it runs) or else the Slice Thickness. A file that declares
// neither is taken as ASSUMED_MM deep, and the volume says so: its size,
// its measurements and an exported volume would carry that depth.
class zorvSliceDepth {
public:
    static constexpr double ASSUMED_MM = 1.0;

    double millimetres = ASSUMED_MM;
    // Why the depth is assumed; empty where the file declares it.
    std::string warning;

    static zorvSliceDepth of(const zorvDicomFileFacts& facts, const std::string& fileName);
};

#endif
