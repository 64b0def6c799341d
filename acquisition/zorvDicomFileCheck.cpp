#include "zorvDicomFileCheck.h"

#include <gdcmDicts.h>
#include <gdcmReader.h>
#include <gdcmGlobal.h>
#include <gdcmTag.h>
#include <gdcmVR.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

struct Syntax
{
    bool explicitVR;
    bool bigEndian;
};

struct Rejection
{
    zorvDicomFileCheck::Verdict verdict;
    const char* why;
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
                throw Rejection{zorvDicomFileCheck::MALFORMED, "cannot be read"};
        }
        return window.data() + (pos - windowStart);
    }

private:
    bool load(std::size_t pos)
    {
        const std::size_t wanted = std::min(WINDOW, length - pos);
        std::size_t got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(fd, window.data() + got, wanted - got, off_t(pos + got));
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
    std::vector<unsigned char> window = std::vector<unsigned char>(WINDOW);
    std::size_t windowStart = 0;
    std::size_t windowLength = 0;
};

class Walker
{
public:
    explicit Walker(ByteSource& source) : contentEnd(source.size()), source(source), size(source.size()) {}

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
        } else if (!magic && !guessSyntax(syntax)) {
            return zorvDicomFileCheck::NOT_DICOM;
        }
        walkDataSet(pos, syntax, known);
        // GDCM reads the meta information as far as its group length says,
        // and only the content before any zero padding is handed over.
        if (metaEnd > contentEnd)
            reject("the meta information runs past the end of the file");
        checkDoseGrid();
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

    // The meta information, explicit VR little endian whatever follows. Its
    // group length, which GDCM reads by, must stay inside the file, and a
    // data set must follow.
    std::size_t walkMeta(std::size_t pos)
    {
        const Syntax meta{true, false};
        while (pos + 8 <= size && readU16(pos, false) == 0x0002) {
            Header h = header(pos, size, meta);
            if (h.length == UNDEFINED_LENGTH)
                reject("undefined length in the meta information");
            checkFits(h, size);
            if (h.element == 0x0000 && h.length == 4) {
                if (readU32(h.value, false) > size - (h.value + 4))
                    reject("the meta information runs past the end of the file");
                metaEnd = h.value + 4 + readU32(h.value, false);
            }
            if (h.element == 0x0010)
                transferSyntax = textAt(h);
            else if (h.element == 0x0002)
                sopClass = textAt(h);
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
        Walker inner(memory);
        inner.walkDataSet(0, Syntax{true, false}, true);
        inner.checkDoseGrid();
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
            walkElements(pos, size, Syntax{false, syntax.bigEndian}, 0, false);
        }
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
        h.hasVR = true;
        if (!isKnownVR(h.vr))
            throw NotExplicit{};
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

    void note(const Header& h)
    {
        // The data set's SOP class wins over the meta information's, as in
        // GDCM's own choice of the media storage.
        if (h.group == 0x0008 && h.element == 0x0016)
            sopClass = textAt(h);
        else if (h.group == 0x0028 && h.element == 0x0008)
            hasNumberOfFrames = true;
        else if (h.group == 0x3004 && h.element == 0x000C)
            hasGridFrameOffsets = true;
    }

    // Walks elements from pos up to end; inside an item of undefined length
    // it stops after the item delimiter instead. Returns the position after
    // the last byte walked.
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
                continue;
            }
            checkFits(h, end);
            checkRepresentation(h);
            if (isSequence(h))
                walkItems(h.value, h.value + h.length, syntax, depth, false);
            if (depth == 0)
                note(h);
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
        checkRepresentation(h);
        if (h.group == 0x7FE0 && h.element == 0x0010)
            return walkFragments(h.value, end);
        if (h.hasVR && !is(h, "SQ") && !is(h, "UN"))
            reject("undefined length on a value that is no sequence");
        // A sequence of unknown representation is encoded as implicit VR
        // little endian.
        const Syntax inner = is(h, "UN") ? Syntax{false, false} : syntax;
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
            if (h.length == UNDEFINED_LENGTH) {
                pos = walkElements(h.value, end, syntax, depth + 1, true);
                continue;
            }
            checkFits(h, end);
            walkElements(h.value, h.value + h.length, syntax, depth + 1, false);
            pos = h.value + h.length;
        }
        return pos;
    }

    std::size_t walkFragments(std::size_t pos, std::size_t end)
    {
        for (;;) {
            Header h = header(pos, end, Syntax{false, false});
            if (h.group == 0xFFFE && h.element == 0xE0DD)
                return h.value;
            if (h.group != 0xFFFE || h.element != 0xE000 || h.length == UNDEFINED_LENGTH)
                reject("encapsulated pixel data without proper fragments");
            checkFits(h, end);
            pos = h.value + h.length;
        }
    }

    void checkDoseGrid() const
    {
        if (sopClass == RT_DOSE_STORAGE && hasGridFrameOffsets && !hasNumberOfFrames)
            reject("a dose grid without Number of Frames");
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
    std::string transferSyntax;
    std::string sopClass;
    std::size_t metaEnd = 0;
    bool hasNumberOfFrames = false;
    bool hasGridFrameOffsets = false;
};

} // namespace

namespace {

zorvDicomFileCheck::Verdict walk(ByteSource& source, std::string* reason, std::size_t* contentLength = nullptr)
{
    try {
        Walker walker(source);
        const zorvDicomFileCheck::Verdict verdict = walker.run();
        if (contentLength)
            *contentLength = walker.contentEnd;
        if (reason)
            *reason = verdict == zorvDicomFileCheck::NOT_DICOM ? "not a DICOM file" : "";
        return verdict;
    } catch (const Rejection& r) {
        if (reason)
            *reason = r.why;
        return r.verdict;
    } catch (const NotExplicit&) {
        if (reason)
            *reason = "invalid value representation";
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
            *reason = "cannot be opened for reading";
        return MALFORMED;
    }
    return walk(file, reason, contentLength);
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
