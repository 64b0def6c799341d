#ifndef ZORV_FRAME_COUNT_H
#define ZORV_FRAME_COUNT_H

#include <cstdint>
#include <string>

struct zorvDicomFileFacts;

// The frames of an enhanced file whose Number of Frames gives no count
// (absent, empty or 0) are counted from its Per-frame Functional Groups,
// an item a frame, where its native Pixel Data, which the loader reads
// where it lies, holds that many frames, and
// the load warns of it. One whose Number of Frames gives another count
// than the items and the data agree on is refused naming it.
class zorvFrameCount {
public:
    // The frames the items count, where the file's Number of Frames gives
    // none and its data agrees; 0 otherwise.
    static std::uint64_t fromItems(const zorvDicomFileFacts& facts);
    // A warning naming the file (called name) and its Number of Frames,
    // where its frames are counted from its items; empty otherwise.
    static std::string warning(const zorvDicomFileFacts& facts, const std::string& name);
    // Why the file is refused, where its Number of Frames gives a count
    // the items and the data disagree with; empty otherwise.
    static std::string refusal(const zorvDicomFileFacts& facts, const std::string& name);
};

#endif
