#ifndef ZORV_RLE_DECODER_H
#define ZORV_RLE_DECODER_H

#include <cstddef>
#include <string>

// DICOM's RLE Lossless, one frame at a time: a header of 64 bytes giving
// the segments' offsets, then one segment of PackBits runs for each byte
// of each sample, all of a sample's most significant bytes first, sample
// after sample. GDCM mixes these bytes up in samples of more than one byte
// and more than one sample, so the DICOM helper decodes RLE itself. A frame
// decodes to the samples of each pixel side by side, each in little-endian
// byte order, as the volume record holds them.
class zorvRleDecoder {
public:
    struct Image {
        unsigned rows;
        unsigned columns;
        unsigned samplesPerPixel;
        unsigned bytesPerSample;
    };

    // The bytes one frame decodes to.
    static std::size_t frameLength(const Image& image);

    // Decodes frame (length bytes) into out, frameLength(image) bytes.
    // Empty on success; otherwise why the frame is not one of the image,
    // in words that follow "its RLE data".
    static std::string decodeFrame(const Image& image, const unsigned char* frame, std::size_t length,
                                   unsigned char* out);

private:
    // Decodes one segment into count bytes, stride bytes apart; false when
    // its runs end before.
    static bool decodeSegment(const unsigned char* in, std::size_t length, unsigned char* out, std::size_t count,
                              std::size_t stride);
};

#endif
