#include "zorvCodestreamFrame.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

unsigned be16(const unsigned char* b)
{
    return unsigned(b[0]) << 8 | b[1];
}

std::uint32_t be32(const unsigned char* b)
{
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

bool isStartOfFrame(unsigned marker)
{
    // SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC); F7 is JPEG-LS.
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
           marker == 0xF7;
}

// Segments libjpeg passes over by their length without reading them:
// APPn, COM, DAC (no arithmetic decoder) and DNL.
bool isSkippedUnread(unsigned marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xCC || marker == 0xDC;
}

// What libjpeg takes from the first bytes of the JFIF (APP0) and Adobe
// (APP14) segments it recognises, and where it warns on them.
class JfifAndAdobe
{
public:
    // data: the start of the segment's payload, of which available bytes
    // are in hand. True when libjpeg warns on it: a JFIF version other
    // than 1.
    bool note(unsigned marker, const unsigned char* data, std::size_t available)
    {
        if (marker == 0xE0 && available >= 14 && std::equal(data, data + 5, "JFIF")) {
            jfif = true;
            return data[5] != 1;
        }
        if (marker == 0xEE && available >= 12 && std::equal(data, data + 5, "Adobe"))
            adobeTransform = data[11];
        return false;
    }

    // At the first scan libjpeg picks the colour space from them, and
    // warns on an Adobe transform it does not know for the components.
    bool warnsAtScan(int components) const
    {
        if (adobeTransform < 0)
            return false;
        if (components == 3)
            return !jfif && adobeTransform != 0 && adobeTransform != 1;
        return components == 4 && adobeTransform != 0 && adobeTransform != 2;
    }

private:
    bool jfif = false;
    int adobeTransform = -1;
};

// JPEG and JPEG-LS: marker segments from SOI on, each with its length, up
// to the start of the first scan. The frame header is the first start of
// frame; a segment that does not end where the next marker starts, or a
// frame header whose length does not match its components, damages the
// stream (libjpeg then reports what GDCM asserts on). A segment passed
// over unread that ends past the stream, or a stream that ends before its
// frame header, cuts the header short.
zorvCodestreamFrame jpegFrame(const unsigned char* b, std::size_t size, std::size_t whole)
{
    zorvCodestreamFrame frame;
    JfifAndAdobe markers;
    std::size_t pos = 2;
    const bool allInHand = size == whole;
    while (pos + 4 <= size) {
        if (b[pos] != 0xFF) {
            frame.damaged = true;
            return frame;
        }
        const unsigned marker = b[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            if (marker == 0xDA && frame.found && markers.warnsAtScan(frame.components))
                frame.unknownJfifOrAdobe = true;
            return frame;
        }
        const unsigned length = be16(b + pos + 2);
        // Segment markers lie from C0 on: a lower code is no marker at all.
        if (marker < 0xC0 || length < 2) {
            frame.damaged = true;
            return frame;
        }
        if (isSkippedUnread(marker) && pos + 2 + length > whole) {
            frame.cutShort = true;
            return frame;
        }
        if (markers.note(marker, b + pos + 4, std::min<std::size_t>(length - 2, size - (pos + 4))))
            frame.unknownJfifOrAdobe = true;
        if (isStartOfFrame(marker) && !frame.found) {
            if (pos + 10 > size) {
                frame.cutShort = allInHand;
                return frame;
            }
            frame.kind = marker == 0xF7 ? zorvCodestreamFrame::JPEG_LS : zorvCodestreamFrame::JPEG;
            frame.found = true;
            frame.precision = b[pos + 4];
            frame.rows = int(be16(b + pos + 5));
            frame.columns = int(be16(b + pos + 7));
            frame.components = b[pos + 9];
            if (length != 8 + 3u * unsigned(frame.components))
                frame.damaged = true;
        }
        pos += 2 + length;
    }
    frame.cutShort = allInHand && !frame.found;
    return frame;
}

template <std::size_t N>
bool among(unsigned marker, const unsigned (&markers)[N])
{
    return std::find(std::begin(markers), std::end(markers), marker) != std::end(markers);
}

bool isJ2kMainHeaderMarker(unsigned marker)
{
    // COD, COC, TLM, PLM, QCD, QCC, RGN, POC, PPM, CRG, COM.
    static const unsigned markers[] = {0x52, 0x53, 0x55, 0x57, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x63, 0x64};
    return among(marker, markers);
}

// The number of tiles SIZ lays over the image; 0 when its tile size is 0.
std::uint64_t j2kTileCount(const unsigned char* siz)
{
    const std::uint64_t width = be32(siz + 4), height = be32(siz + 8);
    const std::uint64_t tileWidth = be32(siz + 20), tileHeight = be32(siz + 24);
    const std::uint64_t tileX = be32(siz + 28), tileY = be32(siz + 32);
    if (tileWidth == 0 || tileHeight == 0 || tileX >= width || tileY >= height)
        return 0;
    return ((width - tileX + tileWidth - 1) / tileWidth) * ((height - tileY + tileHeight - 1) / tileHeight);
}

bool isJ2kTilePartHeaderMarker(unsigned marker)
{
    // COD, COC, PLT, QCD, QCC, RGN, POC, PPT, COM.
    static const unsigned markers[] = {0x52, 0x53, 0x58, 0x5C, 0x5D, 0x5E, 0x5F, 0x61, 0x64};
    return among(marker, markers);
}

// The first tile-part header: SOT of its fixed length, for part 0 of a
// tile of the image, then known marker segments up to the start of the
// data (SOD). On anything else OpenJPEG gives up or GDCM's own walk over
// the markers reads outside its buffer. Bytes not in hand are not judged.
bool soundFirstTilePart(const unsigned char* sot, std::size_t available, std::uint64_t tiles)
{
    if (available < 12)
        return true;
    const unsigned tile = be16(sot + 4);
    const unsigned part = sot[10];
    if (be16(sot + 2) != 10 || tile >= tiles || part != 0)
        return false;
    for (std::size_t at = 12; at + 2 <= available;) {
        if (sot[at] != 0xFF)
            return false;
        const unsigned marker = sot[at + 1];
        if (marker == 0x93)
            return true;
        if (!isJ2kTilePartHeaderMarker(marker))
            return false;
        if (at + 4 > available)
            return true;
        const unsigned length = be16(sot + at + 2);
        if (length < 2)
            return false;
        at += 2 + length;
    }
    return true;
}

// JPEG 2000: SOC, then SIZ with the reference grid, its offset and the
// components, then the main header's marker segments up to the first tile
// (SOT), which must be known ones and include COD and QCD, then a sound
// first tile-part header. A JP2 file wraps the codestream in boxes, which
// are searched.
zorvCodestreamFrame j2kFrame(const unsigned char* b, std::size_t size)
{
    zorvCodestreamFrame frame;
    for (std::size_t pos = 0; pos + 4 <= size; ++pos) {
        if (!(b[pos] == 0xFF && b[pos + 1] == 0x4F && b[pos + 2] == 0xFF && b[pos + 3] == 0x51))
            continue;
        const unsigned char* siz = b + pos + 4;
        if (pos + 4 + 41 > size)
            return frame;
        const std::uint32_t width = be32(siz + 4) - be32(siz + 12);
        const std::uint32_t height = be32(siz + 8) - be32(siz + 16);
        frame.kind = zorvCodestreamFrame::JPEG_2000;
        frame.found = true;
        frame.columns = width > 0xFFFFu ? -1 : int(width);
        frame.rows = height > 0xFFFFu ? -1 : int(height);
        frame.components = int(be16(siz + 36));
        frame.precision = (siz[38] & 0x7F) + 1;
        const unsigned sizLength = be16(siz);
        if (sizLength != 38 + 3u * unsigned(frame.components)) {
            frame.damaged = true;
            return frame;
        }
        bool cod = false;
        bool qcd = false;
        for (std::size_t at = pos + 4 + sizLength; at + 4 <= size;) {
            const unsigned marker = b[at + 1];
            if (b[at] == 0xFF && marker == 0x90) {
                frame.damaged = !cod || !qcd || !soundFirstTilePart(b + at, size - at, j2kTileCount(siz));
                return frame;
            }
            const unsigned length = be16(b + at + 2);
            if (b[at] != 0xFF || !isJ2kMainHeaderMarker(marker) || length < 2) {
                frame.damaged = true;
                return frame;
            }
            cod = cod || marker == 0x52;
            qcd = qcd || marker == 0x5C;
            at += 2 + length;
        }
        return frame;
    }
    return frame;
}

} // namespace

zorvCodestreamFrame zorvCodestreamFrame::read(const unsigned char* bytes, std::size_t size, std::size_t whole)
{
    if (size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return jpegFrame(bytes, size, whole);
    return j2kFrame(bytes, size);
}
