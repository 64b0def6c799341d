#ifndef ZORV_FRAME_FRAGMENTS_H
#define ZORV_FRAME_FRAGMENTS_H

#include <cstddef>
#include <string>
#include <vector>

// Which fragments of encapsulated Pixel Data make each frame. A frame may
// span several fragments, and a writer may end the data with an empty
// fragment: a decoder that takes one fragment for one frame fails on both.
// The frames are found by the Extended Offset Table, else by the Basic
// Offset Table, where the one used is sound (an offset for every frame,
// rising, each at the start of a fragment whose bytes start a codestream),
// else by the codestreams' own markers: a frame starts at a fragment that
// begins with a start of codestream (JPEG 2000's SOC and SIZ, JPEG's and
// JPEG-LS's SOI) after a fragment that ends with an end of codestream (EOC,
// EOI; padding zeros after it allowed).
class zorvFrameFragments {
public:
    struct Fragment {
        const unsigned char* bytes = nullptr;
        std::size_t length = 0;
    };
    enum class Codestream { JPEG_2000, JPEG };
    // The tables' values as stored, little endian: the Basic Offset
    // Table's 32-bit offsets, the Extended Offset Table's 64-bit offsets
    // and their 64-bit lengths (empty where the file holds none).
    struct Tables {
        std::string basic;
        std::string extended;
        std::string extendedLengths;
    };
    // A frame's fragments, first to one past its last (indices among the
    // fragments after the Basic Offset Table).
    struct Frame {
        std::size_t first = 0;
        std::size_t end = 0;
    };

    // The frames of the fragments (the Basic Offset Table not among them).
    static zorvFrameFragments of(const std::vector<Fragment>& fragments, const Tables& tables, std::size_t frames,
                                 Codestream codestream);

    // Empty where each frame was found; otherwise why not, in words that
    // follow "its pixel data".
    const std::string& fault() const { return why; }
    const std::vector<Frame>& frames() const { return found; }
    // Each frame is one fragment and no other fragment follows: the data
    // needs no gathering.
    bool oneFragmentEach(std::size_t fragmentCount) const;

private:
    bool byTable(const std::vector<Fragment>& fragments, const std::vector<unsigned long long>& offsets,
                 const std::vector<unsigned long long>& lengths, std::size_t frames, Codestream codestream);
    bool byMarkers(const std::vector<Fragment>& fragments, std::size_t frames, Codestream codestream);

    std::vector<Frame> found;
    std::string why;
};

#endif
