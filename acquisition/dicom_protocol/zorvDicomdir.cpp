/*
 * Parses the bytes of a DICOMDIR into records and flattens their tree into a list of referenced
 * files, each carrying the patient, study and series identifiers from above it. The walker first
 * reads the meta information to settle the transfer syntax, then walks the data set and stores
 * each record with the offset of its item. Only when all bytes are parsed are the records followed
 * by their offsets, or in sequence order if the links fail. A misfit anywhere throws a Fault,
 * which ends the parse and becomes the reason the caller sees.
 */
#include "zorvDicomdir.h"

#include "zorvDecimalString.h"
#include "zorvSyntaxUid.h"

#include <map>
#include <set>
#include <utility>

namespace {

// The length that says a value ends at a delimiter instead of after a count of bytes. It must be
// ruled out before a length is added to a position.
constexpr std::uint32_t UNDEFINED = 0xFFFFFFFFu;

// Thrown inside the walker and caught in read. It holds string literals, so the pointer stays
// valid while the stack unwinds.
struct Fault {
    const char* why;
};

struct RecordSyntax {
    bool explicitVr = true;
    bool bigEndian = false;
};

// One record as its item holds it.
struct Record {
    std::string type;
    std::vector<std::string> id;
    std::string sopInstanceUid;
    std::string seriesUid;
    std::string studyUid;
    std::string patientId;
    // Offsets of the next sibling's item and the first child's item, counted from the start of the
    // file; 0 means there is none.
    std::uint32_t next = 0;
    std::uint32_t lower = 0;
};

// A decoded element header. The VR stays two zero bytes for items, delimiters and everything in
// implicit VR, and the length may be UNDEFINED.
struct Header {
    std::uint16_t group;
    std::uint16_t element;
    char vr[2];
    std::uint32_t length;
    // Where its value starts.
    std::size_t value;
};

class RecordWalker {
public:
    RecordWalker(const unsigned char* bytes, std::size_t size) : bytes(bytes), size(size) {}

    void run()
    {
        // The preamble takes 128 bytes and the DICM mark four more. The size is tested first so
        // that the mark is not read past the end.
        if (size < 132 || bytes[128] != 'D' || bytes[129] != 'I' || bytes[130] != 'C' || bytes[131] != 'M')
            throw Fault{"is no DICOM file"};
        std::size_t pos = 132;
        std::string syntaxUid;
        std::string sopClass;
        // Meta information is explicit VR little endian whatever the data set uses, so its headers
        // are read with a fixed syntax. The loop ends at the first element of another group, which
        // is where the data set starts.
        while (pos + 4 <= size && word16(pos, false) == 0x0002) {
            const Header h = header(pos, RecordSyntax{true, false});
            if (h.length == UNDEFINED)
                throw Fault{"has an undefined length in its meta information"};
            if (h.element == 0x0010)
                syntaxUid = text(h);
            if (h.element == 0x0002)
                sopClass = text(h);
            pos = h.value + h.length;
        }
        if (sopClass != zorvDicomdir::SOP_CLASS)
            throw Fault{"is no DICOMDIR"};
        // From here on the member syntax governs each header and number, so it has to be set
        // before walkDataSet. Explicit little endian needs no branch of its own because it is the
        // default.
        if (syntaxUid == zorvSyntaxUid::IMPLICIT_LITTLE)
            syntax = RecordSyntax{false, false};
        else if (syntaxUid == zorvSyntaxUid::EXPLICIT_BIG)
            syntax = RecordSyntax{true, true};
        else if (syntaxUid != zorvSyntaxUid::EXPLICIT_LITTLE)
            throw Fault{"is stored in a transfer syntax no DICOMDIR is written in"};
        walkDataSet(pos);
    }

