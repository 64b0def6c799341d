#ifndef ZORV_TESTS_SYNTHETIC_DICOM_H
#define ZORV_TESTS_SYNTHETIC_DICOM_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A DICOM file written byte by byte (explicit VR little endian, with
// preamble and meta information), so that a test can build exactly the
// header, pixel format and pixel data it needs, malformed ones included.
class SyntheticDicom {
public:
    // A one-frame image of the given modality ("MR", "CT", "PT", ...):
    // geometry of an axial slice at z, 16 bits allocated and stored
    // (unsigned unless pixelRepresentation is 1), zero voxels, a Slice
    // Thickness of 1 mm; a CT image
    // gives the rescale its module requires (slope 1, intercept 0).
    static SyntheticDicom image(const std::string& modality, unsigned columns, unsigned rows, double z = 0.0);

    SyntheticDicom& text(std::uint16_t group, std::uint16_t element, const char* vr, const std::string& value);
    SyntheticDicom& us(std::uint16_t group, std::uint16_t element, std::uint16_t value);
    // Elements of several values: unsigned shorts, and tags (AT) given as
    // group << 16 | element.
    SyntheticDicom& us(std::uint16_t group, std::uint16_t element, const std::vector<std::uint16_t>& values);
    SyntheticDicom& tags(std::uint16_t group, std::uint16_t element, const std::vector<std::uint32_t>& values);
    SyntheticDicom& bytes(std::uint16_t group, std::uint16_t element, const char* vr,
                          const std::vector<unsigned char>& value);
    SyntheticDicom& remove(std::uint16_t group, std::uint16_t element);

    // Pixel format and data.
    SyntheticDicom& bits(unsigned allocated, unsigned stored, bool isSigned);
    SyntheticDicom& pixels16(const std::vector<std::uint16_t>& values);
    SyntheticDicom& pixels8(const std::vector<std::uint8_t>& values);
    // Geometry of the slice.
    SyntheticDicom& position(double x, double y, double z);
    SyntheticDicom& orientation(const double row[3], const double column[3]);
    SyntheticDicom& series(const std::string& uid);
    // A sequence of items of defined length, each holding the elements of
    // one of items (an item() filled by the calls above).
    static SyntheticDicom item();
    SyntheticDicom& sequence(std::uint16_t group, std::uint16_t element, const std::vector<SyntheticDicom>& items);
    // Compressed pixel data: the transfer syntax and one frame's codestream,
    // stored as an empty offset table and one fragment.
    SyntheticDicom& encapsulated(const std::string& syntax, const std::vector<unsigned char>& codestream);
    // The same with one fragment for each frame, as RLE stores them.
    SyntheticDicom& encapsulatedFrames(const std::string& syntax,
                                       const std::vector<std::vector<unsigned char>>& codestreams);

    // An RLE frame whose header declares `declared` segments and which holds
    // `segments` of them, each a literal run of `length` bytes of 7.
    static std::vector<unsigned char> rleFrame(std::uint32_t declared, unsigned segments, unsigned length);
    // One frame of samples (samplesPerPixel a pixel, pixel after pixel,
    // each of bytesPerSample bytes) RLE-encoded as the standard lays it
    // out: a segment for each byte of each sample, the most significant
    // byte's first, each of literal runs.
    static std::vector<unsigned char> rleFrameOf(const std::vector<std::uint16_t>& samples, unsigned samplesPerPixel,
                                                 unsigned bytesPerSample);
    static constexpr const char* RLE = "1.2.840.10008.1.2.5";
    // The transfer syntax the meta information names, the data set staying
    // explicit VR little endian.
    SyntheticDicom& labelledAs(const std::string& syntax);
    // The data set written in explicit VR big endian, as its transfer
    // syntax then says: every binary value turned round by the width of
    // its representation (OB and texts as they are). No sequences.
    SyntheticDicom& bigEndian();
    static constexpr const char* EXPLICIT_BIG_ENDIAN = "1.2.840.10008.1.2.2";

    std::vector<unsigned char> encode() const;
    void write(const std::string& fileName) const;

private:
    struct Element {
        char vr[2];
        std::vector<unsigned char> value;
    };
    std::map<std::uint32_t, Element> elements;
    std::string transferSyntax = "1.2.840.10008.1.2.1";
    std::vector<std::vector<unsigned char>> fragments;
    bool isEncapsulated = false;
    bool isBigEndian = false;
};

#endif
