/*
 * Turns a tree of directory records into the bytes of a DICOMDIR and writes them to a file.
 * encode() flattens the tree with lay(), sizes each record's item to fix its offset in the file,
 * then builds the items again with the real offsets in them. The two passes agree because an
 * offset takes four bytes whatever its value. The small helpers append to a byte vector, low byte
 * first, and element() puts tag, VR and length before a value.
 */
#include "SyntheticDicomdir.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace {

void putWord16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void putWord32(std::vector<unsigned char>& out, std::uint32_t v)
{
    putWord16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    putWord16(out, static_cast<std::uint16_t>(v >> 16));
}

// DICOM values have an even length, so an odd text gets one pad byte: callers pass a zero byte for
// UIDs and a space for other texts. "1.2.3.4.9" has 9 characters and becomes 10 bytes.
std::vector<unsigned char> textValue(const std::string& text, char pad)
{
    std::vector<unsigned char> value(text.begin(), text.end());
    if (value.size() % 2)
        value.push_back(static_cast<unsigned char>(pad));
    return value;
}

void element(std::vector<unsigned char>& out, std::uint16_t group, std::uint16_t element, const char* vr,
             const std::vector<unsigned char>& value)
{
    putWord16(out, group);
    putWord16(out, element);
    out.push_back(static_cast<unsigned char>(vr[0]));
    out.push_back(static_cast<unsigned char>(vr[1]));
    // These two VRs have two reserved bytes and a 32-bit length, a header of 12 bytes instead of
    // 8. Values of other VRs must stay below 65536 bytes, as their length is cut to 16 bits.
    if (std::string(vr) == "SQ" || std::string(vr) == "OB") {
        putWord16(out, 0);
        putWord32(out, static_cast<std::uint32_t>(value.size()));
    } else {
        putWord16(out, static_cast<std::uint16_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

std::vector<unsigned char> ul(std::uint32_t v)
{
    std::vector<unsigned char> out;
    putWord32(out, v);
    return out;
}

// A record as it lies in the sequence, before its offsets are known.
struct Laid {
    const SyntheticDicomdir::Record* record;
    // Indices into the laid vector, where 0 means none: index 0 is the first root, which no record
    // has as its next or lower one.
    std::size_t next = 0;
    std::size_t lower = 0;
    std::uint32_t at = 0;
};

// Records of a level in order, each followed by those below it; returns
// the index of the first.
std::size_t lay(const std::vector<SyntheticDicomdir::Record>& records, std::vector<Laid>& laid)
{
    // A patient over a study over two series gets the indices 0, 1, 2 and 3, with lower 1 at the
    // patient, lower 2 at the study and next 3 at the first series.
    std::size_t previous = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::size_t index = laid.size();
        laid.push_back(Laid{&records[k]});
        if (k == 0)
            first = index;
        else
            laid[previous].next = index;
        if (!records[k].lower.empty())
            laid[index].lower = lay(records[k].lower, laid);
        previous = index;
    }
    return first;
}

std::vector<unsigned char> itemOf(const SyntheticDicomdir::Record& record, std::uint32_t next, std::uint32_t lower)
{
    // Elements go in by ascending tag. The uid lands in a different element by record type, and
    // also in (0004,1511) when the record references a file.
    std::vector<unsigned char> item;
    element(item, 0x0004, 0x1400, "UL", ul(next));
    element(item, 0x0004, 0x1410, "US", {0xFF, 0xFF});
    element(item, 0x0004, 0x1420, "UL", ul(lower));
    element(item, 0x0004, 0x1430, "CS", textValue(record.type, ' '));
    if (!record.fileId.empty()) {
        element(item, 0x0004, 0x1500, "CS", textValue(record.fileId, ' '));
        element(item, 0x0004, 0x1510, "UI", textValue("1.2.840.10008.5.1.4.1.1.4", '\0'));
        element(item, 0x0004, 0x1511, "UI", textValue(record.uid, '\0'));
    }
    if (record.type == "PATIENT")
        element(item, 0x0010, 0x0020, "LO", textValue(record.uid, ' '));
    if (record.type == "STUDY")
        element(item, 0x0020, 0x000D, "UI", textValue(record.uid, '\0'));
    if (record.type == "SERIES")
        element(item, 0x0020, 0x000E, "UI", textValue(record.uid, '\0'));
    return item;
}

} // namespace

std::vector<unsigned char> SyntheticDicomdir::encode() const
{
    // Built apart from the output because the group length written before it must count its bytes.
    std::vector<unsigned char> meta;
    element(meta, 0x0002, 0x0001, "OB", {0, 1});
    element(meta, 0x0002, 0x0002, "UI", textValue("1.2.840.10008.1.3.10", '\0'));
    element(meta, 0x0002, 0x0003, "UI", textValue("1.2.3.4.9", '\0'));
    element(meta, 0x0002, 0x0010, "UI", textValue("1.2.840.10008.1.2.1", '\0'));
    std::vector<unsigned char> out(128, 0);
    out.insert(out.end(), {'D', 'I', 'C', 'M'});
    element(out, 0x0002, 0x0000, "UL", ul(static_cast<std::uint32_t>(meta.size())));
    out.insert(out.end(), meta.begin(), meta.end());

    std::vector<Laid> laid;
    lay(roots, laid);
    // The offsets are of fixed size: the items' sizes do not depend on them.
    const std::size_t header = 12 + 12 + 10 + 12;
    // The header is the three elements and the sequence's own header that come before the first
    // item. Offsets count from the start of the file, preamble included.
    std::uint32_t at = static_cast<std::uint32_t>(out.size() + header);
    for (Laid& record : laid) {
        record.at = at;
        // The 8 bytes are the item's tag and length, written below.
        at += static_cast<std::uint32_t>(8 + itemOf(*record.record, 0, 0).size());
    }
    const auto offsetOf = [&](std::size_t index) { return linked && index ? laid[index].at : 0u; };
    std::vector<unsigned char> sequence;
    for (const Laid& record : laid) {
        const std::vector<unsigned char> item = itemOf(*record.record, offsetOf(record.next), offsetOf(record.lower));
        putWord16(sequence, 0xFFFE);
        putWord16(sequence, 0xE000);
        putWord32(sequence, static_cast<std::uint32_t>(item.size()));
        sequence.insert(sequence.end(), item.begin(), item.end());
    }
    std::uint32_t lastRoot = 0;
    // Follows the next links of the roots alone, so lower records are skipped and the walk ends at
    // the last root.
    for (std::size_t index = 0; index < laid.size() && !roots.empty(); index = laid[index].next) {
        lastRoot = laid[index].at;
        if (!laid[index].next)
            break;
    }
    element(out, 0x0004, 0x1200, "UL", ul(linked && !laid.empty() ? laid[0].at : 0));
    element(out, 0x0004, 0x1202, "UL", ul(linked ? lastRoot : 0));
    element(out, 0x0004, 0x1212, "US", {0, 0});
    element(out, 0x0004, 0x1220, "SQ", sequence);
    return out;
}

void SyntheticDicomdir::write(const std::string& fileName) const
{
    const std::vector<unsigned char> bytes = encode();
    std::ofstream out(fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers it.
    if (!out)
        throw std::runtime_error("cannot write " + fileName);
}
