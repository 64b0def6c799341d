#ifndef ZORV_KEPT_FRAMES_H
#define ZORV_KEPT_FRAMES_H

#include <cstddef>
#include <string>
#include <vector>

struct zorvDicomFileFacts;

// The frames of a multi-frame file that load as its volume, decided from
// what the walk of the file found, before any pixel data is read (the
// early volume reads these frames only). Most files load every frame. An
// NM file's frames are the slices of a volume only where they were
// reconstructed as such (planarKindOf); planar views show their first. An
// NM file of reconstructed slices may hold several sets of them, one for
// each time slot of a gated reconstruction, energy window, detector,
// phase, R-R interval, rotation or time slice (the indices of its NM
// Multi-frame module): its first set loads, where the file says which
// frames that is, by the vectors that number its frames or by its Frame
// Increment Pointer and counts (the vectors it lists index the frames, the
// last listed varying fastest); otherwise the file is refused, and the
// refusal says why. An enhanced file's frames load as its stacks and
// volumes allow (zorvFrameVolumes).
class zorvKeptFrames {
public:
    // The kept frames of a file of the given number of frames, named name
    // in the warning and the refusal.
    static zorvKeptFrames of(const zorvDicomFileFacts& facts, std::size_t frames, const std::string& name);

    // What an NM image's frames are when they are no slices of a volume
    // (its Image Type's third value, or that it gives none), or nothing
    // for slices (an Image Type of RECON TOMO or RECON GATED TOMO, or,
    // without one, a Slice Vector) and for other modalities.
    static std::string planarKindOf(const zorvDicomFileFacts& facts);

    // Every frame, in the order stored.
    bool all() const { return kept.empty(); }
    // The stored frame that stacks k-th.
    std::size_t stored(std::size_t k) const { return all() ? k : kept[k]; }
    // How many frames stack: count where all are kept.
    std::size_t count(std::size_t frames) const { return all() ? frames : kept.size(); }
    // How many slices the first frame kept lies from the first stored one
    // along the frames' step (by their Slice Vector).
    long slicesFromFirst() const { return offset; }
    // What the load leaves out, in a warning (empty where nothing is), and
    // why no frames can be kept (empty where they can).
    const std::string& warning() const { return leftOut; }
    const std::string& refusal() const { return why; }

private:
    static zorvKeptFrames refused(const std::string& why);

    std::vector<std::size_t> kept;
    long offset = 0;
    std::string leftOut;
    std::string why;
};

#endif
