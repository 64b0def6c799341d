#ifndef ZORV_CODESTREAM_HEADER_H
#define ZORV_CODESTREAM_HEADER_H

#include <cstddef>
#include <string>

// What a compressed frame's codestream says of itself in its own header,
// read by the loader from the file's bytes (the decoder runs in the DICOM
// helper, whose answers are not taken on trust): the main header of a JPEG
// 2000 codestream (its SIZ and COD segments, bare or in a JP2 file's
// codestream box), and the markers of a JPEG or JPEG-LS stream up to its
// first scan (its SOFn or SOF55 frame header, its JFIF and Adobe
// application segments and, for JPEG-LS, the NEAR of its first scan).
struct zorvCodestreamHeader {
    enum Codec { NONE, JPEG, JPEG_LS, JPEG_2000 };

    // NONE where the bytes begin with no codestream, or where its header
    // ends before what is read here of it.
    Codec codec = NONE;
    unsigned columns = 0;
    unsigned rows = 0;
    unsigned components = 0;
    // The bits of the widest component, and whether any is signed (JPEG
    // 2000 alone says so).
    unsigned precision = 0;
    bool isSigned = false;
    // The stream may decode to other values than were coded: a JPEG
    // process of the DCT, a JPEG-LS scan of a NEAR above 0, a JPEG 2000
    // stream of the irreversible wavelet.
    bool lossy = false;

    // The colour markers of a JPEG stream: a JFIF APP0 segment, the
    // transform flag of an Adobe APP14 segment (-1 without one), and the
    // identifiers of the frame's first three components.
    bool jfif = false;
    int adobeTransform = -1;
    unsigned char componentIds[3] = {0, 0, 0};

    // The header of the codestream the length bytes at bytes begin with.
    static zorvCodestreamHeader read(const unsigned char* bytes, std::size_t length);

    // Whether bytes begin a codestream of this codec (its first marker),
    // which tells where a frame's fragments begin.
    static bool begins(Codec codec, const unsigned char* bytes, std::size_t length);
    // The codec of a transfer syntax, NONE for another.
    static Codec codecOf(const std::string& transferSyntax);
    static const char* nameOf(Codec codec);

    enum Colour { UNSAID, RGB, YBR };
    // What a JPEG stream's markers say its three components hold: RGB
    // (Adobe without transform, or components named 'R', 'G', 'B'),
    // luminance and chroma (JFIF, or Adobe's YCbCr transform), or nothing.
    Colour colour() const;
    // The words a message gives for it: "an Adobe marker of no colour
    // transform", say.
    std::string colourMarker() const;
};

#endif
