/*
 * Assembles DICOM files in memory from elements that tests set, replace or remove one at a time.
 * The setters turn their values into little-endian bytes and hand them to bytes(), which keeps one
 * element for each tag; image() fills in a complete plain picture for tests to alter. Nothing is
 * laid out as a file until encode(), which puts the preamble and meta group before the elements
 * and appends compressed fragments, if there are some. The transfer syntax and the two flags for
 * big-endian and encapsulated output decide there how the stored elements are written. write()
 * saves the result.
 */
#include "SyntheticDicom.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Compares two characters only, so vr needs no terminating null.
bool isLongVR(const char* vr)
{
    static const char* const longs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* l : longs)
        if (vr[0] == l[0] && vr[1] == l[1])
            return true;
    return false;
}

void put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// The low half goes first, and put16 puts the low byte first, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

void putElement(std::vector<unsigned char>& out, std::uint32_t tag, const char* vr,
                const std::vector<unsigned char>& value)
{
    put16(out, static_cast<std::uint16_t>(tag >> 16));
    put16(out, static_cast<std::uint16_t>(tag & 0xFFFF));
    out.push_back(static_cast<unsigned char>(vr[0]));
    out.push_back(static_cast<unsigned char>(vr[1]));
    // Long VRs have two reserved bytes and a 32-bit length, a header of 12 bytes; the others have
    // a 16-bit length and a header of 8. A value under a short VR must therefore stay below 65536
    // bytes, or its length is cut.
    if (isLongVR(vr)) {
        put16(out, 0);
        put32(out, static_cast<std::uint32_t>(value.size()));
    } else {
        put16(out, static_cast<std::uint16_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

// The width of the words a value of vr is made of in the byte order of
// its transfer syntax: 1 for texts and bytes.
unsigned wordOf(const char* vr)
{
    const std::string name(vr, 2);
    // sequence() has already encoded its items as little-endian bytes, with tags, lengths and
    // values mixed, so no single word width could turn them round.
    if (name == "SQ")
        throw std::logic_error("a big-endian SyntheticDicom holds no sequences");
    for (const char* two : {"US", "SS", "OW", "AT"})
        if (name == two)
            return 2;
    for (const char* four : {"UL", "SL", "FL", "OL", "OF"})
        if (name == four)
            return 4;
    return name == "FD" || name == "OD" ? 8 : 1;
}

// An element in explicit VR big endian: its value, written little-endian
// by the setters, turned round word by word.
void putBigEndianElement(std::vector<unsigned char>& out, std::uint32_t tag, const char* vr,
                         std::vector<unsigned char> value)
{
    // The value is a copy, so the stored element stays little-endian and encode() can run again
    // with the same result.
    const unsigned word = wordOf(vr);
    // A US of 258 is stored as 02 01 and leaves as 01 02. Bytes at the end that do not fill a word
    // stay as they are, and a width of 1 changes nothing.
    for (std::size_t k = 0; k + word <= value.size(); k += word)
        std::reverse(value.begin() + long(k), value.begin() + long(k + word));
    const auto put16be = [&out](std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v & 0xFF));
    };
    put16be(static_cast<std::uint16_t>(tag >> 16));
    put16be(static_cast<std::uint16_t>(tag & 0xFFFF));
    out.push_back(static_cast<unsigned char>(vr[0]));
    out.push_back(static_cast<unsigned char>(vr[1]));
    // The same layout as in putElement, with the high half of the 32-bit length first.
    if (isLongVR(vr)) {
        put16be(0);
        put16be(static_cast<std::uint16_t>(value.size() >> 16));
    }
    put16be(static_cast<std::uint16_t>(value.size() & 0xFFFF));
    out.insert(out.end(), value.begin(), value.end());
}

std::uint32_t tagOf(std::uint16_t group, std::uint16_t element)
{
    // With the group in the high half, the order of the numbers is the ascending tag order a data
    // set needs: (0028,0010) is 0x00280010.
    return std::uint32_t(group) << 16 | element;
}

std::string decimal(double v)
{
    // Six significant digits keep the text within the 16 characters a DS may have; 1.23456789
    // becomes 1.23457. A value that needs more digits has to go in through text().
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

const char* const MR_STORAGE = "1.2.840.10008.5.1.4.1.1.4";
const char* const CT_STORAGE = "1.2.840.10008.5.1.4.1.1.2";
const char* const PET_STORAGE = "1.2.840.10008.5.1.4.1.1.128";
const char* const SC_STORAGE = "1.2.840.10008.5.1.4.1.1.7";

} // namespace

SyntheticDicom SyntheticDicom::image(const std::string& modality, unsigned columns, unsigned rows, double z)
{
    // A modality not named here gets the secondary capture class.
    const char* storage = modality == "MR" || modality == "NM" ? MR_STORAGE
                          : modality == "CT"                   ? CT_STORAGE
                          : modality == "PT"                   ? PET_STORAGE
                                                               : SC_STORAGE;
    static const double row[3] = {1, 0, 0};
    static const double column[3] = {0, 1, 0};
    SyntheticDicom d;
    // The instance UID comes from z in thousandths: -2.5 gives 497500. z must not lie below -500,
    // where the number would turn negative before its conversion to unsigned, and slices less than
    // 0.001 apart can share a UID. Study and series UIDs are fixed, so images made at several z
    // form one series until series() changes it.
    d.text(0x0008, 0x0016, "UI", storage)
        .text(0x0008, 0x0018, "UI", "1.2.3.4.5.6." + std::to_string(unsigned(z * 1000 + 500000)))
        .text(0x0008, 0x0060, "CS", modality)
        .series("1.2.3.4.5.1")
        .text(0x0020, 0x000D, "UI", "1.2.3.4.5")
        .us(0x0028, 0x0002, 1)
        .text(0x0028, 0x0004, "CS", "MONOCHROME2")
        .us(0x0028, 0x0010, static_cast<std::uint16_t>(rows))
        .us(0x0028, 0x0011, static_cast<std::uint16_t>(columns))
        .text(0x0028, 0x0030, "DS", "1\\1")
        .text(0x0018, 0x0050, "DS", "1")
        .position(0, 0, z)
        .orientation(row, column)
        .bits(16, 16, false)
        .pixels16(std::vector<std::uint16_t>(std::size_t(columns) * rows, 0));
    // The CT Image module requires a rescale.
    if (modality == "CT")
        d.text(0x0028, 0x1053, "DS", "1").text(0x0028, 0x1052, "DS", "0");
    return d;
}

SyntheticDicom& SyntheticDicom::text(std::uint16_t group, std::uint16_t element, const char* vr,
                                     const std::string& value)
{
    std::vector<unsigned char> bytesOfValue(value.begin(), value.end());
    // DICOM values have an even length: a UID is padded with a null, other texts with a space, so
    // "1" becomes two bytes.
    if (bytesOfValue.size() % 2)
        bytesOfValue.push_back(vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ');
    return bytes(group, element, vr, bytesOfValue);
}

SyntheticDicom& SyntheticDicom::us(std::uint16_t group, std::uint16_t element, std::uint16_t value)
{
    std::vector<unsigned char> v;
    put16(v, value);
    return bytes(group, element, "US", v);
}

SyntheticDicom& SyntheticDicom::us(std::uint16_t group, std::uint16_t element, const std::vector<std::uint16_t>& values)
{
    // The values stand one after another without a separator, and an empty list gives an element
    // of length 0.
    std::vector<unsigned char> v;
    for (const std::uint16_t value : values)
        put16(v, value);
    return bytes(group, element, "US", v);
}

SyntheticDicom& SyntheticDicom::tags(std::uint16_t group, std::uint16_t element,
                                     const std::vector<std::uint32_t>& values)
{
    std::vector<unsigned char> v;
    for (const std::uint32_t tag : values) {
        // Group first, then element, each its own 16-bit word: 0x00200032 becomes 20 00 32 00.
        // put32 would put the element first. wordOf counts on the same pairs when it gives AT a
        // width of 2.
        put16(v, static_cast<std::uint16_t>(tag >> 16));
        put16(v, static_cast<std::uint16_t>(tag & 0xFFFF));
    }
    return bytes(group, element, "AT", v);
}

SyntheticDicom& SyntheticDicom::bytes(std::uint16_t group, std::uint16_t element, const char* vr,
                                      const std::vector<unsigned char>& value)
{
    Element e{{vr[0], vr[1]}, value};
    // A later call for the same tag replaces the element, VR included, which is how tests override
    // what image() set. The value is taken as it comes, so an odd length must be padded by the
    // caller.
    elements[tagOf(group, element)] = e;
    return *this;
}

SyntheticDicom& SyntheticDicom::remove(std::uint16_t group, std::uint16_t element)
{
    elements.erase(tagOf(group, element));
    return *this;
}

SyntheticDicom& SyntheticDicom::bits(unsigned allocated, unsigned stored, bool isSigned)
{
    // The high bit follows from the bits stored: 12 stored gives 11. At least one bit must be
    // stored, as 0 would wrap round to 65535. Pixel data already set are not converted.
    return us(0x0028, 0x0100, static_cast<std::uint16_t>(allocated))
        .us(0x0028, 0x0101, static_cast<std::uint16_t>(stored))
        .us(0x0028, 0x0102, static_cast<std::uint16_t>(stored - 1))
        .us(0x0028, 0x0103, isSigned ? 1 : 0);
}

SyntheticDicom& SyntheticDicom::pixels16(const std::vector<std::uint16_t>& values)
{
    // The number of values is not compared with the rows and columns, so a caller who changes one
    // must keep the other in step.
    std::vector<unsigned char> v;
    for (std::uint16_t x : values)
        put16(v, x);
    return bytes(0x7FE0, 0x0010, "OW", v);
}

SyntheticDicom& SyntheticDicom::pixels8(const std::vector<std::uint8_t>& values)
{
    std::vector<unsigned char> v(values.begin(), values.end());
    // An odd number of pixels, such as the 9 of a 3 x 3 image, takes one more zero byte to make
    // the length even.
    if (v.size() % 2)
        v.push_back(0);
    return bytes(0x7FE0, 0x0010, "OB", v);
}

SyntheticDicom& SyntheticDicom::position(double x, double y, double z)
{
    return text(0x0020, 0x0032, "DS", decimal(x) + "\\" + decimal(y) + "\\" + decimal(z));
}

SyntheticDicom& SyntheticDicom::orientation(const double row[3], const double column[3])
{
    std::string value;
    for (int i = 0; i < 3; ++i)
        value += decimal(row[i]) + "\\";
    // The second half leaves out the separator after its last value, so six numbers have five
    // separators.
    for (int i = 0; i < 3; ++i)
        value += decimal(column[i]) + (i < 2 ? "\\" : "");
    return text(0x0020, 0x0037, "DS", value);
}

SyntheticDicom& SyntheticDicom::series(const std::string& uid)
{
    return text(0x0020, 0x000E, "UI", uid);
}

SyntheticDicom SyntheticDicom::item()
{
    return SyntheticDicom();
}

SyntheticDicom& SyntheticDicom::sequence(std::uint16_t group, std::uint16_t element,
                                         const std::vector<SyntheticDicom>& items)
{
    std::vector<unsigned char> value;
    // Only an item's elements are used, not its transfer syntax or fragments. Each item states its
    // length, so no delimiters follow: one US element makes 10 bytes of content, and 18 with the
    // item's tag and length. An item may itself hold a sequence, whose value is already encoded.
    for (const SyntheticDicom& item : items) {
        std::vector<unsigned char> content;
        for (const auto& [tag, e] : item.elements)
            putElement(content, tag, e.vr, e.value);
        put16(value, 0xFFFE);
        put16(value, 0xE000);
        put32(value, static_cast<std::uint32_t>(content.size()));
        value.insert(value.end(), content.begin(), content.end());
    }
    return bytes(group, element, "SQ", value);
}

SyntheticDicom& SyntheticDicom::encapsulated(const std::string& syntax, const std::vector<unsigned char>& codestream)
{
    return encapsulatedFrames(syntax, {codestream});
}

SyntheticDicom& SyntheticDicom::encapsulatedFrames(const std::string& syntax,
                                                   const std::vector<std::vector<unsigned char>>& codestreams)
{
    transferSyntax = syntax;
    fragments = codestreams;
    // Each codestream becomes one fragment, and a fragment must have an even length; the zero is
    // added to the copy held here.
    for (std::vector<unsigned char>& fragment : fragments)
        if (fragment.size() % 2)
            fragment.push_back(0);
    isEncapsulated = true;
    // encode() writes the fragments as the pixel data, so the plain ones must go. Calling
    // pixels16() or pixels8() after this would put a second pixel data element into the file.
    return remove(0x7FE0, 0x0010);
}

std::vector<unsigned char> SyntheticDicom::rleFrame(std::uint32_t declared, unsigned segments, unsigned length)
{
    std::vector<unsigned char> b;
    // One control byte and length data bytes, rounded up to even: lengths 4 and 5 both give 6.
    const unsigned stride = (length + 2) & ~1u;
    // The header is 16 words, 64 bytes: the count, then 15 offsets. The declared count is written
    // as given and may differ from the segments that follow; those have room for 15 offsets at
    // most.
    put32(b, declared);
    for (unsigned i = 0; i < 15; ++i)
        put32(b, i < segments ? 64 + i * stride : 0);
    for (unsigned i = 0; i < segments; ++i) {
        // A control byte of n from 0 to 127 announces n + 1 literal bytes, so length must lie
        // between 1 and 128. With length 4, five sevens follow, the last of them padding.
        b.push_back(std::uint8_t(length - 1));
        b.insert(b.end(), stride - 1, 7);
    }
    return b;
}

std::vector<unsigned char> SyntheticDicom::rleFrameOf(const std::vector<std::uint16_t>& samples,
                                                      unsigned samplesPerPixel, unsigned bytesPerSample)
{
    const std::size_t pixels = samples.size() / samplesPerPixel;
    // One segment for each byte of each sample, at most 15 as the header has no more offsets.
    const unsigned segments = samplesPerPixel * bytesPerSample;
    std::vector<unsigned char> data;
    std::vector<std::uint32_t> offsets;
    for (unsigned s = 0; s < segments; ++s) {
        // Offsets count from the start of the frame, so the header's 64 bytes are added, and each
        // is taken before its segment's data go in.
        offsets.push_back(static_cast<std::uint32_t>(64 + data.size()));
        const unsigned sample = s / bytesPerSample;
        // The most significant byte comes first. For three samples of 2 bytes, segment 2 has
        // sample 1 with shift 8, and segment 3 the same sample with shift 0.
        const unsigned shift = 8 * (bytesPerSample - 1 - s % bytesPerSample);
        for (std::size_t p = 0; p < pixels; p += 128) {
            // A literal run holds 128 bytes at most: 300 pixels make runs of 128, 128 and 44, with
            // control bytes 127, 127 and 43.
            const std::size_t run = std::min<std::size_t>(128, pixels - p);
            data.push_back(static_cast<unsigned char>(run - 1));
            for (std::size_t i = p; i < p + run; ++i)
                data.push_back(static_cast<unsigned char>(samples[i * samplesPerPixel + sample] >> shift));
        }
        // Segments are padded to an even length, here with a run of none.
        if (data.size() % 2)
            data.push_back(0x80);
    }
    std::vector<unsigned char> frame;
    put32(frame, segments);
    for (unsigned i = 0; i < 15; ++i)
        put32(frame, i < segments ? offsets[i] : 0);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

SyntheticDicom& SyntheticDicom::labelledAs(const std::string& syntax)
{
    // Changes the stated syntax alone; the elements are still written in explicit little endian
    // unless bigEndian() was called.
    transferSyntax = syntax;
    return *this;
}

SyntheticDicom& SyntheticDicom::bigEndian()
{
    transferSyntax = EXPLICIT_BIG_ENDIAN;
    // The bytes are turned only in encode(), so setters may be called before or after this. If a
    // sequence is present, encode() throws.
    isBigEndian = true;
    return *this;
}

std::vector<unsigned char> SyntheticDicom::encode() const
{
    // Built apart from the output because the group length, which comes first, needs its size.
    std::vector<unsigned char> meta;
    // Class and instance UIDs are copied from the data set so that both places agree; one that was
    // removed is left out of the meta group too.
    const auto storage = elements.find(tagOf(0x0008, 0x0016));
    const auto instance = elements.find(tagOf(0x0008, 0x0018));
    putElement(meta, tagOf(0x0002, 0x0001), "OB", {0, 1});
    if (storage != elements.end())
        putElement(meta, tagOf(0x0002, 0x0002), "UI", storage->second.value);
    if (instance != elements.end())
        putElement(meta, tagOf(0x0002, 0x0003), "UI", instance->second.value);
    std::vector<unsigned char> syntax(transferSyntax.begin(), transferSyntax.end());
    if (syntax.size() % 2)
        syntax.push_back('\0');
    putElement(meta, tagOf(0x0002, 0x0010), "UI", syntax);

    std::vector<unsigned char> out;
    out.reserve(1024);
    out.resize(128, 0);
    for (char c : std::string("DICM"))
        out.push_back(static_cast<unsigned char>(c));
    std::vector<unsigned char> groupLength;
    // Counts the bytes after the group length element itself, which is why that element is not
    // part of meta.
    put32(groupLength, static_cast<std::uint32_t>(meta.size()));
    putElement(out, tagOf(0x0002, 0x0000), "UL", groupLength);
    // The meta group is in explicit little endian even when the data set after it is big-endian.
    out.insert(out.end(), meta.begin(), meta.end());
    for (const auto& [tag, element] : elements)
        if (isBigEndian)
            putBigEndianElement(out, tag, element.vr, element.value);
        else
            putElement(out, tag, element.vr, element.value);
    if (isEncapsulated) {
        put16(out, 0x7FE0);
        put16(out, 0x0010);
        out.push_back('O');
        out.push_back('B');
        put16(out, 0);
        // The length is left undefined, so a reader finds the end by the sequence delimiter
        // written last.
        put32(out, 0xFFFFFFFFu);
        const auto item = [&out](std::uint16_t element, const std::vector<unsigned char>& value) {
            put16(out, 0xFFFE);
            put16(out, element);
            put32(out, static_cast<std::uint32_t>(value.size()));
            out.insert(out.end(), value.begin(), value.end());
        };
        // The first item is the offset table, here empty; the fragments must come after it, or the
        // first of them would be read as the table.
        item(0xE000, {});
        for (const std::vector<unsigned char>& fragment : fragments)
            item(0xE000, fragment);
        item(0xE0DD, {});
    }
    return out;
}

void SyntheticDicom::write(const std::string& fileName) const
{
    const std::vector<unsigned char> data = encode();
    // Binary mode keeps a byte 0x0A from being expanded to two on Windows.
    std::ofstream file(fileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // A file that could not be opened leaves the stream failed too, so this one test covers the
    // opening and the write.
    if (!file)
        throw std::runtime_error("cannot write " + fileName);
}
