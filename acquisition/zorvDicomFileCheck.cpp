#include "zorvDicomFileCheck.h"

#include "zorvCodestreamFrame.h"
#include "zorvDicomFileFacts.h"
#include "zorvPaletteTables.h"

#include <gdcmAttribute.h>
#include <gdcmDicts.h>
#include <gdcmDirectionCosines.h>
#include <gdcmReader.h>
#include <gdcmGlobal.h>
#include <gdcmMediaStorage.h>
#include <gdcmTag.h>
#include <gdcmVR.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t UNDEFINED_LENGTH = 0xFFFFFFFFu;
constexpr int MAX_DEPTH = 32;
constexpr std::size_t PREAMBLE = 128;

const char* const IMPLICIT_LITTLE = "1.2.840.10008.1.2";
const char* const EXPLICIT_BIG = "1.2.840.10008.1.2.2";
const char* const DEFLATED = "1.2.840.10008.1.2.1.99";
const char* const RT_DOSE_STORAGE = "1.2.840.10008.5.1.4.1.1.481.2";
const char* const RLE_LOSSLESS = "1.2.840.10008.1.2.5";
constexpr std::uint32_t SHARED_FUNCTIONAL_GROUPS = 0x52009229;
constexpr std::uint32_t PER_FRAME_FUNCTIONAL_GROUPS = 0x52009230;
constexpr std::uint32_t PIXEL_MEASURES = 0x00289110;
constexpr std::uint32_t PLANE_ORIENTATION = 0x00209116;

struct Syntax
{
    bool explicitVR;
    bool bigEndian;
    // Explicit VR where an element has a valid one, implicit VR elsewhere:
    // how GDCM reads a data set its syntax calls explicit but whose first
    // element has no VR.
    bool mixed = false;
};

struct Rejection
{
    zorvDicomFileCheck::Verdict verdict;
    const char* why;
};

// The file could be opened but not read to its end.
struct ReadFailure
{
};

// Thrown on the first element of a data set read as explicit VR whose value
// representation is not one: the data set is then walked as implicit VR,
// as GDCM itself retries it.
struct NotExplicit
{
};

bool isLongVR(const char* vr)
{
    static const char* const longs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* l : longs)
        if (vr[0] == l[0] && vr[1] == l[1])
            return true;
    return false;
}

bool isKnownVR(const char* vr)
{
    static const char* const all[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB",
                                      "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "SV", "TM",
                                      "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
    for (const char* a : all)
        if (vr[0] == a[0] && vr[1] == a[1])
            return true;
    return false;
}

// GDCM reads a pair of printable characters that names no value
// representation as UN, with a 32-bit length; only other pairs are invalid.
bool readAsUN(const char* vr)
{
    const auto printable = [](char c) { return c >= ' ' && c <= '~'; };
    return printable(vr[0]) && printable(vr[1]) && !isKnownVR(vr);
}

// Groups whose attributes GDCM decodes while it reads an image (pixel
// description, geometry, dose grids, nuclear-medicine and functional-group
// sequences); a value representation there that is not the dictionary's
// fails one of its assertions.
bool decodedByGdcm(std::uint16_t group)
{
    return group == 0x0008 || group == 0x0018 || group == 0x0020 || group == 0x0028 || group == 0x0054 ||
           group == 0x3004 || group == 0x5200;
}

gdcm::VR dictionaryVR(std::uint16_t group, std::uint16_t element)
{
    return gdcm::Global::GetInstance().GetDicts().GetDictEntry(gdcm::Tag(group, element)).GetVR();
}

std::string trimmedText(const unsigned char* value, std::size_t length)
{
    std::string text(reinterpret_cast<const char*>(value), length);
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Bytes of the file under check. The walk touches element headers and a few
// short values only, so a file is read through a window that moves on
// demand instead of as a whole.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    std::size_t size() const { return length; }
    // n bytes from pos on; the caller has checked that they lie inside the
    // file and n is at most WINDOW.
    virtual const unsigned char* at(std::size_t pos, std::size_t n) = 0;

    static constexpr std::size_t WINDOW = 64 * 1024;

protected:
    std::size_t length = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const unsigned char* bytes, std::size_t size) : bytes(bytes) { length = size; }
    const unsigned char* at(std::size_t pos, std::size_t) override { return bytes + pos; }

private:
    const unsigned char* bytes;
};

class FileSource : public ByteSource
{
public:
    explicit FileSource(const std::string& fileName) : fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            length = std::size_t(info.st_size);
            readable = load(0);
        }
    }
    ~FileSource() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isReadable() const { return readable; }

    const unsigned char* at(std::size_t pos, std::size_t n) override
    {
        if (pos < windowStart || pos + n > windowStart + windowLength) {
            if (!load(pos))
                throw ReadFailure{};
        }
        return window.get() + (pos - windowStart);
    }

private:
    bool load(std::size_t pos)
    {
        const std::size_t wanted = std::min(WINDOW, length - pos);
        std::size_t got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(fd, window.get() + got, wanted - got, off_t(pos + got));
            if (n <= 0)
                return wanted == 0;
            got += std::size_t(n);
        }
        windowStart = pos;
        windowLength = got;
        return true;
    }

    int fd;
    bool readable = false;
    // Left uninitialised: every byte used is read first.
    std::unique_ptr<unsigned char[]> window{new unsigned char[WINDOW]};
    std::size_t windowStart = 0;
    std::size_t windowLength = 0;
};

class Walker
{
public:
    Walker(ByteSource& source, zorvDicomFileFacts& facts)
        : contentEnd(source.size()), source(source), size(source.size()), facts(facts)
    {
    }

    zorvDicomFileCheck::Verdict run()
    {
        std::size_t pos = 0;
        const bool magic = size >= PREAMBLE + 4 && std::memcmp(source.at(PREAMBLE, 4), "DICM", 4) == 0;
        if (magic)
            pos = PREAMBLE + 4;
        Syntax syntax{true, false};
        bool known = false;
        if (pos + 8 <= size && readU16(pos, false) == 0x0002) {
            pos = walkMeta(pos);
            known = !transferSyntax.empty();
            if (transferSyntax == DEFLATED)
                return walkDeflated(pos);
            syntax = syntaxOf(transferSyntax);
        } else if (!magic) {
            return walkGuessed();
        } else {
            // GDCM guesses another encoding for what follows the prefix and
            // allocates the lengths it then misreads.
            reject("no meta information after the DICM prefix");
        }
        const std::size_t dataSetStart = pos;
        walkDataSet(pos, syntax, known);
        // GDCM reads the meta information as far as its group length says,
        // and only the content before any zero padding is handed over.
        if (metaEnd > contentEnd)
            reject("the meta information runs past the end of the file");
        if (contentEnd <= dataSetStart)
            reject("no data set follows the meta information");
        finish(syntax);
        return zorvDicomFileCheck::READABLE;
    }

private:
    static Syntax syntaxOf(const std::string& uid)
    {
        if (uid == IMPLICIT_LITTLE)
            return Syntax{false, false};
        if (uid == EXPLICIT_BIG)
            return Syntax{true, true};
        return Syntax{true, false};
    }

    [[noreturn]] static void reject(const char* why) { throw Rejection{zorvDicomFileCheck::MALFORMED, why}; }

