#ifndef ZORV_CODESTREAM_FRAME_H
#define ZORV_CODESTREAM_FRAME_H

#include <cstddef>

// The frame header at the start of a compressed frame: the image a JPEG
// (SOFn), JPEG-LS (SOF55) or JPEG 2000 (SIZ) codestream says it holds.
struct zorvCodestreamFrame
{
    enum Kind
    {
        NONE,
        JPEG,
        JPEG_LS,
        JPEG_2000
    };

    Kind kind = NONE;
    bool found = false;
    int rows = 0;
    int columns = 0;
    int components = 0;
    int precision = 0;
    // The marker segments before the first scan do not follow each other.
    bool damaged = false;
    // A JPEG header that runs past the end of the fragment: a segment
    // passed over unread claims bytes beyond it, or the fragment ends
    // before the frame header.
    bool cutShort = false;
    // A JPEG header with a JFIF segment of a version other than 1, or an
    // Adobe segment of a colour transform unknown for its components.
    bool unknownJfifOrAdobe = false;

    // Looks for the frame header in the first size bytes of a fragment of
    // whole bytes; found stays false when they hold none (another codec,
    // or a header further in than the bytes given).
    static zorvCodestreamFrame read(const unsigned char* bytes, std::size_t size, std::size_t whole);
};

#endif
