/*
 * Reads just enough of a compressed frame's leading bytes to tell its codec, dimensions,
 * precision, lossiness and colour markers, without decoding a sample. read() picks a reader by the
 * opening bytes, and readJp2 hands the contents of its codestream box on to readJ2k. The readers
 * go through a Bytes view, asking has() before they touch an offset, and return a default header,
 * codec NONE, once a check fails. colour() and colourMarker() then work only from the fields that
 * readJpeg filled in.
 */
#include "zorvCodestreamHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Bounds-checked big-endian reads of the bytes of a segment or a box.
class Bytes {
public:
    // A view that copies nothing: the caller's buffer must outlive it.
    Bytes(const unsigned char* bytes, std::size_t length) : bytes(bytes), length(length) {}

    // Subtracts instead of adding so that a huge offset or count cannot wrap round. With 10 bytes,
    // at 8 and count 4, 4 <= 2 fails.
    bool has(std::size_t at, std::size_t count) const { return at <= length && count <= length - at; }
    // The reads below do not check their offset; the caller must have covered it with has().
    unsigned u8(std::size_t at) const { return bytes[at]; }
    unsigned u16(std::size_t at) const { return unsigned(bytes[at]) << 8 | bytes[at + 1]; }
    std::uint32_t u32(std::size_t at) const { return std::uint32_t(u16(at)) << 16 | u16(at + 2); }
    std::uint64_t u64(std::size_t at) const { return std::uint64_t(u32(at)) << 32 | u32(at + 4); }
    const unsigned char* at(std::size_t offset) const { return bytes + offset; }
    std::size_t size() const { return length; }

private:
    const unsigned char* bytes;
    std::size_t length;
};

constexpr unsigned SOC = 0xFF4F;
constexpr unsigned SIZ = 0xFF51;
constexpr unsigned COD = 0xFF52;
constexpr unsigned SOT = 0xFF90;

// A JPEG 2000 main header: SIZ right after SOC, then segments up to the
// first tile's.
zorvCodestreamHeader readJ2k(const Bytes& in)
{
    zorvCodestreamHeader header;
    // Lsiz, Rsiz, the image's and tiles' extents and offsets, Csiz.
    if (!in.has(0, 4 + 38) || in.u16(0) != SOC || in.u16(2) != SIZ)
        return header;
    // Offsets are counted from Lsiz, past the two markers: Csiz lies at 36 and the three-byte
    // component entries start at 38.
    const std::size_t siz = 4;
    const unsigned lsiz = in.u16(siz);
    const unsigned csiz = in.u16(siz + 36);
    // Three components need an Lsiz of at least 47. This check also covers the reads of the
    // component loop.
    if (csiz == 0 || lsiz < 38 + 3 * csiz || !in.has(siz, lsiz))
        return header;
    const std::uint32_t xsiz = in.u32(siz + 4), ysiz = in.u32(siz + 8);
    const std::uint32_t xosiz = in.u32(siz + 12), yosiz = in.u32(siz + 16);
    // The extents are unsigned, so an offset at or beyond its extent would wrap into a huge size
    // instead of a negative one.
    if (xsiz <= xosiz || ysiz <= yosiz)
        return header;
    // Filled apart from header, so that a later failure still returns an untouched default.
    zorvCodestreamHeader read;
    read.columns = unsigned(xsiz - xosiz);
    read.rows = unsigned(ysiz - yosiz);
    read.components = csiz;
    for (unsigned c = 0; c < csiz; ++c) {
        const unsigned ssiz = in.u8(siz + 38 + 3 * c);
        // The low seven bits hold the depth less one and the top bit the sign: 0x8B gives 12 bits,
        // signed.
        read.precision = std::max(read.precision, (ssiz & 0x7F) + 1);
        read.isSigned = read.isSigned || (ssiz & 0x80) != 0;
    }
    // Scod, the progression, layers and component transform, then the
    // decomposition levels, code-block size and style, and the wavelet.
    bool coded = false;
    // A segment's length counts its own two bytes but not the marker, hence the extra 2 in each
    // step.
    for (std::size_t at = siz + lsiz; in.has(at, 4); at += 2 + in.u16(at + 2)) {
        const unsigned marker = in.u16(at);
        if (marker == SOT)
            break;
        if ((marker >> 8) != 0xFF || in.u16(at + 2) < 2)
            return header;
        if (marker == COD) {
            if (in.u16(at + 2) < 12 || !in.has(at + 2, 12))
                return header;
            // The wavelet is the segment's last fixed byte: 0 is the irreversible 9-7 transform, 1
            // the reversible 5-3.
            read.lossy = in.u8(at + 13) == 0;
            coded = true;
        }
    }
    if (!coded)
        return header;
    read.codec = zorvCodestreamHeader::JPEG_2000;
    return read;
}