    std::uint16_t readU16(std::size_t pos, bool big) const
    {
        const unsigned char* bytes = source.at(pos, 2);
        return big ? std::uint16_t(bytes[0] << 8 | bytes[1]) : std::uint16_t(bytes[0] | bytes[1] << 8);
    }

    std::uint32_t readU32(std::size_t pos, bool big) const
    {
        const unsigned char* b = source.at(pos, 4);
        if (big)
            return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
    }

    // A file without preamble and meta information: the first element must
    // be a plausible DICOM one (command or identifying group) in one of the
    // byte orders.
    bool guessSyntax(Syntax& syntax) const
    {
        if (size < 8)
            return false;
        const unsigned char* start = source.at(0, 8);
        const char vr[2] = {char(start[4]), char(start[5])};
        syntax.explicitVR = isKnownVR(vr);
        if (readU16(0, false) <= 0x0008) {
            syntax.bigEndian = false;
            return true;
        }
        if (readU16(0, true) <= 0x0008) {
            syntax.bigEndian = true;
            return true;
        }
        return false;
    }

    // Nothing but the syntax guess says such a file is DICOM: fonts, icons,
    // media and zero-filled files start with small words too. Only a file
    // that walks cleanly to its end and holds a data element is taken for
    // one; anything else is not DICOM rather than damaged DICOM.
    zorvDicomFileCheck::Verdict walkGuessed()
    {
        Syntax syntax{true, false};
        if (!guessSyntax(syntax))
            return zorvDicomFileCheck::NOT_DICOM;
        try {
            walkDataSet(0, syntax, false);
        } catch (const Rejection&) {
            return zorvDicomFileCheck::NOT_DICOM;
        } catch (const NotExplicit&) {
            return zorvDicomFileCheck::NOT_DICOM;
        }
        if (contentEnd == 0)
            return zorvDicomFileCheck::NOT_DICOM;
        finish(syntax);
        return zorvDicomFileCheck::READABLE;
    }

    // The meta information, explicit VR little endian whatever follows. Its
    // group length, which GDCM reads by, must stay inside the file, and a
    // data set must follow.
    std::size_t walkMeta(std::size_t pos)
    {
        const Syntax meta{true, false};
        while (pos + 8 <= size && readU16(pos, false) == 0x0002) {
            hasMeta = true;
            Header h = header(pos, size, meta);
            if (h.length == UNDEFINED_LENGTH)
                reject("undefined length in the meta information");
            // GDCM reads every meta element, a repeated one too, as a plain
            // value and asserts on one marked a sequence.
            if (is(h, "SQ"))
                reject("a sequence in the meta information");
            checkFits(h, size);
            if (!firstOccurrence(0x00020000u | h.element)) {
                pos = h.value + h.length;
                continue;
            }
            if (h.element == 0x0000) {
                if (h.length != 4)
                    reject("a meta group length that is no 4-byte number");
                if (readU32(h.value, false) > size - (h.value + 4))
                    reject("the meta information runs past the end of the file");
                metaEnd = h.value + 4 + readU32(h.value, false);
            }
            if (h.element == 0x0010)
                transferSyntax = textAt(h);
            else if (h.element == 0x0002)
                sopClass = metaSopClass = textAt(h);
            pos = h.value + h.length;
        }
        if (pos >= size)
            reject("no data set follows the meta information");
        return pos;
    }

    // A deflated data set is walked once inflated: GDCM does not stop on a
    // deflate stream that ends too early.
    zorvDicomFileCheck::Verdict walkDeflated(std::size_t pos)
    {
        const std::vector<unsigned char> dataSet = inflated(pos);
        MemorySource memory(dataSet.data(), dataSet.size());
        Walker inner(memory, facts);
        inner.hasMeta = true;
        inner.walkDataSet(0, Syntax{true, false}, true);
        inner.finish(Syntax{true, false});
        // The offsets are the inflated data set's, not the file's.
        facts.pixelDataInPlace = false;
        return zorvDicomFileCheck::READABLE;
    }

    std::vector<unsigned char> inflated(std::size_t pos) const
    {
        constexpr std::size_t MAX_INFLATED = std::size_t(1) << 31;
        z_stream z{};
        // Raw deflate, as DICOM stores it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            reject("cannot inflate the data set");
        std::vector<unsigned char> out;
        std::vector<unsigned char> chunk(ByteSource::WINDOW);
        int status = Z_OK;
        while (status == Z_OK) {
            if (z.avail_in == 0) {
                if (pos >= size)
                    break;
                const std::size_t n = std::min(ByteSource::WINDOW, size - pos);
                z.next_in = const_cast<unsigned char*>(source.at(pos, n));
                z.avail_in = static_cast<uInt>(n);
                pos += n;
            }
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            status = ::inflate(&z, Z_NO_FLUSH);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
            if (out.size() > MAX_INFLATED)
                status = Z_MEM_ERROR;
        }
        inflateEnd(&z);
        if (status != Z_STREAM_END)
            reject("the deflated data set is truncated or corrupt");
        return out;
    }

    void walkDataSet(std::size_t pos, Syntax syntax, bool knownSyntax)
    {
        try {
            walkElements(pos, size, syntax, 0, false);
        } catch (const NotExplicit&) {
            if (knownSyntax && !syntax.explicitVR)
                reject("invalid value representation");
            // Compressed pixel data comes only in explicit VR: GDCM reads such
            // a file by lengths it misreads, allocating gigabytes for seconds.
            if (knownSyntax && isCompressedSyntax(transferSyntax))
                reject("an implicit VR data set under a compressed transfer syntax");
            // GDCM retries such a data set in little endian whatever the
            // syntax says, and allocates the lengths it then misreads.
            if (knownSyntax && syntax.bigEndian)
                reject("a big-endian data set without value representations");
            if (knownSyntax) {
                walkElements(pos, size, Syntax{true, false, true}, 0, false);
                checkSixteenBitReading(pos);
            } else {
                walkElements(pos, size, Syntax{false, syntax.bigEndian}, 0, false);
            }
        }
    }

    // Before GDCM reads such a data set as a mix of explicit and implicit VR,
    // it reads it once more as explicit VR with a 16-bit length after each
    // invalid VR. It falls back to the mix only where that reading throws: a
    // value cut off by the end, or an empty element 0000,0000; it allocates
    // a cut-off value first, which a 32-bit length makes gigabytes. It asserts
    // where the reading ends inside an element's header or meets a delimiter,
    // and keeps it where it gets through, seeing none of what the walk saw.
    void checkSixteenBitReading(std::size_t pos) const
    {
        const char* const why = "a data set GDCM would misread with 16-bit lengths";
        const std::size_t end = contentEnd;
        for (;;) {
            if (end - pos < 6)
                reject(why);
            const std::uint16_t group = readU16(pos, false), element = readU16(pos + 2, false);
            if ((group == 0xFFFE && element != 0xE000) || (group == 0x00FF && element == 0x4AA5))
                reject(why);
            const unsigned char* bytes = source.at(pos + 4, 2);
            char vr[2] = {char(bytes[0]), char(bytes[1])};
            if (readAsUN(vr)) {
                vr[0] = 'U';
                vr[1] = 'N';
            }
            const bool known = isKnownVR(vr);
            if (!known && group == 0xFFFE)
                return;
            std::size_t value = pos + 8;
            std::uint32_t length = 0;
            if (known && isLongVR(vr)) {
                if (end - pos < 12 || (vr[0] == 'S' && vr[1] == 'Q'))
                    reject(why);
                length = readU32(pos + 8, false);
                value = pos + 12;
                if (length == UNDEFINED_LENGTH)
                    reject(why);
            } else {
                if (end - pos < 8 || (!known && group == 0x7FE0 && element == 0x0010))
                    reject(why);
                length = readU16(pos + 6, false);
                if (!known && group == 0 && element == 0 && length == 0)
                    return;
            }
            if (length > end - value) {
                if (value == pos + 12)
                    reject(why);
                return;
            }
            pos = value + length;
        }
    }

