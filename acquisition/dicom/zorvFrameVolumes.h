#ifndef ZORV_FRAME_VOLUMES_H
#define ZORV_FRAME_VOLUMES_H

#include <cstddef>
#include <string>
#include <vector>

struct zorvDicomFileFacts;

// The frames of an enhanced multi-frame file that load as its volume,
// from what its functional groups say of each frame
// (zorvDicomFileFacts::FrameContent), before any pixel data is read.
// Frames of several stacks (by their Stack ID) load the stack of the most
// frames, the first such in the order stored: a localizer stored beside
// the slices, or a second stack beside the first, is left out and named.
// Frames of several volumes (several frames at a position: time points,
// diffusion weightings, echoes) load the first volume: the frames whose
// Dimension Index Values are the least along the dimensions the file's
// Dimension Index Sequence defines other than those of place (stack,
// position in the stack, Image Position, Slice Location); where it
// defines none that tells the volumes apart, those whose Temporal Position
// Index, diffusion b-value, diffusion gradient direction and Effective
// Echo Time are. A warning says how many stacks or volumes there are,
// what tells them apart and what is left out.
class zorvFrameVolumes {
public:
    // Of a file of the given number of frames, named name in the warning.
    static zorvFrameVolumes of(const zorvDicomFileFacts& facts, std::size_t frames, const std::string& name);

    // The stored frames that load, in the order stored; every frame where
    // it is empty.
    const std::vector<std::size_t>& kept() const { return keptFrames; }
    // What is left out, in a warning; empty where nothing is.
    const std::string& warning() const { return leftOut; }

private:
    void keepLargestStack(const zorvDicomFileFacts& facts, const std::string& name);
    void keepFirstVolume(const zorvDicomFileFacts& facts, const std::string& name);

    std::vector<std::size_t> keptFrames;
    std::string leftOut;
};

#endif
