#ifndef ZORV_TRANSFER_SYNTAX_H
#define ZORV_TRANSFER_SYNTAX_H

#include <string>

// The transfer syntaxes of the standard, by their UIDs, with those the
// viewer decodes: the ones GDCM reads and decodes in the DICOM helper
// (native, deflated, RLE, JPEG, JPEG-LS and JPEG 2000) and two private
// ones it reads. A file stored otherwise (in a video codec, JPEG XL,
// High-Throughput JPEG 2000, by reference, or in a private syntax) is
// refused before GDCM sees it, naming its syntax.
class zorvTransferSyntax {
public:
    // The syntax's name ("JPEG 2000 Lossless"); empty for a UID the table
    // does not hold.
    static std::string nameOf(const std::string& uid);
    // Whether the viewer decodes the pixel data of a file of that UID; a
    // file that names none is read as GDCM finds it.
    static bool decoded(const std::string& uid);
    // Why a file of that UID is refused, in words that follow its name;
    // empty where its syntax is decoded.
    static std::string refusalOf(const std::string& uid);
    // Why a file whose Pixel Data is encapsulated (in fragments, as
    // compressed data is stored) is refused where its syntax stores
    // samples as they are; empty for any other file.
    static std::string encapsulatedRefusalOf(const std::string& uid, bool encapsulated);
};

#endif