    static bool isCompressedSyntax(const std::string& uid)
    {
        return uid.rfind("1.2.840.10008.1.2.4.", 0) == 0 || uid == "1.2.840.10008.1.2.5";
    }

    // The JPEG processes GDCM decodes with libjpeg.
    static bool isLibjpegSyntax(const std::string& uid)
    {
        static const char* const uids[] = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
                                           "1.2.840.10008.1.2.4.52", "1.2.840.10008.1.2.4.53",
                                           "1.2.840.10008.1.2.4.55", "1.2.840.10008.1.2.4.57",
                                           "1.2.840.10008.1.2.4.70"};
        return std::any_of(std::begin(uids), std::end(uids), [&](const char* u) { return uid == u; });
    }

    struct Header
    {
        std::uint16_t group;
        std::uint16_t element;
        char vr[2];
        bool hasVR;
        std::uint32_t length;
        std::size_t value;
    };

    Header header(std::size_t pos, std::size_t end, Syntax syntax) const
    {
        if (end - pos < 8)
            reject("truncated element");
        Header h{readU16(pos, syntax.bigEndian), readU16(pos + 2, syntax.bigEndian), {0, 0}, false, 0, pos + 8};
        if (h.group == 0xFFFE || !syntax.explicitVR) {
            h.length = readU32(pos + 4, syntax.bigEndian);
            return h;
        }
        const unsigned char* vr = source.at(pos + 4, 2);
        h.vr[0] = char(vr[0]);
        h.vr[1] = char(vr[1]);
        if (readAsUN(h.vr)) {
            if (!syntax.mixed)
                reject("a value representation GDCM would read as UN");
            h.vr[0] = 'U';
            h.vr[1] = 'N';
        } else if (!isKnownVR(h.vr)) {
            if (!syntax.mixed)
                throw NotExplicit{};
            h.vr[0] = h.vr[1] = 0;
            h.length = readU32(pos + 4, syntax.bigEndian);
            return h;
        }
        h.hasVR = true;
        if (isLongVR(h.vr)) {
            if (end - pos < 12)
                reject("truncated element");
            h.length = readU32(pos + 8, syntax.bigEndian);
            h.value = pos + 12;
        } else {
            h.length = readU16(pos + 6, syntax.bigEndian);
        }
        return h;
    }

    void checkFits(const Header& h, std::size_t end) const
    {
        if (h.length > end - h.value)
            reject("a value runs past its item or the end of the file");
    }

    static bool is(const Header& h, const char* vr) { return h.hasVR && h.vr[0] == vr[0] && h.vr[1] == vr[1]; }

    bool isSequence(const Header& h) const
    {
        if (h.hasVR)
            return is(h, "SQ");
        return dictionaryVR(h.group, h.element) == gdcm::VR::SQ;
    }

    void checkRepresentation(const Header& h) const
    {
        if (!h.hasVR || is(h, "UN") || h.group % 2 == 1 || !decodedByGdcm(h.group))
            return;
        const gdcm::VR expected = dictionaryVR(h.group, h.element);
        if (expected == gdcm::VR::INVALID)
            return;
        const gdcm::VR found = gdcm::VR::GetVRTypeFromFile(h.vr);
        if (!expected.Compatible(found))
            reject("an image attribute has the wrong value representation");
    }

    static std::uint32_t tagOf(const Header& h) { return std::uint32_t(h.group) << 16 | h.element; }

    void note(const Header& h, Syntax syntax)
    {
        const std::uint32_t tag = tagOf(h);
        if (!firstOccurrence(tag))
            return;
        if (isCurveGroup(h.group))
            noteCurveElement(h);
        switch (tag) {
        case 0x00080016:
            // The data set's SOP class wins over the meta information's, as
            // in GDCM's own choice of the media storage.
            sopClass = textAt(h);
            break;
        case 0x00080010: keep(recognitionCode, h); break;
        case 0x00080060: keep(facts.modality, h); break;
        case 0x0020000E: keep(facts.seriesUid, h); break;
        case 0x00181060: keep(facts.triggerTime, h); break;
        case 0x00201041: keep(facts.sliceLocation, h); break;
        case 0x00200013: keep(facts.instanceNumber, h); break;
        case 0x00200032: keep(facts.imagePosition, h); break;
        case 0x00200037: keep(imageOrientation, h); break;
        case 0x00280004: keep(facts.photometric, h); break;
        case 0x00281052: keep(facts.rescaleIntercept, h); break;
        case 0x00281053: keep(facts.rescaleSlope, h); break;
        case 0x00280008:
            hasNumberOfFrames = true;
            keep(facts.numberOfFrames, h);
            break;
        case 0x00280002: facts.samplesPerPixel = unsignedAt(h, syntax); break;
        case 0x00280006: facts.planarConfiguration = unsignedAt(h, syntax); break;
        case 0x00280010: facts.rows = unsignedAt(h, syntax); break;
        case 0x00280011: facts.columns = unsignedAt(h, syntax); break;
        case 0x00280100: facts.bitsAllocated = unsignedAt(h, syntax); break;
        case 0x00280101: facts.bitsStored = unsignedAt(h, syntax); break;
        case 0x00280103: facts.pixelRepresentation = unsignedAt(h, syntax); break;
        case 0x00281101:
        case 0x00281102:
        case 0x00281103: describePalette(h, syntax); break;
        case 0x00281201:
        case 0x00281202:
        case 0x00281203: palette.plainData(zorvPaletteTables::Colour(h.element - 0x1201), h.length); break;
        case 0x00281221:
        case 0x00281222:
        case 0x00281223: palette.segmentedData(zorvPaletteTables::Colour(h.element - 0x1221), h.length); break;
        case 0x3004000C:
            hasGridFrameOffsets = true;
            gridFrameOffsets = decimalCount(h);
            break;
        case 0x7FE00010:
            facts.hasPixelData = true;
            facts.pixelDataOffset = h.value;
            facts.pixelDataLength = h.length;
            facts.pixelDataInPlace = !syntax.bigEndian;
            break;
        default:
            if (isOverlayGroup(h.group))
                noteOverlay(h, syntax, h.length != 0, h.length != 0 && !isSequence(h));
            break;
        }
    }

    // The retired curves: the public groups 5000 to 50FE.
    static bool isCurveGroup(std::uint16_t group) { return group >= 0x5000 && group <= 0x50FF && group % 2 == 0; }

    // The elements of a curve group GDCM decodes; it discards any empty or
    // sequence element and asserts on a value under any other element.
    static bool isKnownCurveElement(std::uint16_t element)
    {
        static const std::uint16_t known[] = {0x0000, 0x0005, 0x0010, 0x0020, 0x0022, 0x0030,
                                              0x0040, 0x0103, 0x0104, 0x0105, 0x0106, 0x0110,
                                              0x0112, 0x0114, 0x2500, 0x2600, 0x2610, 0x3000};
        return std::find(std::begin(known), std::end(known), element) != std::end(known);
    }

    // A value GDCM holds as bytes: any of defined length but a sequence of
    // explicit VR, whatever the dictionary says.
    static bool isByteValue(const Header& h) { return h.length > 0 && h.length != UNDEFINED_LENGTH && !is(h, "SQ"); }

    // The curve attributes GDCM decodes as unsigned shorts, asserting that
    // their value representation allows it.
    static bool isUnsignedShortCurveElement(std::uint16_t element)
    {
        return element == 0x0005 || element == 0x0010 || element == 0x0103 || element == 0x0110 ||
               element == 0x0112 || element == 0x0114;
    }

    void noteCurveElement(const Header& h)
    {
        curveGroups.insert(h.group);
        // GDCM steps from one element of a curve group to the next by adding
        // one to the element number, which wraps round after FFFF: it then
        // decodes the group again, forever.
        if (h.element == 0xFFFF)
            endlessCurveGroup = true;
        // Curve data of undefined length is a sequence, which counts too.
        if (h.element == 0x3000 && h.length > 0)
            curveDataGroups.insert(h.group);
        if (!isByteValue(h))
            return;
        if (!isKnownCurveElement(h.element))
            unknownCurveElement = true;
        if (h.hasVR && isUnsignedShortCurveElement(h.element) && !is(h, "US") && !is(h, "UN"))
            curveElementOfWrongVR = true;
    }

    // GDCM's image reader decodes the curve groups once one of them holds
    // curve data. It makes room for the groups with curve data and then
    // decodes every group, so one without curve data runs past that room.
    void checkCurves() const
    {
        if (curveDataGroups.empty())
            return;
        if (endlessCurveGroup)
            reject("a curve group holds an element FFFF");
        if (unknownCurveElement)
            reject("a curve group holds an element of no known curve attribute");
        if (curveGroups.size() != curveDataGroups.size())
            reject("a curve group without curve data beside one with it");
        if (curveElementOfWrongVR)
            reject("a curve attribute has the wrong value representation");
    }

    void describePalette(const Header& h, Syntax syntax)
    {
        std::uint16_t values[3] = {0, 0, 0};
        const std::size_t count = std::min<std::size_t>(h.length / 2, 3);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = readU16(h.value + 2 * i, syntax.bigEndian);
        palette.describe(zorvPaletteTables::Colour(h.element - 0x1101), values, count);
    }

    // GDCM keeps the first of two elements of one tag and skips the other,
    // so what the check learns must come from the first too.
    bool firstOccurrence(std::uint32_t tag) { return noted.insert(tag).second; }

    // Short values only: texts of a few numbers or a UID.
    void keep(zorvDicomFileFacts::Value& value, const Header& h) const
    {
        value.present = true;
        value.vr[0] = h.hasVR ? h.vr[0] : 0;
        value.vr[1] = h.hasVR ? h.vr[1] : 0;
        const std::size_t n = std::min<std::size_t>(h.length, 256);
        const unsigned char* bytes = source.at(h.value, n);
        value.bytes.assign(reinterpret_cast<const char*>(bytes), n);
    }

    int unsignedAt(const Header& h, Syntax syntax) const
    {
        return h.length >= 2 ? readU16(h.value, syntax.bigEndian) : -1;
    }

    // GDCM's image reader takes each even group from 6000 to 60FE for an
    // overlay plane.
    static bool isOverlayGroup(std::uint16_t group) { return group >= 0x6000 && group <= 0x60FE && group % 2 == 0; }

    // filled: the element has a value; bytes: one GDCM decodes, which a
    // sequence's is not.
    void noteOverlay(const Header& h, Syntax syntax, bool filled, bool bytes)
    {
        OverlayPlane& plane = overlays[h.group];
        const unsigned descriptor = h.element == 0x0010   ? OverlayPlane::ROWS
                                    : h.element == 0x0011 ? OverlayPlane::COLUMNS
                                    : h.element == 0x0102 ? OverlayPlane::BIT_POSITION
                                                          : 0u;
        if (filled)
            plane.described |= descriptor;
        // GDCM reads a one-byte dimension into a number it leaves partly
        // unset; the check takes it for 0.
        const int dimension = bytes ? std::max(unsignedAt(h, syntax), 0) : 0;
        if (h.element == 0x0010)
            plane.rows = dimension;
        else if (h.element == 0x0011)
            plane.columns = dimension;
        else if (h.element == 0x3000) {
            plane.hasData = true;
            plane.dataFilled = filled;
            plane.dataCopied = bytes;
        }
        if (bytes && !plane.fault)
            plane.fault = overlayFault(h);
    }

    // What GDCM asserts on as it decodes an element of an overlay plane.
    const char* overlayFault(const Header& h) const
    {
        static const std::uint16_t known[] = {0x0000, 0x0010, 0x0011, 0x0015, 0x0022, 0x0040, 0x0045,
                                              0x0050, 0x0051, 0x0060, 0x0100, 0x0102, 0x0110, 0x0200,
                                              0x1301, 0x1302, 0x1303, 0x1500, 0x3000};
        static const std::uint16_t numeric[] = {0x0010, 0x0011, 0x0015, 0x0050, 0x0051, 0x0100, 0x0102, 0x0200};
        const auto among = [&](const auto& elements) {
            return std::find(std::begin(elements), std::end(elements), h.element) != std::end(elements);
        };
        if (!among(known))
            return "an overlay element GDCM does not know";
        // Compared as stored, padding included.
        if (h.element == 0x0060 && !valueIs(h, "NONE"))
            return "an Overlay Compression Code other than NONE";
        if (h.element == 0x0110 && !valueIs(h, "RECT"))
            return "an Overlay Format other than RECT";
        if (among(numeric) && h.hasVR &&
            !dictionaryVR(0x6000, h.element).Compatible(gdcm::VR::GetVRTypeFromFile(h.vr)))
            return "an overlay attribute has the wrong value representation";
        if (h.element == 0x0050 && h.length < 2)
            return "an Overlay Origin shorter than one value";
        return nullptr;
    }

    bool valueIs(const Header& h, const char* text) const
    {
        const std::size_t n = std::strlen(text);
        return h.length == n && std::memcmp(source.at(h.value, n), text, n) == 0;
    }

    // Walks elements from pos up to end; inside an item of undefined length
    // it stops after the item delimiter instead. Returns the position after
    // the last byte walked.
    std::size_t walkElements(std::size_t pos, std::size_t end, Syntax syntax, int depth, bool undefinedItem)
    {
        if (depth > MAX_DEPTH)
            reject("sequences nested too deep");
        bool first = depth == 0;
        bool oddLength = false;
        while (pos < end) {
            if (depth == 0 && zeroPadding(pos, end)) {
                contentEnd = pos;
                return end;
            }
            Header h = first ? header(pos, end, syntax) : headerNoRetry(pos, end, syntax);
            first = false;
            if (h.group == 0xFFFE) {
                if (h.element == 0xE00D && undefinedItem) {
                    checkItemLength(oddLength, syntax);
                    return h.value;
                }
                if (h.element == 0xE0DD && depth == 0 && h.length == 0) {
                    pos = h.value;
                    continue;
                }
                reject("misplaced delimiter");
            }
            if (h.length == UNDEFINED_LENGTH) {
                if (depth == 0 && isCurveGroup(h.group) && firstOccurrence(tagOf(h)))
                    noteCurveElement(h);
                pos = walkUndefined(h, end, syntax, depth);
                continue;
            }
            checkFits(h, end);
            checkRepresentation(h);
            if (isSequence(h))
                walkItems(tagOf(h), h.value, h.value + h.length, syntax, depth, false);
            if (depth == 0)
                note(h, syntax);
            else
                noteFunctionalGroup(tagOf(h));
            oddLength = oddLength != (h.length % 2 == 1);
            pos = h.value + h.length;
        }
        if (undefinedItem)
            reject("an item has no delimiter");
        if (depth > 0)
            checkItemLength(oddLength, syntax);
        return pos;
    }

    // GDCM asserts that every item of an implicit data set holds an even
    // number of bytes, which an odd count of odd-length values breaks.
    static void checkItemLength(bool oddLength, Syntax syntax)
    {
        if (oddLength && !syntax.explicitVR)
            reject("a sequence item of odd length");
    }

    // Some writers pad files with zero bytes after the last element; GDCM
    // stops reading there, and so does the walk.
    bool zeroPadding(std::size_t pos, std::size_t end) const
    {
        const std::size_t n = std::min<std::size_t>(8, end - pos);
        const unsigned char* b = source.at(pos, n);
        return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
    }

    Header headerNoRetry(std::size_t pos, std::size_t end, Syntax syntax) const
    {
        try {
            return header(pos, end, syntax);
        } catch (const NotExplicit&) {
            reject("invalid value representation");
        }
    }

    std::size_t walkUndefined(const Header& h, std::size_t end, Syntax syntax, int depth)
    {
        checkRepresentation(h);
        if (h.group == 0x7FE0 && h.element == 0x0010) {
            const bool kept = depth == 0 && firstOccurrence(0x7FE00010);
            if (kept) {
                facts.hasPixelData = true;
                facts.encapsulated = true;
            }
            return walkFragments(h.value, end, kept);
        }
        if (h.hasVR && !is(h, "SQ") && !is(h, "UN"))
            reject("undefined length on a value that is no sequence");
        if (depth == 0 && isOverlayGroup(h.group) && firstOccurrence(tagOf(h)))
            noteOverlay(h, syntax, true, false);
        // A sequence of unknown representation is encoded as implicit VR
        // little endian.
        const Syntax inner = is(h, "UN") ? Syntax{false, false} : syntax;
        return walkItems(tagOf(h), h.value, end, inner, depth, true);
    }

    std::size_t walkItems(std::uint32_t sequence, std::size_t pos, std::size_t end, Syntax syntax, int depth,
                          bool undefined)
    {
        std::size_t item = 0;
        while (undefined || pos < end) {
            Header h = header(pos, end, Syntax{false, syntax.bigEndian});
            if (h.group != 0xFFFE)
                reject("a sequence holds something other than items");
            if (h.element == 0xE0DD) {
                if (undefined)
                    return h.value;
                pos = h.value;
                continue;
            }
            if (h.element != 0xE000)
                reject("a sequence holds something other than items");
            nesting.push_back(Nesting{sequence, ++item});
            if (h.length == UNDEFINED_LENGTH) {
                pos = walkElements(h.value, end, syntax, depth + 1, true);
            } else {
                checkFits(h, end);
                walkElements(h.value, h.value + h.length, syntax, depth + 1, false);
                pos = h.value + h.length;
            }
            nesting.pop_back();
        }
        return pos;
    }

    // GDCM takes an enhanced image's pixel spacing and orientation from the
    // first item of the shared functional groups, or else of the per-frame
    // ones, each from the first item of its macro.
    void noteFunctionalGroup(std::uint32_t tag)
    {
        if (nesting.size() != 2 || nesting[0].item != 1 || nesting[1].item != 1)
            return;
        if (nesting[0].sequence != SHARED_FUNCTIONAL_GROUPS && nesting[0].sequence != PER_FRAME_FUNCTIONAL_GROUPS)
            return;
        if (nesting[1].sequence == PIXEL_MEASURES && tag == 0x00280030)
            groupPixelSpacing = true;
        if (nesting[1].sequence == PLANE_ORIENTATION && tag == 0x00200037)
            groupOrientation = true;
    }

    // kept: the pixel data GDCM decodes, whose frame headers are counted.
    std::size_t walkFragments(std::size_t pos, std::size_t end, bool kept)
    {
        // The first item is the offset table; the frame header is read from
        // the first fragment after it.
        bool offsetTable = true;
        for (;;) {
            Header h = header(pos, end, Syntax{false, false});
            // GDCM reads a delimiter's length as a fragment's and allocates it.
            if (h.group == 0xFFFE && h.element == 0xE0DD && h.length == 0)
                return h.value;
            if (h.group != 0xFFFE || h.element != 0xE000 || h.length == UNDEFINED_LENGTH)
                reject("encapsulated pixel data without proper fragments");
            checkFits(h, end);
            if (!offsetTable && codestream.empty() && h.length > 0) {
                const std::size_t n = std::min<std::size_t>(h.length, 4096);
                const unsigned char* bytes = source.at(h.value, n);
                codestream.assign(bytes, bytes + n);
                codestreamLength = h.length;
            }
            if (kept && !offsetTable && transferSyntax == RLE_LOSSLESS)
                rleSegmentCounts.push_back(h.length >= 4 ? long(readU32(h.value, false)) : 0);
            offsetTable = false;
            pos = h.value + h.length;
        }
    }

    // The checks of a walked data set: what GDCM would assert on later.
    void finish(Syntax syntax)
    {
        checkDoseGrid();
        checkRecognitionCode();
        checkEnhancedOrientation();
        checkCurves();
        facts.transferSyntax = transferSyntax;
        facts.sopClass = sopClass;
        facts.metaSopClass = metaSopClass;
        checkPixelLayout();
        checkPalette();
        if (facts.hasPixelData)
            checkImageDescription(syntax);
        checkOverlays();
    }

    // GDCM's image reader asserts on these wherever it finds them, in a
    // file without pixel data too.
    void checkPixelLayout() const
    {
        if (facts.samplesPerPixel != -1 && facts.samplesPerPixel != 1 && facts.samplesPerPixel != 3)
            reject("Samples per Pixel other than 1 or 3");
        if (facts.planarConfiguration > 1)
            reject("Planar Configuration other than 0 or 1");
        // GDCM has no signed type of one bit and asserts on asking for it.
        if (facts.bitsAllocated == 1 && facts.pixelRepresentation > 0)
            reject("signed pixels of one bit");
    }

    void checkImageDescription(Syntax syntax) const
    {
        const bool codec = facts.encapsulated || syntax.bigEndian;
        if (facts.bitsAllocated != -1 && codec && facts.bitsAllocated != 8 && facts.bitsAllocated != 16)
            reject("Bits Allocated other than 8 or 16 on compressed or big-endian pixel data");
        if (facts.bitsAllocated == 0 || (facts.bitsStored != -1 && facts.bitsAllocated != -1 &&
                                         (facts.bitsStored == 0 || facts.bitsStored > facts.bitsAllocated)))
            reject("Bits Stored does not fit Bits Allocated");
        checkPhotometric();
        // GDCM then takes a slope of 0 and asserts on it.
        if (facts.rescaleIntercept.present && isBlank(facts.rescaleSlope))
            reject("Rescale Intercept without Rescale Slope");
        if (facts.encapsulated)
            checkCodestream();
        if (facts.encapsulated && transferSyntax == RLE_LOSSLESS)
            checkRunLengthFrames();
    }

    static bool isBlank(const zorvDicomFileFacts::Value& value)
    {
        return !value.present || std::all_of(value.bytes.begin(), value.bytes.end(),
                                              [](char c) { return c == ' ' || c == '\0'; });
    }

    // GDCM's image reader counts at most 16 overlay planes and decodes each
    // element of every plane it counts (see overlayFault). It sizes a plane
    // of Overlay Data in an int, and throws a length error on one it cannot.
    void checkOverlays() const
    {
        if (overlays.empty() || !readAsImage())
            return;
        int planes = 0;
        for (const auto& entry : overlays) {
            const OverlayPlane& plane = entry.second;
            if (!plane.counted())
                continue;
            ++planes;
            if (plane.fault)
                reject(plane.fault);
            const std::uint64_t area = std::uint64_t(plane.rows) * std::uint64_t(plane.columns);
            if (plane.dataCopied && area > std::uint64_t(INT_MAX - 7))
                reject("overlay dimensions too large for GDCM");
            if (!plane.dataCopied || area == 0)
                checkOverlayInPixelData(area);
        }
        if (planes > 16)
            reject("more than 16 overlay planes");
    }

    // A plane left without Overlay Data GDCM reads from a bit of each
    // sample of a one-sample image's native pixel data, as many samples as
    // the plane covers: it asserts that they fill whole bytes of the plane,
    // and reads past the pixel data where they outnumber its samples.
    void checkOverlayInPixelData(std::uint64_t area) const
    {
        const int bits = bitsAllocatedAsGdcmTakesThem();
        if (!singleSample() || (bits != 8 && bits != 16) || !facts.hasPixelData || facts.encapsulated ||
            facts.pixelDataLength == 0)
            return;
        if (area % 8 != 0)
            reject("an overlay in the pixel data in no whole bytes");
        // GDCM holds a value of odd length with a padding byte.
        const std::uint64_t held = (std::uint64_t(facts.pixelDataLength) + 1) / 2 * 2;
        if (area * std::uint64_t(bits / 8) > held)
            reject("an overlay in the pixel data covers more than the pixel data");
    }

    // GDCM reads some masks written for Bits Allocated as the bits they mean.
    int bitsAllocatedAsGdcmTakesThem() const
    {
        if (facts.bitsAllocated == 0xFFFF)
            return 16;
        if (facts.bitsAllocated == 0x00FF)
            return 8;
        return facts.bitsAllocated;
    }

    // Samples per pixel as GDCM's image reader settles them: from the
    // Photometric Interpretation when there is one, and always one in a
    // file it reads as ACR-NEMA, which has no SOP class nor meta information.
    bool singleSample() const
    {
        if (!hasMeta && sopClass.empty())
            return true;
        if (isBlank(facts.photometric))
            return facts.samplesPerPixel == -1 || facts.samplesPerPixel == 1;
        const std::string pi = trimmedText(reinterpret_cast<const unsigned char*>(facts.photometric.bytes.data()),
                                           facts.photometric.bytes.size());
        return pi == "MONOCHROME1" || pi == "MONOCHROME2" || pi == "PALETTE COLOR";
    }

    // GDCM reads a file as an image, overlays included, unless its SOP
    // classes name something else.
    bool readAsImage() const
    {
        using MS = gdcm::MediaStorage;
        const MS::MSType meta = MS::GetMSType(metaSopClass.c_str());
        const MS::MSType own = MS::GetMSType(sopClass.c_str());
        return MS::IsImage(meta) || MS::IsImage(own) || (meta == MS::MS_END && own == MS::MS_END);
    }

    void checkPhotometric() const
    {
        if (!facts.photometric.present)
            return;
        static const char* const known[] = {"MONOCHROME1",     "MONOCHROME2", "RGB",     "YBR_FULL",
                                            "YBR_FULL_422",    "YBR_PARTIAL_422", "YBR_PARTIAL_420",
                                            "YBR_ICT",         "YBR_RCT",     "PALETTE COLOR"};
        const std::string pi = trimmedText(reinterpret_cast<const unsigned char*>(facts.photometric.bytes.data()),
                                           facts.photometric.bytes.size());
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return pi == k; }))
            reject("an unknown Photometric Interpretation");
    }

    // GDCM's image reader builds a palette image's colours in a file
    // without pixel data too, and asserts on a colour, red, green or blue,
    // that has no table, plain or segmented, and on table sizes that do
    // not agree.
    void checkPalette() const
    {
        if (!facts.photometric.present || !readAsPalette(facts.photometric.bytes))
            return;
        if (const char* why = palette.problem(facts.bitsAllocated))
            reject(why);
    }

    // GDCM reads the Photometric Interpretation up to its first NUL, trims
    // its spaces and takes any leading part of a name for the name, so
    // "PALETTE" and "PALETTE COL" are palette images to it.
    static bool readAsPalette(const std::string& stored)
    {
        const std::string value = stored.substr(0, stored.find('\0'));
        const std::size_t first = value.find_first_not_of(' ');
        if (first == std::string::npos)
            return false;
        const std::string name = value.substr(first, value.find_last_not_of(' ') - first + 1);
        return std::string("PALETTE COLOR").rfind(name, 0) == 0;
    }

    // The frame header of a JPEG, JPEG-LS or JPEG 2000 codestream must
    // describe the image the header announces: the codecs trust both.
    void checkCodestream() const
    {
        const zorvCodestreamFrame frame =
            zorvCodestreamFrame::read(codestream.data(), codestream.size(), codestreamLength);
        if (frame.damaged)
            reject("the codestream's marker segments are damaged");
        // GDCM asserts on any warning libjpeg gives while reading the
        // header, which it reads from the first fragment alone. Past the
        // fragment's end libjpeg's skip over a segment wraps around the
        // bytes left in its buffer and lands on data, which it warns on;
        // a fragment that ends before the frame header leaves a precision
        // of 0, which GDCM asserts on too.
        if (isLibjpegSyntax(transferSyntax)) {
            if (frame.cutShort)
                reject("the codestream's header runs past its first fragment");
            if (frame.unknownJfifOrAdobe)
                reject("the codestream's JFIF version or Adobe colour transform is unknown");
        }
        if (!frame.found)
            return;
        if ((facts.rows != -1 && frame.rows != facts.rows) || (facts.columns != -1 && frame.columns != facts.columns))
            reject("the codestream's frame size differs from Rows and Columns");
        if (facts.samplesPerPixel != -1 && frame.components != facts.samplesPerPixel)
            reject("the codestream's components differ from Samples per Pixel");
        const bool jpegLS = transferSyntax == "1.2.840.10008.1.2.4.80" || transferSyntax == "1.2.840.10008.1.2.4.81";
        if (jpegLS && frame.kind == zorvCodestreamFrame::JPEG_LS && facts.bitsStored != -1 &&
            frame.precision != facts.bitsStored)
            reject("the codestream's precision differs from Bits Stored");
        if (facts.bitsAllocated != -1 && frame.precision > facts.bitsAllocated)
            reject("the codestream's precision exceeds Bits Allocated");
        // GDCM's JPEG codecs come in these precisions only and assert on
        // any other, lossless JPEG of 2 to 16 bits included.
        if (frame.kind == zorvCodestreamFrame::JPEG && frame.precision != 8 && frame.precision != 12 &&
            frame.precision != 16)
            reject("a JPEG precision other than 8, 12 or 16 bits");
    }

    // GDCM's RLE decoder divides a frame by the segment count its header
    // gives and reads that many offsets from a table of 15: a count of 0
    // divides by zero, a larger one reads past the table. Each frame is a
    // fragment of its own when there are several; a single frame may be
    // split over fragments, and only the first starts with the header.
    // The decoder also asserts on two layouts the standard does not allow
    // under RLE.
    void checkRunLengthFrames() const
    {
        if (facts.bitsAllocated == 8 && facts.bitsStored != -1 && facts.bitsStored != 8)
            reject("RLE pixel data of 8 bits allocated with fewer stored");
        const std::string pi = trimmedText(reinterpret_cast<const unsigned char*>(facts.photometric.bytes.data()),
                                           facts.photometric.bytes.size());
        if (pi == "YBR_FULL_422" || pi == "YBR_PARTIAL_422")
            reject("RLE pixel data of subsampled colour");
        // Without Bits Allocated GDCM refuses the image before decoding it.
        if (facts.bitsAllocated == -1)
            return;
        const long expected = std::max(facts.samplesPerPixel, 1) * (facts.bitsAllocated / 8);
        const std::size_t headers =
            frameCount() > 1 ? rleSegmentCounts.size() : std::min<std::size_t>(1, rleSegmentCounts.size());
        for (std::size_t i = 0; i < headers; ++i)
            if (rleSegmentCounts[i] != expected)
                reject("an RLE frame whose segment count does not match its samples and bits");
    }

    long frameCount() const
    {
        if (!hasNumberOfFrames)
            return 1;
        const std::string frames = trimmedText(reinterpret_cast<const unsigned char*>(facts.numberOfFrames.bytes.data()),
                                               facts.numberOfFrames.bytes.size());
        return std::strtol(frames.c_str(), nullptr, 10);
    }

    // GDCM's image reader asserts that a Recognition Code that is not empty
    // starts with one of these. Where no SOP class names an image class, it
    // reads the file as ACR-NEMA and asserts that the code is, whole, one of
    // the versions its ACR-NEMA reader takes.
    void checkRecognitionCode() const
    {
        const std::string& code = recognitionCode.bytes;
        if (code.empty())
            return;
        static const char* const prefixes[] = {"ACR-NEMA", "ACRNEMA", "MIPS 2.0"};
        if (std::none_of(std::begin(prefixes), std::end(prefixes),
                         [&](const char* k) { return code.compare(0, std::strlen(k), k) == 0; }))
            reject("a Recognition Code of no known ACR-NEMA version");
        if (namesImage(sopClass) || namesImage(metaSopClass))
            return;
        const std::string text = code.substr(0, code.find('\0'));
        if (text != "ACRNEMA_LIBIDO_1.1" && text != "ACRNEMA_LIBIDO_1.0" && code != "ACR-NEMA 2.0" &&
            code != "ACR-NEMA 1.0")
            reject("a Recognition Code GDCM's ACR-NEMA reader does not take");
    }

    static bool namesImage(const std::string& uid)
    {
        const gdcm::MediaStorage::MSType type = gdcm::MediaStorage::GetMSType(uid.c_str());
        return type != gdcm::MediaStorage::MS_END && gdcm::MediaStorage::IsImage(type);
    }

    // GDCM takes a dose grid's slice spacing from its frame offsets, one per
    // frame, and asserts on a missing one.
    void checkDoseGrid() const
    {
        if (sopClass != RT_DOSE_STORAGE || !hasGridFrameOffsets)
            return;
        if (!hasNumberOfFrames)
            reject("a dose grid without Number of Frames");
        if (gridFrameOffsets < 0 || gridFrameOffsets < frameCount())
            reject("a dose grid's frame offsets do not match Number of Frames");
    }

    // Once GDCM has an enhanced image's pixel spacing from its functional
    // groups, it derives the slice spacing along the slices' normal and
    // asserts that it found their orientation: in the functional groups or
    // as a usable Image Orientation (Patient) of the data set.
    void checkEnhancedOrientation() const
    {
        if (!groupPixelSpacing || groupOrientation || !spacedByFunctionalGroups(sopClass))
            return;
        if (!usableOrientation(imageOrientation))
            reject("an enhanced image whose functional groups have no orientation");
    }

    static bool spacedByFunctionalGroups(const std::string& uid)
    {
        using MS = gdcm::MediaStorage;
        static const MS::MSType classes[] = {MS::EnhancedCTImageStorage,
                                             MS::EnhancedMRImageStorage,
                                             MS::EnhancedMRColorImageStorage,
                                             MS::EnhancedPETImageStorage,
                                             MS::OphthalmicTomographyImageStorage,
                                             MS::MultiframeSingleBitSecondaryCaptureImageStorage,
                                             MS::MultiframeGrayscaleByteSecondaryCaptureImageStorage,
                                             MS::MultiframeGrayscaleWordSecondaryCaptureImageStorage,
                                             MS::MultiframeTrueColorSecondaryCaptureImageStorage,
                                             MS::XRay3DAngiographicImageStorage,
                                             MS::XRay3DCraniofacialImageStorage,
                                             MS::SegmentationStorage,
                                             MS::IVOCTForProcessing,
                                             MS::IVOCTForPresentation,
                                             MS::BreastTomosynthesisImageStorage,
                                             MS::BreastProjectionXRayImageStorageForPresentation,
                                             MS::BreastProjectionXRayImageStorageForProcessing,
                                             MS::LegacyConvertedEnhancedMRImageStorage,
                                             MS::LegacyConvertedEnhancedCTImageStorage,
                                             MS::LegacyConvertedEnhancedPETImageStorage};
        const MS::MSType type = MS::GetMSType(uid.c_str());
        return std::find(std::begin(classes), std::end(classes), type) != std::end(classes);
    }

    // Read as GDCM reads it: an empty value stands for the axial default,
    // and cosines that normalise to a valid pair are accepted.
    static bool usableOrientation(const zorvDicomFileFacts::Value& orientation)
    {
        if (!orientation.present)
            return false;
        gdcm::DataElement element(gdcm::Tag(0x0020, 0x0037));
        element.SetVR(gdcm::VR::DS);
        element.SetByteValue(orientation.bytes.data(), std::uint32_t(orientation.bytes.size()));
        gdcm::Attribute<0x0020, 0x0037> cosines = {{1, 0, 0, 0, 1, 0}};
        cosines.SetFromDataElement(element);
        gdcm::DirectionCosines direction(cosines.GetValues());
        if (direction.IsValid())
            return true;
        direction.Normalize();
        return direction.IsValid();
    }

    // The number of values of a decimal string, or -1 when one is no number;
    // its first window of bytes only (thousands of frames), which a file
    // source holds at once.
    long decimalCount(const Header& h) const
    {
        const std::size_t n = std::min<std::size_t>(h.length, ByteSource::WINDOW);
        const char* const text = reinterpret_cast<const char*>(source.at(h.value, n));
        std::istringstream values(std::string(text, n));
        long count = 0;
        for (std::string value; std::getline(values, value, '\\'); ++count) {
            const std::string trimmed = trimmedText(reinterpret_cast<const unsigned char*>(value.data()), value.size());
            char* end = nullptr;
            std::strtod(trimmed.c_str(), &end);
            if (trimmed.empty() || *end != '\0')
                return -1;
        }
        return count;
    }

    // A UID-sized text value; longer ones are not UIDs anyway.
    std::string textAt(const Header& h) const
    {
        const std::size_t n = std::min<std::size_t>(h.length, 256);
        return trimmedText(source.at(h.value, n), n);
    }

