#include "zorvDicomFileCheck.h"

#include "zorvCsaHeader.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"
#include "zorvInflateBound.h"
#include "zorvInflatedBytes.h"
#include "zorvSyntaxUid.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t UNDEFINED_LENGTH = 0xFFFFFFFFu;
constexpr int MAX_DEPTH = 32;
constexpr std::size_t PREAMBLE = 128;

struct Syntax {
    bool explicitVR;
    bool bigEndian;
    // Explicit VR where an element has a valid one, implicit VR elsewhere:
    // how GDCM reads a data set its syntax calls explicit but whose first
    // element has no VR.
    bool mixed = false;
};

struct Rejection {
    zorvDicomFileCheck::Verdict verdict;
    const char* why;
    // why is the whole reason, not what damaged the file.
    bool whole = false;
};

// The file could be opened but not read to its end.
struct ReadFailure {};

// Thrown on the first element of a data set read as explicit VR whose value
// representation is not one: the data set is then walked again as GDCM
// retries it.
struct NotExplicit {};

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
    static const char* const all[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
                                      "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
                                      "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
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
class ByteSource {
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

class MemorySource : public ByteSource {
public:
    MemorySource(const unsigned char* bytes, std::size_t size) : bytes(bytes) { length = size; }
    const unsigned char* at(std::size_t pos, std::size_t) override { return bytes + pos; }

private:
    const unsigned char* bytes;
};

class FileSource : public ByteSource {
public:
    // Opened without waiting, so that a FIFO put in a file's place is
    // refused rather than waited on.
    explicit FileSource(const std::string& fileName)
        : fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))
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

class Walker {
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
            known = !facts.transferSyntax.empty();
            if (facts.transferSyntax == zorvSyntaxUid::DEFLATED)
                return walkDeflated(pos);
            syntax = syntaxOf(facts.transferSyntax);
            if (facts.transferSyntax == zorvSyntaxUid::IMPLICIT_LITTLE && writtenExplicit(pos)) {
                facts.explicitUnderImplicitMeta = true;
                syntax = Syntax{true, false};
            }
        } else if (!magic) {
            return walkGuessed();
        } else {
            // GDCM reads what follows a prefix without meta information as
            // explicit VR little endian; where the pixel data then lies is
            // its reading.
            mixedReading = true;
        }
        const std::size_t dataSetStart = pos;
        noteSwappedGroup(pos, syntax);
        walkDataSet(pos, syntax, known);
        if (contentEnd <= dataSetStart)
            reject("no data set follows the meta information");
        return zorvDicomFileCheck::READABLE;
    }

    // Where the elements end: the file's size unless zero padding follows.
    std::size_t contentEnd;