    std::vector<zorvDicomdir::File> files() const
    {
        std::vector<zorvDicomdir::File> listed;
        if (!walkLinked(listed)) {
            // A linked walk that breaks off may already have listed some files. They are dropped
            // so that the walk in order does not list them twice.
            listed.clear();
            walkInOrder(listed);
        }
        return listed;
    }

private:
    std::uint16_t word16(std::size_t pos, bool big) const
    {
        // Neither word reader checks bounds. Callers make sure the bytes are there, mostly by
        // going through header first.
        return big ? std::uint16_t(bytes[pos] << 8 | bytes[pos + 1]) : std::uint16_t(bytes[pos] | bytes[pos + 1] << 8);
    }
    std::uint32_t word32(std::size_t pos, bool big) const
    {
        return big ? std::uint32_t(word16(pos, true)) << 16 | word16(pos + 2, true)
                   : std::uint32_t(word16(pos + 2, false)) << 16 | word16(pos, false);
    }

    // These VRs have two reserved bytes and a 32-bit length, so their value starts 12 bytes after
    // the tag. The others have a 16-bit length and start after 8.
    static bool longForm(const char vr[2])
    {
        static const char* const LONG[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                           "SV", "UC", "UN", "UR", "UT", "UV"};
        for (const char* l : LONG)
            if (vr[0] == l[0] && vr[1] == l[1])
                return true;
        return false;
    }

    // An element's header at pos; items and delimiters have no VR.
    Header header(std::size_t pos, RecordSyntax s) const
    {
        if (pos > size || size - pos < 8)
            throw Fault{"ends inside an element"};
        Header h{word16(pos, s.bigEndian), word16(pos + 2, s.bigEndian), {0, 0}, 0, 0};
        if (h.group == 0xFFFE || !s.explicitVr) {
            h.length = word32(pos + 4, s.bigEndian);
            h.value = pos + 8;
        } else {
            h.vr[0] = char(bytes[pos + 4]);
            h.vr[1] = char(bytes[pos + 5]);
            if (longForm(h.vr)) {
                if (size - pos < 12)
                    throw Fault{"ends inside an element"};
                h.length = word32(pos + 8, s.bigEndian);
                h.value = pos + 12;
            } else {
                h.length = word16(pos + 6, s.bigEndian);
                h.value = pos + 8;
            }
        }
        // Compared by subtraction so that a huge length cannot wrap around. The value's start is
        // at most size here, as 8 or 12 header bytes were checked above. An undefined length
        // passes and is left to the caller.
        if (h.length != UNDEFINED && h.length > size - h.value)
            throw Fault{"holds a value that runs past its end"};
        return h;
    }

    // Needs a header of defined length; header has then checked that the value lies within the
    // bytes.
    std::string text(const Header& h) const
    {
        std::string value(reinterpret_cast<const char*>(bytes + h.value), h.length);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
            value.pop_back();
        std::size_t start = 0;
        while (start < value.size() && value[start] == ' ')
            ++start;
        return value.substr(start);
    }

    bool isSequence(const Header& h) const
    {
        // Implicit VR names no type, so only an undefined length reveals a sequence there. One of
        // defined length looks like a plain value and is stepped over as such.
        return syntax.explicitVr ? h.vr[0] == 'S' && h.vr[1] == 'Q' : h.length == UNDEFINED;
    }

    void walkDataSet(std::size_t pos)
    {
        while (pos < size) {
            const Header h = header(pos, syntax);
            const std::uint32_t tag = std::uint32_t(h.group) << 16 | h.element;
            // The offset of the root's first record, where walkLinked starts. With any other
            // length it stays 0, which leads to the walk in order.
            if (tag == 0x00041200 && h.length == 4)
                root = word32(h.value, syntax.bigEndian);
            if (tag == 0x00041220) {
                pos = walkRecords(h);
                continue;
            }
            pos = skip(h, 0);
        }
    }