public:
    // Where the elements end: the file's size unless zero padding follows.
    std::size_t contentEnd;

private:
    ByteSource& source;
    std::size_t size;
    zorvDicomFileFacts& facts;
    std::string transferSyntax;
    std::string sopClass;
    std::string metaSopClass;
    std::size_t metaEnd = 0;
    std::vector<unsigned char> codestream;
    // The length of the fragment codestream starts.
    std::size_t codestreamLength = 0;
    // The segment count at the start of each fragment of RLE pixel data.
    std::vector<long> rleSegmentCounts;
    std::set<std::uint32_t> noted;
    // The sequence and item number, from 1, of each level the walk is in.
    struct Nesting
    {
        std::uint32_t sequence;
        std::size_t item;
    };
    std::vector<Nesting> nesting;
    bool groupPixelSpacing = false;
    bool groupOrientation = false;
    zorvDicomFileFacts::Value imageOrientation;
    bool hasNumberOfFrames = false;
    bool hasGridFrameOffsets = false;
    long gridFrameOffsets = 0;
    zorvDicomFileFacts::Value recognitionCode;
    // The curve groups, and those whose curve data has a value.
    std::set<std::uint16_t> curveGroups;
    std::set<std::uint16_t> curveDataGroups;
    bool endlessCurveGroup = false;
    bool unknownCurveElement = false;
    bool curveElementOfWrongVR = false;
    bool hasMeta = false;
    // What GDCM's image reader learns of an overlay group.
    struct OverlayPlane
    {
        enum : unsigned { ROWS = 1, COLUMNS = 2, BIT_POSITION = 4 };
        // Overlay Data: present, with a value, and with one GDCM copies.
        bool hasData = false;
        bool dataFilled = false;
        bool dataCopied = false;
        // The plane's descriptors that have a value.
        unsigned described = 0;
        int rows = 0;
        int columns = 0;
        // The first element GDCM asserts on, if any.
        const char* fault = nullptr;

        // GDCM counts a group with Overlay Data that has a value, or else
        // with Rows, Columns and Bit Position that have one.
        bool counted() const { return hasData ? dataFilled : described == (ROWS | COLUMNS | BIT_POSITION); }
    };
    std::map<std::uint16_t, OverlayPlane> overlays;
    zorvPaletteTables palette;
};

} // namespace