// A JP2 file: boxes, one of which (jp2c) holds the codestream.
zorvCodestreamHeader readJp2(const Bytes& in)
{
    // The signature is itself the first box: its size of 0x0C moves the walk on by 12 bytes. A
    // size of 1 means that a 64-bit size follows the type, and 0 that the box runs to the end.
    for (std::size_t at = 0; in.has(at, 8);) {
        std::uint64_t size = in.u32(at);
        std::size_t head = 8;
        if (size == 1) {
            if (!in.has(at, 16))
                break;
            size = in.u64(at + 8);
            head = 16;
        } else if (size == 0) {
            size = in.size() - at;
        }
        // A size smaller than the box's own head would make the subtraction below wrap, and a size
        // of 0 read from the 64-bit field would keep the walk in place.
        if (size < head)
            break;
        // Tested before the overrun check and clipped to the bytes present, so a codestream box
        // that claims more than there is still has its header read.
        if (std::memcmp(in.at(at + 4), "jp2c", 4) == 0)
            return readJ2k(Bytes(in.at(at + head), std::size_t(std::min<std::uint64_t>(size, in.size() - at)) - head));
        if (size > in.size() - at)
            break;
        at += std::size_t(size);
    }
    return zorvCodestreamHeader();
}

constexpr unsigned SOI = 0xFFD8;
constexpr unsigned SOS = 0xFFDA;
constexpr unsigned APP0 = 0xFFE0;
constexpr unsigned APP14 = 0xFFEE;
constexpr unsigned SOF55 = 0xFFF7;

// The frame headers of the JPEG processes (not DHT, JPG or DAC among the
// C0 to CF markers) and of JPEG-LS.
bool frameHeader(unsigned marker)
{
    return (marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC) ||
           marker == SOF55;
}

// The lossless processes: SOF3, SOF7, SOF11 and SOF15.
bool losslessProcess(unsigned marker)
{
    // Looks at the low two bits only, so it means something just for a frame header's marker:
    // 0xFFC3 passes, 0xFFC1 does not.
    return (marker & 0x3) == 0x3;
}

// Expects at on the marker, with the caller having checked that the length can be read. A refused
// header leaves read and framed as they were.
void readFrameHeader(const Bytes& in, std::size_t at, unsigned marker, zorvCodestreamHeader& read, bool& framed)
{
    const unsigned length = in.u16(at + 2);
    if (length < 8 || !in.has(at + 2, length))
        return;
    const unsigned components = in.u8(at + 9);
    if (components == 0 || length < 8 + 3 * components)
        return;
    read.precision = in.u8(at + 4);
    read.rows = in.u16(at + 5);
    read.columns = in.u16(at + 7);
    read.components = components;
    // Identifiers beyond the third are dropped; with fewer components the remaining entries stay
    // 0.
    for (unsigned c = 0; c < std::min(components, 3u); ++c)
        read.componentIds[c] = static_cast<unsigned char>(in.u8(at + 10 + 3 * c));
    read.codec = marker == SOF55 ? zorvCodestreamHeader::JPEG_LS : zorvCodestreamHeader::JPEG;
    // JPEG-LS counts as lossless until readJpeg meets the scan header.
    read.lossy = marker != SOF55 && !losslessProcess(marker);
    framed = true;
}

// Segments from SOI up to the first scan's header, which JPEG-LS gives its
// NEAR in; fill bytes (0xFF) may stand between segments.
zorvCodestreamHeader readJpeg(const Bytes& in)
{
    zorvCodestreamHeader read;
    bool framed = false;
    std::size_t at = 2;
    for (;;) {
        // Stops on the last 0xFF of a run, which belongs to the marker: FF FF C0 moves one byte
        // on, to FF C0.
        while (in.has(at, 2) && in.u8(at) == 0xFF && in.u8(at + 1) == 0xFF)
            ++at;
        if (!in.has(at, 4) || in.u8(at) != 0xFF)
            return zorvCodestreamHeader();
        const unsigned marker = in.u16(at);
        const unsigned length = in.u16(at + 2);
        if (length < 2 || !in.has(at + 2, length))
            return zorvCodestreamHeader();
        if (marker == SOS) {
            // Ns, a selector and table for each component, then NEAR.
            const unsigned components = length >= 3 ? in.u8(at + 4) : 0;
            if (!framed || length < 6 + 2 * components)
                return zorvCodestreamHeader();
            // NEAR follows the component pairs: with three components it is the byte at offset 11
            // from the marker.
            if (read.codec == zorvCodestreamHeader::JPEG_LS)
                read.lossy = in.u8(at + 5 + 2 * components) != 0;
            return read;
        }
        if (frameHeader(marker)) {
            // A second frame header before the first scan rejects the whole stream.
            if (framed)
                return zorvCodestreamHeader();
            readFrameHeader(in, at, marker, read, framed);
            if (!framed)
                return zorvCodestreamHeader();
        } else if (marker == APP0 && length >= 7 && std::memcmp(in.at(at + 4), "JFIF\0", 5) == 0) {
            read.jfif = true;
        } else if (marker == APP14 && length >= 14 && std::memcmp(in.at(at + 4), "Adobe", 5) == 0) {
            // The transform flag is the last of the 14 bytes that the length check requires.
            read.adobeTransform = int(in.u8(at + 15));
        }
        at += 2 + length;
    }
}