    // The end of an element, its items walked past where its length is
    // undefined.
    std::size_t skip(const Header& h, int depth)
    {
        // A defined length is jumped over without looking inside, so only undefined lengths cost
        // recursion.
        if (h.length != UNDEFINED)
            return h.value + h.length;
        // The depth grows by one with each item of undefined length entered, which bounds the
        // recursion and so the stack.
        if (depth >= zorvDicomdir::MOST_NESTING)
            throw Fault{"nests its sequences too deep"};
        if (!isSequence(h) && !(h.vr[0] == 'U' && h.vr[1] == 'N'))
            throw Fault{"has an undefined length on a value that is no sequence"};
        std::size_t pos = h.value;
        for (;;) {
            const Header item = header(pos, syntax);
            if (item.group != 0xFFFE)
                throw Fault{"holds a sequence of something other than items"};
            if (item.element == 0xE0DD)
                return item.value;
            if (item.element != 0xE000)
                throw Fault{"holds a sequence of something other than items"};
            // Only an item of undefined length has to be walked to find its end. Both ways yield
            // the position of the next item.
            pos = item.length == UNDEFINED ? skipElements(item.value, depth + 1) : item.value + item.length;
        }
    }

    // The elements of an item of undefined length, up to its delimiter.
    std::size_t skipElements(std::size_t pos, int depth)
    {
        // Ends at the item's delimiter; when that never comes, header throws at the end of the
        // bytes.
        for (;;) {
            const Header h = header(pos, syntax);
            if (h.group == 0xFFFE && h.element == 0xE00D)
                return h.value;
            pos = skip(h, depth);
        }
    }

    std::size_t walkRecords(const Header& sequence)
    {
        const bool undefined = sequence.length == UNDEFINED;
        // An undefined length has no end to compare with, so the loop then runs until the sequence
        // delimiter returns from it.
        const std::size_t end = undefined ? size : sequence.value + sequence.length;
        std::size_t pos = sequence.value;
        while (undefined || pos < end) {
            const Header item = header(pos, syntax);
            if (item.group != 0xFFFE)
                throw Fault{"holds a record sequence of something other than items"};
            if (item.element == 0xE0DD)
                return item.value;
            if (item.element != 0xE000)
                throw Fault{"holds a record sequence of something other than items"};
            if (records.size() >= zorvDicomdir::MOST_RECORDS)
                throw Fault{"holds more records than a DICOMDIR the viewer reads"};
            // Keyed by where the item's tag starts, not its value, since that is what the offsets
            // in the records point to.
            at[std::uint32_t(pos)] = records.size();
            records.emplace_back();
            // The reference to the new record stays valid because walkRecord adds no records
            // itself.
            pos = walkRecord(item, records.back());
        }
        // Items are checked against the file's end but not the sequence's. A last record that
        // overshoots the sequence shows up here.
        if (pos != end)
            throw Fault{"holds a record that runs past its sequence"};
        return pos;
    }

    std::size_t walkRecord(const Header& item, Record& record)
    {
        const bool undefined = item.length == UNDEFINED;
        const std::size_t end = undefined ? size : item.value + item.length;
        std::size_t pos = item.value;
        while (undefined || pos < end) {
            const Header h = header(pos, syntax);
            if (h.group == 0xFFFE && h.element == 0xE00D && undefined)
                return h.value;
            // Called for the record's own elements only. What lies in nested sequences passes
            // through skip, so a UID in there cannot replace the record's.
            note(h, record);
            pos = skip(h, 1);
        }
        if (pos != end)
            throw Fault{"holds an element that runs past its record"};
        return pos;
    }