private:
    static Syntax syntaxOf(const std::string& uid)
    {
        if (uid == zorvSyntaxUid::IMPLICIT_LITTLE)
            return Syntax{false, false};
        if (uid == zorvSyntaxUid::EXPLICIT_BIG)
            return Syntax{true, true};
        return Syntax{true, false};
    }

    // A data set whose first element has a value representation where
    // implicit VR has its length, and whose length so read would run past
    // the file, is written in explicit VR, whatever the meta information
    // names.
    bool writtenExplicit(std::size_t pos) const
    {
        if (size - pos < 8)
            return false;
        const unsigned char* vr = source.at(pos + 4, 2);
        const char pair[2] = {char(vr[0]), char(vr[1])};
        return isKnownVR(pair) && readU32(pos + 4, false) > size - pos - 8;
    }

    // Groups 0x0100, 0x0200 and so on up to 0x0800 hold nothing: a data
    // set that starts with one is group 0x0001 to 0x0008 read in the
    // wrong byte order.
    void noteSwappedGroup(std::size_t pos, Syntax syntax)
    {
        if (pos + 2 > size)
            return;
        const std::uint16_t group = readU16(pos, syntax.bigEndian);
        facts.swappedByteOrder = (group & 0xFF) == 0 && group >= 0x0100 && group <= 0x0800;
    }

    [[noreturn]] static void reject(const char* why) { throw Rejection{zorvDicomFileCheck::MALFORMED, why}; }
    // A file of two Pixel Data elements holds two images where it may hold
    // one: which is its own is not known.
    [[noreturn]] static void rejectSecondPixelData()
    {
        throw Rejection{zorvDicomFileCheck::MALFORMED,
                        "it holds two Pixel Data elements, and which of them holds its image is not known", true};
    }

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
        return zorvDicomFileCheck::READABLE;
    }

    // The meta information, explicit VR little endian whatever follows; a
    // data set must follow it.
    std::size_t walkMeta(std::size_t pos)
    {
        const Syntax meta{true, false};
        while (pos + 8 <= size && readU16(pos, false) == 0x0002) {
            Header h = header(pos, size, meta);
            if (h.length == UNDEFINED_LENGTH)
                reject("undefined length in the meta information");
            checkFits(h, size);
            if (firstOccurrence(0x00020000u | h.element)) {
                if (h.element == 0x0010)
                    facts.transferSyntax = textAt(h);
                else if (h.element == 0x0002)
                    facts.metaSopClass = textAt(h);
            }
            pos = h.value + h.length;
        }
        if (facts.sopClass.empty())
            facts.sopClass = facts.metaSopClass;
        if (pos >= size)
            reject("no data set follows the meta information");
        return pos;
    }

    // A deflated data set is walked once inflated.
    zorvDicomFileCheck::Verdict walkDeflated(std::size_t pos)
    {
        const zorvInflatedBytes dataSet = inflated(pos);
        MemorySource memory(dataSet.data(), dataSet.size());
        Walker inner(memory, facts);
        inner.walkDataSet(0, Syntax{true, false}, true);
        // The offsets are the inflated data set's, not the file's.
        facts.pixelDataInPlace = false;
        facts.pixelDataBigEndian = false;
        facts.fragments.clear();
        return zorvDicomFileCheck::READABLE;
    }

    // Inflated only as far as the data set's own sizes need
    // (zorvInflateBound), and never beyond what a volume may hold.
    zorvInflatedBytes inflated(std::size_t pos) const
    {
        constexpr std::size_t MAX_INFLATED = std::size_t(1) << 31;
        zorvInflateBound bound;
        z_stream z{};
        // Raw deflate, as DICOM stores it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            reject("cannot inflate the data set");
        zorvInflatedBytes out;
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
            const bool kept = out.append(chunk.data(), chunk.size() - z.avail_out);
            if (!kept || out.size() > MAX_INFLATED || out.size() > bound.limitAfter(out.data(), out.size())) {
                inflateEnd(&z);
                reject(kept ? zorvInflateBound::REFUSAL : "there is no memory to inflate the data set");
            }
        }
        inflateEnd(&z);
        if (status != Z_STREAM_END)
            reject("the deflated data set is truncated or corrupt");
        return out;
    }

    // GDCM reads a data set its syntax calls explicit, but whose first
    // element has no valid VR, as a mix of explicit and implicit VR in
    // little endian; where the pixel data then lies is GDCM's reading, so
    // it is not read in place. Under Explicit VR Little Endian, one that
    // walks as implicit VR from its start is written so, and read as
    // written. A file without meta information is walked again as
    // implicit VR.
    void walkDataSet(std::size_t pos, Syntax syntax, bool knownSyntax)
    {
        try {
            walkElements(pos, size, syntax, 0, false);
        } catch (const NotExplicit&) {
            if (knownSyntax && facts.transferSyntax == zorvSyntaxUid::EXPLICIT_LITTLE) {
                facts.dataSetStartsWithoutVR = true;
                if (walkedImplicit(pos))
                    return;
            }
            if (knownSyntax) {
                mixedReading = true;
                walkElements(pos, size, Syntax{true, false, true}, 0, false);
            } else {
                walkElements(pos, size, Syntax{false, syntax.bigEndian}, 0, false);
            }
        }
    }

    // The data set walked from pos as implicit VR little endian by a
    // walker of its own, whose facts are kept only where it walks so to
    // its end: a data set of explicit elements after the first breaks
    // when their VRs are read as lengths.
    bool walkedImplicit(std::size_t pos)
    {
        zorvDicomFileFacts trial = facts;
        Walker implicit(source, trial);
        try {
            implicit.walkElements(pos, size, Syntax{false, false}, 0, false);
        } catch (const Rejection&) {
            return false;
        }
        facts = std::move(trial);
        facts.implicitUnderExplicitMeta = true;
        contentEnd = implicit.contentEnd;
        return true;
    }

    struct Header {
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

    static std::uint32_t tagOf(const Header& h) { return std::uint32_t(h.group) << 16 | h.element; }

    void note(const Header& h, Syntax syntax)
    {
        if (!firstOccurrence(tagOf(h))) {
            if (tagOf(h) == 0x7FE00010)
                rejectSecondPixelData();
            return;
        }
        switch (tagOf(h)) {
        case 0x00080016:
            // The data set's SOP class wins over the meta information's, as
            // in GDCM's own choice of the media storage.
            facts.sopClass = textAt(h);
            break;
        case 0x00080060:
            keep(facts.modality, h);
            break;
        case 0x0020000E:
            keep(facts.seriesUid, h);
            break;
        case 0x00181060:
            keep(facts.triggerTime, h);
            break;
        case 0x00201041:
            keep(facts.sliceLocation, h);
            break;
        case 0x00200013:
            keep(facts.instanceNumber, h);
            break;
        case 0x00200032:
            keep(facts.imagePosition, h);
            break;
        case 0x00200037:
            keep(facts.imageOrientation, h);
            break;
        case 0x00280004:
            keep(facts.photometric, h);
            break;
        case 0x00281052:
            keep(facts.rescaleIntercept, h);
            break;
        case 0x00281053:
            keep(facts.rescaleSlope, h);
            break;
        case 0x0008103E:
            keep(facts.seriesDescription, h);
            break;
        case 0x00200011:
            keep(facts.seriesNumber, h);
            break;
        case 0x0020000D:
            keep(facts.studyUid, h);
            break;
        case 0x00080021:
            keep(facts.seriesDate, h);
            break;
        case 0x00080031:
            keep(facts.seriesTime, h);
            break;
        case 0x00080018:
            keep(facts.sopInstanceUid, h);
            break;
        case 0x00200052:
            keep(facts.frameOfReferenceUid, h);
            break;
        case 0x00209128:
            keep(facts.temporalPositionIndex, h);
            break;
        case 0x00200100:
            keep(facts.temporalPositionIdentifier, h);
            break;
        case 0x00200012:
            keep(facts.acquisitionNumber, h);
            break;
        case 0x00189087:
            keep(facts.diffusionBValue, h);
            break;
        case 0x00180086:
            keep(facts.echoNumbers, h);
            break;
        case 0x00180081:
            keep(facts.echoTime, h);
            break;
        case 0x00180082:
            keep(facts.inversionTime, h);
            break;
        case 0x00080032:
            keep(facts.acquisitionTime, h);
            break;
        case 0x00080008:
            keep(facts.imageType, h);
            break;
        case 0x00280009:
            keepTags(facts.frameIncrementPointer, h, syntax);
            break;
        case 0x00080005:
            keep(facts.specificCharacterSet, h);
            break;
        case 0x00089209:
            keep(facts.acquisitionContrast, h);
            break;
        case 0x00080080:
            keep(facts.institutionName, h);
            break;
        case 0x00081090:
            keep(facts.manufacturerModel, h);
            break;
        case 0x00100010:
            keep(facts.patientName, h);
            break;
        case 0x00100020:
            keep(facts.patientId, h);
            break;
        case 0x00100030:
            keep(facts.patientBirthDate, h);
            break;
        case 0x00081030:
            keep(facts.studyDescription, h);
            break;
        case 0x00280030:
            keep(facts.pixelSpacing, h);
            break;
        case 0x00180050:
            keep(facts.sliceThickness, h);
            break;
        case 0x00180088:
            keep(facts.spacingBetweenSlices, h);
            break;
        case 0x00181164:
            keep(facts.imagerPixelSpacing, h);
            break;
        case 0x00182010:
            keep(facts.nominalScannedPixelSpacing, h);
            break;
        case 0x00181063:
            keep(facts.frameTime, h);
            break;
        case 0x3004000C:
            keep(facts.gridFrameOffsets, h);
            break;
        case 0x00280008:
            keep(facts.numberOfFrames, h);
            break;
        case 0x00209311:
            keep(facts.dimensionOrganizationType, h);
            break;
        case 0x00280002:
            facts.samplesPerPixel = unsignedAt(h, syntax);
            break;
        case 0x00280006:
            facts.planarConfiguration = unsignedAt(h, syntax);
            break;
        case 0x00280010:
            facts.rows = unsignedAt(h, syntax);
            break;
        case 0x00280011:
            facts.columns = unsignedAt(h, syntax);
            break;
        case 0x00280100:
            facts.bitsAllocated = unsignedAt(h, syntax);
            break;
        case 0x00280101:
            facts.bitsStored = unsignedAt(h, syntax);
            break;
        case 0x00280102:
            facts.highBit = unsignedAt(h, syntax);
            break;
        case 0x00281101:
        case 0x00281102:
        case 0x00281103:
            facts.paletteDescriptors |= colourBit(h, 0x1101);
            break;
        case 0x00281201:
        case 0x00281202:
        case 0x00281203:
            facts.paletteData |= colourBit(h, 0x1201);
            break;
        case 0x00281221:
        case 0x00281222:
        case 0x00281223:
            facts.paletteData |= colourBit(h, 0x1221);
            break;
        case 0x7FE00008:
            facts.floatPixelBits = 32;
            break;
        case 0x7FE00009:
            facts.floatPixelBits = 64;
            break;
        case 0xE07F1000:
            facts.swappedByteOrder = true;
            break;
        case 0x00280103:
            facts.pixelRepresentation = unsignedAt(h, syntax);
            break;
        case 0x00209161:
            keep(facts.concatenationUid, h);
            break;
        case 0x00209162:
            facts.inConcatenationNumber = unsignedAt(h, syntax);
            break;
        case 0x00209163:
            facts.inConcatenationTotal = unsignedAt(h, syntax);
            break;
        case 0x00209228:
            facts.concatenationFrameOffset = h.length >= 4 ? std::int64_t(readU32(h.value, syntax.bigEndian)) : -1;
            break;
        case 0x7FE00010:
            facts.hasPixelData = true;
            facts.pixelDataOffset = h.value;
            facts.pixelDataLength = h.length;
            facts.pixelDataInPlace = !syntax.bigEndian && !mixedReading;
            facts.pixelDataBigEndian = syntax.bigEndian && !mixedReading;
            facts.pixelDataWord = is(h, "OB") ? 1 : is(h, "OW") ? 2 : 0;
            break;
        default:
            noteFrameIndex(h, syntax);
            notePrivate(h);
            break;
        }
    }

    // The private elements a mosaic's tiles are told by. A private
    // creator, (gggg,0010) to (gggg,00FF), names the block of elements
    // (gggg,xx00) to (gggg,xxFF) that its last byte xx gives.
    void notePrivate(const Header& h)
    {
        if (!(h.group & 1) || h.element < 0x0010)
            return;
        if (h.element <= 0x00FF) {
            creators[tagOf(h)] = textAt(h);
            return;
        }
        const auto creator = creators.find(std::uint32_t(h.group) << 16 | h.element >> 8);
        const std::string& by = creator == creators.end() ? std::string() : creator->second;
        const unsigned inBlock = h.element & 0xFF;
        zorvDicomFileFacts::Mosaic& mosaic = facts.mosaic;
        if (h.group == 0x0029 && inBlock == 0x10 && by == "SIEMENS CSA HEADER")
            noteCsaHeader(h);
        else if (h.group == 0x0019 && inBlock == 0x0A && by == "SIEMENS MR HEADER")
            keep(mosaic.olderCount, h);
        else if (tagOf(h) == GRID_COUNT)
            keep(mosaic.gridCount, h);
    }

    // Read whole, of a mosaic only: other images have no use for it.
    void noteCsaHeader(const Header& h)
    {
        constexpr std::size_t MOST_BYTES = std::size_t(1) << 22;
        zorvDicomFileFacts::Mosaic& mosaic = facts.mosaic;
        if (mosaic.csaGiven || !zorvDicomWalkedFile::imageTypeHolds(facts, "MOSAIC"))
            return;
        mosaic.csaGiven = true;
        if (h.length > MOST_BYTES) {
            mosaic.csaFault = "is longer than any CSA header the viewer reads";
            return;
        }
        std::vector<unsigned char> bytes(h.length);
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t n = std::min(ByteSource::WINDOW, bytes.size() - done);
            std::memcpy(bytes.data() + done, source.at(h.value + done, n), n);
            done += n;
        }
        const zorvCsaHeader csa = zorvCsaHeader::read(bytes.data(), bytes.size());
        mosaic.csaFault = csa.fault();
        keepCsaValues(mosaic.csaCount, csa, "NumberOfImagesInMosaic");
        keepCsaValues(mosaic.csaSliceNormal, csa, "SliceNormalVector");
    }

    static void keepCsaValues(zorvDicomFileFacts::Value& value, const zorvCsaHeader& csa, const char* name)
    {
        const zorvCsaHeader::Element* element = csa.find(name);
        if (!element)
            return;
        value.present = true;
        std::copy_n(element->vr.c_str(), std::min<std::size_t>(2, element->vr.size()), value.vr);
        for (std::size_t k = 0; k < element->values.size(); ++k)
            value.bytes += (k ? "\\" : "") + element->values[k];
    }

    // The Image Position of a tile, in its item of a grid's sequence (of
    // the items whose positions are kept).
    void noteGridTile(const Header& h)
    {
        zorvDicomFileFacts::Mosaic& mosaic = facts.mosaic;
        if (sequences.size() != 1 || sequences[0] != GRID_TILES || gridWalked || tagOf(h) != 0x00200032 ||
            mosaic.gridPositions.empty() || mosaic.gridPositions.size() != mosaic.gridItems)
            return;
        zorvDicomFileFacts::Value& position = mosaic.gridPositions.back();
        if (!position.present)
            keep(position, h);
    }

    // Whether the image is a grid of tiles, whose items the walk keeps (its
    // Image Type comes before them).
    bool isGrid()
    {
        if (gridImage < 0)
            gridImage = zorvDicomWalkedFile::imageTypeHolds(facts, "VFRAME") ? 1 : 0;
        return gridImage == 1;
    }

    // The vectors that index an NM file's frames; the element after each
    // is its count.
    static bool isFrameIndexVector(std::uint32_t tag)
    {
        static const std::uint32_t vectors[] = {0x00540010, 0x00540020, 0x00540030, 0x00540050,
                                                0x00540060, 0x00540070, 0x00540080, 0x00540100};
        return std::find(std::begin(vectors), std::end(vectors), tag) != std::end(vectors);
    }

    void noteFrameIndex(const Header& h, Syntax syntax)
    {
        const std::uint32_t tag = tagOf(h);
        if (isFrameIndexVector(tag))
            keepVector(facts.frameIndices[tag], h, syntax);
        else if (isFrameIndexVector(tag - 1))
            facts.frameIndices[tag - 1].count =
                holdsWords(h) && h.length == 2 ? readU16(h.value, syntax.bigEndian) : -1;
    }

    // A value of unsigned shorts (or of tags, pairs of them) as the syntax
    // stores them: of VR US (AT) or one the file does not give.
    static bool holdsWords(const Header& h, const char* vr = "US") { return !h.hasVR || is(h, vr) || is(h, "UN"); }

    // A vector is kept whole, a value for each frame (where other values
    // keep their first bytes only).
    void keepVector(zorvDicomFileFacts::FrameIndex& index, const Header& h, Syntax syntax) const
    {
        constexpr std::size_t MOST = 65535;
        index.vectorGiven = true;
        if (!holdsWords(h) || h.length % 2 || h.length / 2 > MOST)
            return;
        index.vector.resize(h.length / 2);
        for (std::size_t k = 0; k < index.vector.size(); ++k)
            index.vector[k] = readU16(h.value + 2 * k, syntax.bigEndian);
    }

    void keepTags(std::vector<std::uint32_t>& tags, const Header& h, Syntax syntax)
    {
        facts.frameIncrementPointerGiven = true;
        keepTagsOf(tags, h, syntax, 256);
    }

    // The tags of an AT value of up to most bytes.
    void keepTagsOf(std::vector<std::uint32_t>& tags, const Header& h, Syntax syntax, std::size_t most) const
    {
        if (!holdsWords(h, "AT") || h.length % 4 || h.length > most)
            return;
        for (std::size_t at = 0; at < h.length; at += 4)
            tags.push_back(std::uint32_t(readU16(h.value + at, syntax.bigEndian)) << 16 |
                           readU16(h.value + at + 2, syntax.bigEndian));
    }

    // A top-level sequence, whatever its length.
    void noteSequence(const Header& h, int depth)
    {
        if (depth == 0 && tagOf(h) == 0x00283000 && h.length > 0)
            facts.modalityLutSequence = true;
        if (depth == 0 && (tagOf(h) == SHARED_GROUPS || tagOf(h) == PER_FRAME_GROUPS))
            facts.functionalGroupsGiven = true;
        // GDCM keeps the first of two such sequences, and so do the tiles.
        if (depth == 0 && tagOf(h) == GRID_TILES)
            gridWalked = true;
    }

    // The functional groups of a multi-frame file: an item of the per-frame
    // sequence is the next frame's, the first item of the shared one holds
    // what every frame shares.
    void startItem()
    {
        if (sequences.size() != 1)
            return;
        if (sequences[0] == DETECTOR_INFORMATION)
            ++detectorItems;
        else if (sequences[0] == ULTRASOUND_REGIONS)
            ++regionItems;
        if (sequences[0] == GRID_TILES && !gridWalked && isGrid()) {
            zorvDicomFileFacts::Mosaic& mosaic = facts.mosaic;
            if (++mosaic.gridItems <= zorvDicomFileFacts::Mosaic::MOST_TILES)
                mosaic.gridPositions.emplace_back();
        }
        if (sequences[0] == PER_FRAME_GROUPS) {
            facts.functionalGroups = true;
            facts.frames.emplace_back();
            facts.frameContents.emplace_back();
        } else if (sequences[0] == SHARED_GROUPS) {
            facts.functionalGroups = true;
            ++sharedItems;
        } else if (sequences[0] == DIMENSION_INDEX) {
            facts.dimensionIndex.emplace_back();
        }
    }

    // An element of a Plane Position, Plane Orientation, Pixel Measures or
    // Pixel Value Transformation item inside a frame's functional groups.
    void noteFrameGeometry(const Header& h)
    {
        if (sequences.size() != 2)
            return;
        zorvDicomFileFacts::FrameGeometry* frame = nullptr;
        if (sequences[0] == PER_FRAME_GROUPS && !facts.frames.empty())
            frame = &facts.frames.back();
        else if (sequences[0] == SHARED_GROUPS && sharedItems == 1)
            frame = &facts.sharedFrame;
        if (!frame)
            return;
        const std::uint32_t macro = sequences[1];
        zorvDicomFileFacts::Value* value = nullptr;
        switch (tagOf(h)) {
        case 0x00200032:
            value = macro == 0x00209113 ? &frame->position : nullptr;
            break;
        case 0x00200037:
            value = macro == 0x00209116 ? &frame->orientation : nullptr;
            break;
        case 0x00280030:
            value = macro == 0x00289110 ? &frame->pixelSpacing : nullptr;
            break;
        case 0x00180050:
            value = macro == 0x00289110 ? &frame->sliceThickness : nullptr;
            break;
        case 0x00180088:
            value = macro == 0x00289110 ? &frame->spacingBetweenSlices : nullptr;
            break;
        case 0x00281052:
            value = macro == PIXEL_VALUE_TRANSFORMATION ? &frame->rescaleIntercept : nullptr;
            break;
        case 0x00281053:
            value = macro == PIXEL_VALUE_TRANSFORMATION ? &frame->rescaleSlope : nullptr;
            break;
        default:
            break;
        }
        if (value && !value->present)
            keep(*value, h);
    }

    // What tells an enhanced file's frames apart: an element of a frame's
    // Frame Content, MR Diffusion (or its Diffusion Gradient Direction) or
    // MR Echo item.
    void noteFrameContent(const Header& h, Syntax syntax)
    {
        if (sequences.size() < 2 || sequences[0] != PER_FRAME_GROUPS || facts.frameContents.empty())
            return;
        zorvDicomFileFacts::FrameContent& frame = facts.frameContents.back();
        const std::uint32_t macro = sequences[1];
        const std::uint32_t tag = tagOf(h);
        if (sequences.size() == 3) {
            if (macro == MR_DIFFUSION && sequences[2] == GRADIENT_DIRECTION && tag == 0x00189089)
                keepDoubles(frame.diffusionDirection, h, syntax);
            return;
        }
        if (macro == FRAME_CONTENT && tag == 0x00209056 && !frame.stackId.present)
            keep(frame.stackId, h);
        else if (macro == FRAME_CONTENT && tag == 0x00209157)
            keepLongs(frame.dimensionIndexValues, h, syntax);
        else if (macro == FRAME_CONTENT && tag == 0x00209128)
            keepLongs(frame.temporalPositionIndex, h, syntax);
        else if (macro == MR_DIFFUSION && tag == 0x00189087)
            keepDoubles(frame.diffusionBValue, h, syntax);
        else if (macro == MR_ECHO && tag == 0x00189082)
            keepDoubles(frame.effectiveEchoTime, h, syntax);
    }

    // What an item of the Dimension Index Sequence says a frame's index
    // values index.
    void noteDimensionIndex(const Header& h, Syntax syntax)
    {
        zorvDicomFileFacts::DimensionIndex& index = facts.dimensionIndex.back();
        const std::uint32_t tag = tagOf(h);
        std::vector<std::uint32_t> pointer;
        if (tag == 0x00209165 || tag == 0x00209167)
            keepTagsOf(pointer, h, syntax, 4);
        if (tag == 0x00209165 && !pointer.empty())
            index.pointer = pointer.front();
        else if (tag == 0x00209167 && !pointer.empty())
            index.functionalGroup = pointer.front();
        else if (tag == 0x00209421 && !index.label.present)
            keep(index.label, h);
    }

    // The first value of each element kept, a few numbers of 4 or 8 bytes
    // as the syntax stores them: UL (FD) or of a VR the file does not give.
    void keepLongs(std::vector<std::uint32_t>& numbers, const Header& h, Syntax syntax) const
    {
        if (!numbers.empty() || !holdsWords(h, "UL") || h.length % 4 || h.length > 256)
            return;
        for (std::size_t at = 0; at < h.length; at += 4)
            numbers.push_back(readU32(h.value + at, syntax.bigEndian));
    }

    void keepDoubles(std::vector<double>& numbers, const Header& h, Syntax syntax) const
    {
        if (!numbers.empty() || !holdsWords(h, "FD") || h.length % 8 || h.length > 256)
            return;
        for (std::size_t at = 0; at < h.length; at += 8)
            numbers.push_back(doubleAt(h.value + at, syntax));
    }

    double doubleAt(std::size_t pos, Syntax syntax) const
    {
        const std::uint64_t first = readU32(pos, syntax.bigEndian);
        const std::uint64_t second = readU32(pos + 4, syntax.bigEndian);
        const std::uint64_t bits = syntax.bigEndian ? first << 32 | second : second << 32 | first;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The first item of a top-level Detector Information Sequence places an
    // NM image, the first ultrasound region gives the spacing of an US one,
    // where GDCM looks for them.
    void noteFirstItems(const Header& h, Syntax syntax)
    {
        if (sequences.size() != 1)
            return;
        if (sequences[0] == DETECTOR_INFORMATION && detectorItems == 1) {
            if (tagOf(h) == 0x00200032 && !facts.detectorPosition.present)
                keep(facts.detectorPosition, h);
            else if (tagOf(h) == 0x00200037 && !facts.detectorOrientation.present)
                keep(facts.detectorOrientation, h);
        } else if (sequences[0] == ULTRASOUND_REGIONS && regionItems == 1 && h.length == 8 &&
                   (tagOf(h) == 0x0018602C || tagOf(h) == 0x0018602E)) {
            facts.regionDeltas.push_back(doubleAt(h.value, syntax));
        } else if (sequences[0] == ULTRASOUND_REGIONS && regionItems == 1 &&
                   (tagOf(h) == 0x00186024 || tagOf(h) == 0x00186026)) {
            facts.regionUnits[tagOf(h) == 0x00186024 ? 0 : 1] = holdsWords(h) ? unsignedAt(h, syntax) : -1;
        } else if (sequences[0] == DIMENSION_INDEX && !facts.dimensionIndex.empty()) {
            noteDimensionIndex(h, syntax);
        }
    }

    // The functional-group sequences (and the private one of a grid's
    // tiles) are sequences in implicit VR files too, where nothing but the
    // dictionary says so: walked when they hold items.
    bool isImplicitFrameSequence(const Header& h, Syntax syntax) const
    {
        static const std::uint32_t tags[] = {SHARED_GROUPS,        PER_FRAME_GROUPS,   0x00209113,
                                             0x00209116,           0x00289110,         PIXEL_VALUE_TRANSFORMATION,
                                             DETECTOR_INFORMATION, ULTRASOUND_REGIONS, FRAME_CONTENT,
                                             MR_DIFFUSION,         GRADIENT_DIRECTION, MR_ECHO,
                                             DIMENSION_INDEX,      GRID_TILES};
        if (h.hasVR || h.length < 8 || std::find(std::begin(tags), std::end(tags), tagOf(h)) == std::end(tags))
            return false;
        return readU16(h.value, syntax.bigEndian) == 0xFFFE && readU16(h.value + 2, syntax.bigEndian) == 0xE000;
    }

    // The sequences the walk is inside, outermost first, while it walks
    // their items.
    class Nesting {
    public:
        Nesting(std::vector<std::uint32_t>& stack, std::uint32_t tag) : stack(stack) { stack.push_back(tag); }
        ~Nesting() { stack.pop_back(); }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        std::vector<std::uint32_t>& stack;
    };

    static constexpr std::uint32_t SHARED_GROUPS = 0x52009229;
    static constexpr std::uint32_t PER_FRAME_GROUPS = 0x52009230;
    static constexpr std::uint32_t PIXEL_VALUE_TRANSFORMATION = 0x00289145;
    static constexpr std::uint32_t DETECTOR_INFORMATION = 0x00540022;
    static constexpr std::uint32_t ULTRASOUND_REGIONS = 0x00186011;
    static constexpr std::uint32_t FRAME_CONTENT = 0x00209111;
    static constexpr std::uint32_t MR_DIFFUSION = 0x00189117;
    static constexpr std::uint32_t GRADIENT_DIRECTION = 0x00189076;
    static constexpr std::uint32_t MR_ECHO = 0x00189114;
    static constexpr std::uint32_t DIMENSION_INDEX = 0x00209222;
    // One vendor's grid of tiles: their count, and a sequence of an item
    // for each tile.
    static constexpr std::uint32_t GRID_COUNT = 0x00651050;
    static constexpr std::uint32_t GRID_TILES = 0x00651051;

    // The bit of a palette colour whose table element (red's tag given)
    // holds a value.
    static unsigned colourBit(const Header& h, std::uint16_t red) { return h.length > 0 ? 1u << (h.element - red) : 0; }

    // GDCM keeps the first of two elements of one tag and skips the other,
    // so what the check learns must come from the first too.
    bool firstOccurrence(std::uint32_t tag) { return noted.insert(tag).second; }

    // Short values only: texts of a few numbers, a UID, a description.
    void keep(zorvDicomFileFacts::Value& value, const Header& h) const
    {
        value.present = true;
        value.vr[0] = h.hasVR ? h.vr[0] : 0;
        value.vr[1] = h.hasVR ? h.vr[1] : 0;
        const std::size_t n = std::min<std::size_t>(h.length, zorvDicomFileFacts::Value::KEPT);
        const unsigned char* bytes = source.at(h.value, n);
        value.bytes.assign(reinterpret_cast<const char*>(bytes), n);
    }

    int unsignedAt(const Header& h, Syntax syntax) const
    {
        return h.length >= 2 ? readU16(h.value, syntax.bigEndian) : -1;
    }

    // Walks elements from pos up to end; inside an item of undefined length
    // it stops after the item delimiter instead. Returns the position after
    // the last byte walked. Sequences are walked where their VR says so or
    // their length is undefined; an implicit VR sequence of defined length
    // is passed over as a value, holding nothing a load reads.
    std::size_t walkElements(std::size_t pos, std::size_t end, Syntax syntax, int depth, bool undefinedItem)
    {
        if (depth > MAX_DEPTH)
            reject("sequences nested too deep");
        bool first = depth == 0;
        while (pos < end) {
            if (depth == 0 && zeroPadding(pos, end)) {
                contentEnd = pos;
                return end;
            }
            Header h = first ? header(pos, end, syntax) : headerNoRetry(pos, end, syntax);
            first = false;
            if (h.group == 0xFFFE) {
                if (h.element == 0xE00D && undefinedItem)
                    return h.value;
                if (h.element == 0xE0DD && depth == 0 && h.length == 0) {
                    pos = h.value;
                    continue;
                }
                reject("misplaced delimiter");
            }
            if (h.length == UNDEFINED_LENGTH) {
                pos = walkUndefined(h, end, syntax, depth);
                noteSequence(h, depth);
                continue;
            }
            checkFits(h, end);
            if (is(h, "SQ") || isImplicitFrameSequence(h, syntax)) {
                const Nesting nesting(sequences, tagOf(h));
                walkItems(h.value, h.value + h.length, syntax, depth, false);
            }
            if (depth == 0) {
                note(h, syntax);
            } else {
                noteFrameGeometry(h);
                noteFrameContent(h, syntax);
                noteFirstItems(h, syntax);
                noteGridTile(h);
            }
            noteSequence(h, depth);
            pos = h.value + h.length;
        }
        if (undefinedItem)
            reject("an item has no delimiter");
        return pos;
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
        if (h.group == 0x7FE0 && h.element == 0x0010) {
            if (depth == 0 && !firstOccurrence(0x7FE00010))
                rejectSecondPixelData();
            if (depth == 0) {
                facts.hasPixelData = true;
                facts.encapsulated = true;
                return walkFragments(h.value, end, &facts.fragments);
            }
            return walkFragments(h.value, end, nullptr);
        }
        if (h.hasVR && !is(h, "SQ") && !is(h, "UN"))
            reject("undefined length on a value that is no sequence");
        // A sequence of unknown representation is encoded as implicit VR
        // little endian.
        const Syntax inner = is(h, "UN") ? Syntax{false, false} : syntax;
        const Nesting nesting(sequences, tagOf(h));
        return walkItems(h.value, end, inner, depth, true);
    }

    std::size_t walkItems(std::size_t pos, std::size_t end, Syntax syntax, int depth, bool undefined)
    {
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
            startItem();
            if (h.length == UNDEFINED_LENGTH) {
                pos = walkElements(h.value, end, syntax, depth + 1, true);
            } else {
                checkFits(h, end);
                walkElements(h.value, h.value + h.length, syntax, depth + 1, false);
                pos = h.value + h.length;
            }
        }
        return pos;
    }

    // Encapsulated pixel data: items of defined length up to the sequence
    // delimiter, each noted in fragments where it is given.
    std::size_t walkFragments(std::size_t pos, std::size_t end,
                              std::vector<zorvDicomFileFacts::Fragment>* fragments) const
    {
        for (;;) {
            Header h = header(pos, end, Syntax{false, false});
            if (h.group == 0xFFFE && h.element == 0xE0DD)
                return h.value;
            if (h.group != 0xFFFE || h.element != 0xE000 || h.length == UNDEFINED_LENGTH)
                reject("encapsulated pixel data without proper fragments");
            checkFits(h, end);
            if (fragments && fragments->size() == zorvDicomFileFacts::MAX_FRAGMENTS) {
                fragments->clear();
                fragments = nullptr;
            }
            if (fragments)
                fragments->push_back({h.value, h.length});
            pos = h.value + h.length;
        }
    }

    // A UID-sized text value; longer ones are not UIDs anyway.
    std::string textAt(const Header& h) const
    {
        const std::size_t n = std::min<std::size_t>(h.length, 256);
        return trimmedText(source.at(h.value, n), n);
    }

    ByteSource& source;
    std::size_t size;
    zorvDicomFileFacts& facts;
    std::set<std::uint32_t> noted;
    bool mixedReading = false;
    std::vector<std::uint32_t> sequences;
    unsigned sharedItems = 0;
    unsigned detectorItems = 0;
    unsigned regionItems = 0;
    // The private creators of the top level, by their tags.
    std::map<std::uint32_t, std::string> creators;
    bool gridWalked = false;
    int gridImage = -1;
};