const unsigned char JP2_SIGNATURE[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

} // namespace

// The choice is final: a reader that fails does not hand the bytes to another.
zorvCodestreamHeader zorvCodestreamHeader::read(const unsigned char* bytes, std::size_t length)
{
    const Bytes in(bytes, length);
    if (in.has(0, 2) && in.u16(0) == SOC)
        return readJ2k(in);
    if (in.has(0, sizeof JP2_SIGNATURE) && std::memcmp(bytes, JP2_SIGNATURE, sizeof JP2_SIGNATURE) == 0)
        return readJp2(in);
    if (in.has(0, 2) && in.u16(0) == SOI)
        return readJpeg(in);
    return zorvCodestreamHeader();
}

// Looks at the opening bytes only, so JPEG and JPEG-LS give the same answer, and true does not
// promise that read() finds a complete header.
bool zorvCodestreamHeader::begins(Codec codec, const unsigned char* bytes, std::size_t length)
{
    const Bytes in(bytes, length);
    switch (codec) {
    case JPEG:
    case JPEG_LS:
        return in.has(0, 2) && in.u16(0) == SOI;
    case JPEG_2000:
        return (in.has(0, 2) && in.u16(0) == SOC) ||
               (in.has(0, sizeof JP2_SIGNATURE) && std::memcmp(bytes, JP2_SIGNATURE, sizeof JP2_SIGNATURE) == 0);
    case NONE:
        break;
    }
    return false;
}

// The match is exact: a UID still carrying its padding gives NONE.
zorvCodestreamHeader::Codec zorvCodestreamHeader::codecOf(const std::string& transferSyntax)
{
    static const struct {
        const char* uid;
        Codec codec;
    } SYNTAXES[] = {{"1.2.840.10008.1.2.4.50", JPEG},      {"1.2.840.10008.1.2.4.51", JPEG},
                    {"1.2.840.10008.1.2.4.57", JPEG},      {"1.2.840.10008.1.2.4.70", JPEG},
                    {"1.2.840.10008.1.2.4.80", JPEG_LS},   {"1.2.840.10008.1.2.4.81", JPEG_LS},
                    {"1.2.840.10008.1.2.4.90", JPEG_2000}, {"1.2.840.10008.1.2.4.91", JPEG_2000}};
    for (const auto& syntax : SYNTAXES)
        if (transferSyntax == syntax.uid)
            return syntax.codec;
    return NONE;
}

const char* zorvCodestreamHeader::nameOf(Codec codec)
{
    switch (codec) {
    case JPEG:
        return "JPEG";
    case JPEG_LS:
        return "JPEG-LS";
    case JPEG_2000:
        return "JPEG 2000";
    case NONE:
        break;
    }
    return "compressed";
}

// As the IJG library decides, which GDCM's JPEG codec runs: JFIF first,
// then Adobe's flag, then the components' names.
zorvCodestreamHeader::Colour zorvCodestreamHeader::colour() const
{
    if (codec != JPEG || components != 3)
        return UNSAID;
    if (jfif)
        return YBR;
    if (adobeTransform == 0)
        return RGB;
    // Another flag value, such as 2 or the -1 of no Adobe segment, leaves the decision to the
    // component names.
    if (adobeTransform == 1)
        return YBR;
    if (componentIds[0] == 'R' && componentIds[1] == 'G' && componentIds[2] == 'B')
        return RGB;
    return UNSAID;
}

// Tests in the order of colour(), so that the words name the marker that decided. The codec and
// component count are not tested first: a one-component JFIF stream gets words here while colour()
// says UNSAID.
std::string zorvCodestreamHeader::colourMarker() const
{
    if (jfif)
        return "a JFIF marker";
    if (adobeTransform == 0)
        return "an Adobe marker of no colour transform";
    if (adobeTransform == 1)
        return "an Adobe marker of the YCbCr transform";
    // With the other markers ruled out above, RGB can only come from the component names.
    if (colour() == RGB)
        return "components named R, G and B";
    return std::string();
}