    void note(const Header& h, Record& record) const
    {
        if (h.length == UNDEFINED || isSequence(h))
            return;
        switch (std::uint32_t(h.group) << 16 | h.element) {
        case 0x00041400:
            // An offset of any length but 4 bytes counts as no link.
            record.next = h.length == 4 ? word32(h.value, syntax.bigEndian) : 0;
            break;
        case 0x00041420:
            record.lower = h.length == 4 ? word32(h.value, syntax.bigEndian) : 0;
            break;
        case 0x00041430:
            record.type = text(h);
            break;
        case 0x00041500:
            record.id = zorvDecimalString::values(text(h));
            break;
        case 0x00041511:
            record.sopInstanceUid = text(h);
            break;
        case 0x0020000E:
            record.seriesUid = text(h);
            break;
        case 0x0020000D:
            record.studyUid = text(h);
            break;
        case 0x00100020:
            record.patientId = text(h);
            break;
        default:
            break;
        }
    }

    // What a record and those above it say of the files below it.
    static zorvDicomdir::File within(const zorvDicomdir::File& above, const Record& record)
    {
        zorvDicomdir::File file = above;
        file.type = record.type;
        file.id = record.id;
        file.sopInstanceUid = record.sopInstanceUid;
        if (record.type == "PATIENT") {
            file.patientId = record.patientId;
            file.studyUid.clear();
            file.seriesUid.clear();
        } else if (record.type == "STUDY") {
            file.studyUid = record.studyUid;
            file.seriesUid.clear();
        } else if (record.type == "SERIES") {
            file.seriesUid = record.seriesUid;
        }
        return file;
    }

    static void take(const zorvDicomdir::File& file, std::vector<zorvDicomdir::File>& listed)
    {
        // Records that only group others usually reference no file and are left out.
        if (!file.id.empty())
            listed.push_back(file);
    }

    // From the root's first record along the offsets, each record once;
    // false where they link none, or link to where no record starts.
    bool walkLinked(std::vector<zorvDicomdir::File>& listed) const
    {
        if (root == 0 || !at.count(root))
            return false;
        std::set<std::uint32_t> seen;
        // The records still to visit with what lies above them, the next
        // sibling after the children.
        std::vector<std::pair<std::uint32_t, zorvDicomdir::File>> pending = {{root, zorvDicomdir::File()}};
        while (!pending.empty()) {
            // Copied out, not referenced, because pop_back destroys the entry.
            auto [offset, above] = pending.back();
            pending.pop_back();
            // Offset 0 ends a chain. An offset seen before is passed over, so links that form a
            // loop cannot keep the walk going.
            if (offset == 0 || !seen.insert(offset).second)
                continue;
            const auto found = at.find(offset);
            if (found == at.end())
                return false;
            const Record& record = records[found->second];
            const zorvDicomdir::File file = within(above, record);
            take(file, listed);
            // The sibling gets what lies above this record, the child gets this record's own
            // values too. As the last entry pushed is taken first, the children come before the
            // sibling: patient A with study S and next patient B is visited as A, S, B.
            pending.emplace_back(record.next, above);
            pending.emplace_back(record.lower, file);
        }
        return true;
    }

    void walkInOrder(std::vector<zorvDicomdir::File>& listed) const
    {
        zorvDicomdir::File above;
        for (const Record& record : records) {
            const zorvDicomdir::File file = within(above, record);
            // Only these three types hold the records after them. Two IMAGE records following a
            // SERIES thus both get that series' UID, and neither passes anything on.
            if (record.type == "PATIENT" || record.type == "STUDY" || record.type == "SERIES")
                above = file;
            take(file, listed);
        }
    }

    const unsigned char* bytes;
    std::size_t size;
    RecordSyntax syntax;
    std::uint32_t root = 0;
    std::vector<Record> records;
    // The records by where their items start in the file.
    std::map<std::uint32_t, std::size_t> at;
};

} // namespace

zorvDicomdir zorvDicomdir::read(const unsigned char* bytes, std::size_t size)
{
    zorvDicomdir dicomdir;
    try {
        RecordWalker walker(bytes, size);
        walker.run();
        // Assigned last, so a fault on the way leaves the list empty and only the reason filled.
        dicomdir.listed = walker.files();
    } catch (const Fault& fault) {
        dicomdir.why = fault.why;
    }
    return dicomdir;
}