// A file read in the wrong byte order breaks anywhere: the order is what
// is wrong with it.
std::string damaged(const zorvDicomFileFacts& facts, const char* why)
{
    const std::string wrongOrder = zorvDicomFileCheck::byteOrderProblem(facts);
    return wrongOrder.empty() ? "it is damaged: " + std::string(why) : wrongOrder;
}

zorvDicomFileCheck::Verdict walk(ByteSource& source, std::string* reason, zorvDicomFileFacts& facts)
{
    try {
        Walker walker(source, facts);
        const zorvDicomFileCheck::Verdict verdict = walker.run();
        facts.contentLength = walker.contentEnd;
        if (reason)
            *reason = verdict == zorvDicomFileCheck::NOT_DICOM ? "it is not a DICOM file" : "";
        return verdict;
    } catch (const Rejection& r) {
        if (reason)
            *reason = r.whole ? std::string(r.why) : damaged(facts, r.why);
        return r.verdict;
    } catch (const NotExplicit&) {
        if (reason)
            *reason = damaged(facts, "invalid value representation");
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
    zorvDicomFileFacts facts;
    return scan(fileName, facts, reason);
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
    return walk(file, reason, facts);
}

zorvDicomFileCheck::Verdict zorvDicomFileCheck::check(const unsigned char* bytes, std::size_t size, std::string* reason)
{
    MemorySource memory(bytes, size);
    zorvDicomFileFacts facts;
    return walk(memory, reason, facts);
}

zorvDicomFileCheck::Verdict zorvDicomFileCheck::scan(const unsigned char* bytes, std::size_t size,
                                                     zorvDicomFileFacts& facts)
{
    MemorySource memory(bytes, size);
    return walk(memory, nullptr, facts);
}

std::string zorvDicomFileCheck::byteOrderProblem(const zorvDicomFileFacts& facts)
{
    if (!facts.swappedByteOrder)
        return std::string();
    return facts.transferSyntax == zorvSyntaxUid::EXPLICIT_BIG
               ? "its transfer syntax gives big endian, but its elements are stored little endian"
               : "its transfer syntax gives little endian, but its elements are stored big endian";
}
