/*
 * Judges from a file's first bytes whether it is NIfTI, some other recognisable format, or
 * undecided. of reads the start through startOf, which inflates gzip data, and passes it to
 * ofStart, which checks for DICOM, then the NIfTI header sizes and magics, then foreign
 * signatures. If that leaves the kind UNKNOWN, of looks for a header beside an image file and
 * judges that one the same way. A refusal carries its reason as a clause beginning with "it",
 * ready to follow a file's name.
 */
#include "zorvFileFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

const char* const OPENS = ", which the viewer does not open (it opens DICOM and NIfTI-1 and -2 files)";

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& name, const std::string& end)
{
    // Only the name is lowered, so end must be given in lower case.
    const std::string lower = lowerCase(name);
    return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
}

bool startsWith(const std::string& bytes, const std::string& start, std::size_t at = 0)
{
    // The length test has to come first, because compare throws when at lies past the end.
    return bytes.size() >= at + start.size() && bytes.compare(at, start.size(), start) == 0;
}

std::uint32_t word(const std::string& bytes, std::size_t at, bool bigEndian)
{
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // The caller makes sure that four bytes exist from at on. Without the unsigned cast, bytes
        // from 0x80 up could sign-extend and spoil the bits already gathered.
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? k : 3 - k)]);
        value = (value << 8) | byte;
    }
    return value;
}

// The header size a file begins with, in either byte order, or 0.
std::uint32_t headerSizeOf(const std::string& start)
{
    if (start.size() < 4)
        return 0;
    for (const bool big : {false, true}) {
        // The size shows the byte order too: bytes 5C 01 00 00 read as 348 with the low byte
        // first, but as 0x5C010000 the other way, which matches neither size.
        const std::uint32_t size = word(start, 0, big);
        if (size == 348 || size == 540)
            return size;
    }
    return 0;
}

// The magic as it may be quoted: its printable characters, the others as "?".
std::string quoted(const std::string& magic)
{
    std::string text;
    for (const char c : magic)
        if (c != '\0')
            text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return "\"" + text + "\"";
}

zorvFileFormat foreign(const std::string& reason)
{
    zorvFileFormat format;
    format.kind = zorvFileFormat::FOREIGN;
    format.reason = reason;
    return format;
}

zorvFileFormat nifti(const char* version, bool compressed)
{
    zorvFileFormat format;
    format.kind = zorvFileFormat::NIFTI;
    format.version = version;
    format.compressed = compressed;
    return format;
}

// A FreeSurfer MGH header: version 1, four positive sizes and a known data
// type, all big-endian.
bool isMgh(const std::string& start)
{
    // The format opens with a bare number 1 and no text magic, so the sizes and type must fit as
    // well before the file is called MGH. A size above 0x7fffffff would be negative as a signed
    // number.
    if (start.size() < 28 || word(start, 0, true) != 1)
        return false;
    for (const std::size_t at : {4, 8, 12, 16})
        if (word(start, at, true) == 0 || word(start, at, true) > 0x7fffffff)
            return false;
    const std::uint32_t type = word(start, 20, true);
    return type == 0 || type == 1 || type == 3 || type == 4;
}

// The formats of the field and of pictures, by the bytes they begin with.
struct Signature {
    const char* bytes;
    std::size_t length;
    const char* name;
};

// clang-format off
// Laid out one a line: the bytes, their length (some hold NULs), the name.
const Signature SIGNATURES[] = {
    {"NRRD000", 7, "an NRRD file"},
    {"CDF\x01", 4, "a NetCDF file, as MINC-1 volumes are"},
    {"CDF\x02", 4, "a NetCDF file, as MINC-1 volumes are"},
    {"\x89HDF\r\n\x1a\n", 8, "an HDF5 file, as MINC-2 volumes are"},
    {"MATRIX", 6, "an ECAT file"},
    {"# === DATA DESCRIPTION FILE", 27, "a Philips PAR header"},
    {"TRACK\0", 6, "a TrackVis track file"},
    {"mrtrix ", 7, "an MRtrix file"},
    {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
    {"\xff\xd8\xff", 3, "a JPEG picture"},
    {"II*\0", 4, "a TIFF picture"},
    {"MM\0*", 4, "a TIFF picture"},
    {"GIF8", 4, "a GIF picture"},
    {"%PDF-", 5, "a PDF document"},
    {"PK\x03\x04", 4, "a ZIP archive"},
};
// clang-format on

std::string foreignName(const std::string& start)
{
    if (isMgh(start))
        return "a FreeSurfer MGH volume";
    for (const Signature& signature : SIGNATURES)
        if (startsWith(start, std::string(signature.bytes, signature.length)))
            return signature.name;
    // An AFNI header is text of attributes, each opened by its type.
    if (start.find("type = string-attribute") != std::string::npos ||
        start.find("type = integer-attribute") != std::string::npos)
        return "an AFNI dataset header";
    return std::string();
}

// The file's first bytes: inflated where it is gzip-compressed, and then
// as far as the stream can be inflated.
std::string startOf(const std::string& path, bool& compressed, bool& broken)
{
    std::string start;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return start;
    char magic[2] = {0, 0};
    const std::size_t got = std::fread(magic, 1, 2, file.get());
    compressed = got == 2 && magic[0] == '\x1f' && magic[1] == '\x8b';
    if (!compressed) {
        start.assign(magic, got);
        // The string grows to its full length so that fread can write into it, and is then cut to
        // what was read. The two bytes already taken for the gzip test stay in front.
        start.resize(zorvFileFormat::START);
        const std::size_t rest = std::fread(&start[got], 1, zorvFileFormat::START - got, file.get());
        start.resize(got + rest);
        return start;
    }
    // gzopen opens the path afresh and reads from the beginning, since the two magic bytes belong
    // to the gzip stream.
    file.reset();
    std::unique_ptr<gzFile_s, int (*)(gzFile)> inflated(gzopen(path.c_str(), "rb"), &gzclose);
    if (!inflated)
        return start;
    start.resize(zorvFileFormat::START);
    const int read = gzread(inflated.get(), &start[0], static_cast<unsigned>(start.size()));
    // gzread returns a negative number on an error, and a smaller count than asked for when the
    // data simply ends sooner.
    broken = read < 0;
    start.resize(read < 0 ? 0 : std::size_t(read));
    return start;
}

// The header beside an image of a pair, where there is one.
std::string headerBeside(const std::string& path)
{
    const bool gz = endsWith(path, ".img.gz");
    if (!gz && !endsWith(path, ".img"))
        return std::string();
    const std::string base = path.substr(0, path.size() - (gz ? 7 : 4));
    // The letter after the dot decides the case of the header sought: "brain.img.gz" has base
    // "brain" and tries brain.hdr, then brain.hdr.gz, while "brain.IMG" tries only the .HDR names.
    const bool upper = path[base.size() + 1] == 'I';
    for (const char* end : {".hdr", ".hdr.gz", ".HDR", ".HDR.gz"}) {
        const std::string candidate = base + end;
        if ((end[1] == 'H') == upper && isRegularFile(candidate))
            return candidate;
    }
    return std::string();
}

} // namespace