namespace {

zorvDicomFileCheck::Verdict walk(ByteSource& source, std::string* reason, std::size_t* contentLength = nullptr,
                                 zorvDicomFileFacts* facts = nullptr)
{
    zorvDicomFileFacts unused;
    try {
        Walker walker(source, facts ? *facts : unused);
        const zorvDicomFileCheck::Verdict verdict = walker.run();
        if (contentLength)
            *contentLength = walker.contentEnd;
        if (reason)
            *reason = verdict == zorvDicomFileCheck::NOT_DICOM ? "it is not a DICOM file" : "";
        return verdict;
    } catch (const Rejection& r) {
        if (reason)
            *reason = r.verdict == zorvDicomFileCheck::MALFORMED ? "it is damaged: " + std::string(r.why) : r.why;
        return r.verdict;
    } catch (const NotExplicit&) {
        if (reason)
            *reason = "it is damaged: invalid value representation";
        return zorvDicomFileCheck::MALFORMED;
    } catch (const ReadFailure&) {
        if (reason)
            *reason = "it cannot be read";
        return zorvDicomFileCheck::MALFORMED;
    }
}

} // namespace

zorvDicomFileCheck::Verdict zorvDicomFileCheck::check(const std::string& fileName, std::string* reason)
{
    std::size_t contentLength = 0;
    return check(fileName, reason, &contentLength);
}

