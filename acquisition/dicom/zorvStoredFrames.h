#ifndef ZORV_STORED_FRAMES_H
#define ZORV_STORED_FRAMES_H

#include <cstddef>
#include <string>

struct zorvDicomFileFacts;

// The frames of pixel data the loader reads from a file itself, where its
// own reading of the file found them: native pixel data in either byte
// order and RLE Lossless. Each frame is read straight into its place (one
// pread), big-endian samples swapped and RLE decoded on the way, so that
// a frame lies there as GDCM would hand it out: the samples of a pixel side
// by side (planes one after the other where native data is planar), each
// little-endian. The DICOM helper decodes only what needs GDCM's codecs,
// so whatever it is made to answer changes none of these samples.
class zorvStoredFrames {
public:
    // Whether the loader reads this file's frames itself.
    static bool readable(const zorvDicomFileFacts& facts);
    // Whether they lie in the file as stored, not compressed.
    static bool native(const zorvDicomFileFacts& facts);

    // Frame number frame of the file, frameLength bytes once decoded, into
    // out. Empty on success; otherwise why, in words that follow the file's
    // name: CANNOT_BE_READ, or what is wrong with its RLE data.
    static std::string read(const std::string& fileName, const zorvDicomFileFacts& facts, std::size_t frame,
                            std::size_t frameLength, char* out);

    static const char* const CANNOT_BE_READ;

private:
    // Big-endian samples (or words of them) of width bytes turned round in
    // place.
    static void swapBytes(char* samples, std::size_t length, unsigned width);
    static std::string readRle(const std::string& fileName, const zorvDicomFileFacts& facts, std::size_t frame,
                               std::size_t frameLength, char* out);
};

#endif