zorvFileFormat zorvFileFormat::ofStart(const std::string& start, bool compressed, const std::string& name)
{
    // A DICOM file's preamble is free for another format's header (a file
    // may be a TIFF picture and a DICOM image at once): "DICM" after it
    // decides.
    if (!compressed && startsWith(start, "DICM", 128))
        return zorvFileFormat();
    const std::uint32_t size = headerSizeOf(start);
    if (size == 540 && start.size() >= 12) {
        // NIfTI-2 has its magic right after the size, eight bytes long. A refusal quotes just the
        // first four, as the rest are line-end and control characters.
        const std::string magic = start.substr(4, 8);
        if (magic == std::string("n+2\0\r\n\x1a\n", 8) || magic == std::string("ni2\0\r\n\x1a\n", 8))
            return nifti("NIfTI-2", compressed);
        return foreign("it begins as a NIfTI-2 header (540 bytes) but holds " + quoted(magic.substr(0, 4)) +
                       " where its magic \"n+2\" belongs, so it is no NIfTI file");
    }
    if (size == 348) {
        // zorvFileFormat::START must be at least 348, or complete NIfTI-1 files would be refused
        // here as cut short.
        if (start.size() < 348)
            return foreign("it ends within the 348 bytes of the NIfTI-1 header it begins with");
        const std::string magic = start.substr(344, 4);
        if (magic == std::string("n+1\0", 4) || magic == std::string("ni1\0", 4))
            return nifti("NIfTI-1", compressed);
        // ANALYZE headers are 348 bytes long too, so once the magic is missing only the file name
        // tells one from a damaged NIfTI-1 header.
        if (endsWith(name, ".hdr") || endsWith(name, ".hdr.gz"))
            return foreign("it is an ANALYZE 7.5 header, without NIfTI's magic: that format fixes no orientation, "
                           "and the viewer opens NIfTI-1 and -2 headers only");
        return foreign("it begins as a NIfTI-1 header (348 bytes) but holds " + quoted(magic) +
                       " where its magic \"n+1\" belongs, so it is no NIfTI file");
    }
    const std::string seems = foreignName(start);
    if (!seems.empty())
        return foreign("it is " + seems + (compressed ? ", compressed by gzip" : "") + OPENS);
    // Plain bytes that match nothing stay undecided, but gzip data is refused. The "DICM" test is
    // skipped for compressed data, so that mark does not spare a compressed DICOM file.
    if (compressed)
        return foreign("it is a gzip-compressed file that holds no NIfTI header");
    return zorvFileFormat();
}

zorvFileFormat zorvFileFormat::of(const std::string& path)
{
    // This keeps startOf away from FIFOs, where fopen could wait for a writer.
    if (!isRegularFile(path))
        return zorvFileFormat();
    bool compressed = false;
    bool broken = false;
    const std::string start = startOf(path, compressed, broken);
    if (compressed && broken && start.empty())
        return foreign("it is a gzip-compressed file whose start cannot be inflated");
    zorvFileFormat format = ofStart(start, compressed, path);
    if (format.kind == NIFTI) {
        format.headerPath = path;
        return format;
    }
    // The image of a pair is bare voxels with no header of its own, so the bytes alone usually
    // settle nothing.
    if (format.kind == UNKNOWN) {
        const std::string header = headerBeside(path);
        if (!header.empty()) {
            bool headerCompressed = false;
            const std::string headerStart = startOf(header, headerCompressed, broken);
            const zorvFileFormat pair = ofStart(headerStart, headerCompressed, header);
            // A FOREIGN verdict on the header is adopted as well: brain.img beside an ANALYZE
            // brain.hdr is refused with the header's reason, and headerPath names the header. An
            // undecided header leaves the first result standing.
            if (pair.kind != UNKNOWN) {
                format = pair;
                format.headerPath = header;
            }
        }
    }
    return format;
}