zorvDicomFileCheck::Verdict zorvDicomFileCheck::check(const std::string& fileName, std::string* reason,
                                                      std::size_t* contentLength)
{
    FileSource file(fileName);
    if (!file.isReadable()) {
        if (reason)
            *reason = "it cannot be opened for reading";
        return MALFORMED;
    }
    return walk(file, reason, contentLength);
}

zorvDicomFileCheck::Verdict zorvDicomFileCheck::scan(const std::string& fileName, zorvDicomFileFacts& facts,
                                                     std::string* reason)
{
    FileSource file(fileName);
    if (!file.isReadable()) {
        if (reason)
            *reason = "it cannot be opened for reading";
        return MALFORMED;
    }
    return walk(file, reason, &facts.contentLength, &facts);
}

bool zorvDicomFileCheck::read(const std::string& fileName, gdcm::Reader& reader, std::unique_ptr<std::istream>& stream)
{
    std::size_t contentLength = 0;
    if (check(fileName, nullptr, &contentLength) != READABLE)
        return false;
    std::error_code error;
    const std::uintmax_t fileLength = std::filesystem::file_size(fileName, error);
    if (!error && contentLength < fileLength) {
        // Without its zero padding: GDCM takes a long time over every
        // padding byte as if it were an element.
        std::string content(contentLength, '\0');
        std::ifstream file(fileName, std::ios::binary);
        if (!file.read(&content[0], std::streamsize(contentLength)))
            return false;
        stream = std::make_unique<std::istringstream>(std::move(content));
        reader.SetStream(*stream);
    } else {
        reader.SetFileName(fileName.c_str());
    }
    return reader.Read();
}

zorvDicomFileCheck::Verdict zorvDicomFileCheck::check(const unsigned char* bytes, std::size_t size, std::string* reason)
{
    MemorySource memory(bytes, size);
    return walk(memory, reason);
}
