#include "zorvCharacterSet.h"

#include "zorvDicomFileFacts.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

const char* const zorvCharacterSet::REPLACEMENT = "\xEF\xBF\xBD";

// A character set that an escape sequence designates as G0 (the bytes 21
// to 7E) or G1 (A0 to FF), and how the C library's converters read it.
struct zorvCharacterSet::Designation {
    // The bytes after ESC.
    const char* escape;
    bool g1;
    // Bytes a character.
    int width;
    // iconv's name of an encoding that holds the set; null for ASCII.
    const char* converter;
    // The single shift that the encoding puts before each of its
    // characters (EUC-JP's SS2 and SS3), 0 for none.
    unsigned char shift;
    // The encoding holds the set's characters with their high bits set
    // (a G0 set read through its EUC form).
    bool raised;
};

namespace {

using Designation = zorvCharacterSet::Designation;

// The sets of the standard's code extensions, by their escape sequences.
const Designation DESIGNATIONS[] = {
    {"(B", false, 1, nullptr, 0, false},             // ISO-IR 6, ASCII
    {"(J", false, 1, "JIS_C6220-1969-RO", 0, false}, // ISO-IR 14, JIS X 0201 Romaji
    {")I", true, 1, "EUC-JP", 0x8E, false},          // ISO-IR 13, JIS X 0201 Katakana
    {"-A", true, 1, "ISO-8859-1", 0, false},         // ISO-IR 100, Latin alphabet No. 1
    {"-B", true, 1, "ISO-8859-2", 0, false},         // ISO-IR 101, Latin alphabet No. 2
    {"-C", true, 1, "ISO-8859-3", 0, false},         // ISO-IR 109, Latin alphabet No. 3
    {"-D", true, 1, "ISO-8859-4", 0, false},         // ISO-IR 110, Latin alphabet No. 4
    {"-L", true, 1, "ISO-8859-5", 0, false},         // ISO-IR 144, Cyrillic
    {"-G", true, 1, "ISO-8859-6", 0, false},         // ISO-IR 127, Arabic
    {"-F", true, 1, "ISO-8859-7", 0, false},         // ISO-IR 126, Greek
    {"-H", true, 1, "ISO-8859-8", 0, false},         // ISO-IR 138, Hebrew
    {"-M", true, 1, "ISO-8859-9", 0, false},         // ISO-IR 148, Latin alphabet No. 5
    {"-b", true, 1, "ISO-8859-15", 0, false},        // ISO-IR 203, Latin alphabet No. 9
    {"-T", true, 1, "TIS-620", 0, false},            // ISO-IR 166, Thai
    {"$B", false, 2, "EUC-JP", 0, true},             // ISO-IR 87, JIS X 0208 Kanji
    {"$(D", false, 2, "EUC-JP", 0x8F, true},         // ISO-IR 159, JIS X 0212 Supplementary Kanji
    {"$)C", true, 2, "EUC-KR", 0, false},            // ISO-IR 149, KS X 1001 Hangul and Hanja
    {"$)A", true, 2, "GB2312", 0, false},            // ISO-IR 58, GB 2312 Chinese
};

// The defined terms: the escape sequences of the sets G0 and G1 that a
// text starts in, or the one encoding of a set without code extensions.
struct Term {
    const char* name;
    const char* g0;
    const char* g1;
    const char* whole;
};

const Term TERMS[] = {
    {"ISO_IR 6", "(B", nullptr, nullptr},
    {"ISO 2022 IR 6", "(B", nullptr, nullptr},
    {"ISO_IR 100", "(B", "-A", nullptr},
    {"ISO 2022 IR 100", "(B", "-A", nullptr},
    {"ISO_IR 101", "(B", "-B", nullptr},
    {"ISO 2022 IR 101", "(B", "-B", nullptr},
    {"ISO_IR 109", "(B", "-C", nullptr},
    {"ISO 2022 IR 109", "(B", "-C", nullptr},
    {"ISO_IR 110", "(B", "-D", nullptr},
    {"ISO 2022 IR 110", "(B", "-D", nullptr},
    {"ISO_IR 144", "(B", "-L", nullptr},
    {"ISO 2022 IR 144", "(B", "-L", nullptr},
    {"ISO_IR 127", "(B", "-G", nullptr},
    {"ISO 2022 IR 127", "(B", "-G", nullptr},
    {"ISO_IR 126", "(B", "-F", nullptr},
    {"ISO 2022 IR 126", "(B", "-F", nullptr},
    {"ISO_IR 138", "(B", "-H", nullptr},
    {"ISO 2022 IR 138", "(B", "-H", nullptr},
    {"ISO_IR 148", "(B", "-M", nullptr},
    {"ISO 2022 IR 148", "(B", "-M", nullptr},
    {"ISO_IR 203", "(B", "-b", nullptr},
    {"ISO 2022 IR 203", "(B", "-b", nullptr},
    {"ISO_IR 166", "(B", "-T", nullptr},
    {"ISO 2022 IR 166", "(B", "-T", nullptr},
    {"ISO_IR 13", "(J", ")I", nullptr},
    {"ISO 2022 IR 13", "(J", ")I", nullptr},
    // The multi-byte sets are invoked by their escape sequences only: a
    // text starts in ASCII, and for Korean and Chinese the set is G1.
    {"ISO 2022 IR 87", "(B", nullptr, nullptr},
    {"ISO 2022 IR 159", "(B", nullptr, nullptr},
    {"ISO 2022 IR 149", "(B", "$)C", nullptr},
    {"ISO 2022 IR 58", "(B", "$)A", nullptr},
    {"ISO_IR 192", nullptr, nullptr, "UTF-8"},
    {"GB18030", nullptr, nullptr, "GB18030"},
    {"GBK", nullptr, nullptr, "GBK"},
};

const Designation* designationOf(const char* escape)
{
    for (const Designation& d : DESIGNATIONS)
        if (std::strcmp(d.escape, escape) == 0)
            return &d;
    return nullptr;
}

// The designation whose escape sequence starts at bytes[at] (after ESC).
const Designation* designationAt(const std::string& bytes, std::size_t at)
{
    for (const Designation& d : DESIGNATIONS) {
        const std::size_t length = std::strlen(d.escape);
        if (bytes.compare(at, length, d.escape) == 0)
            return &d;
    }
    return nullptr;
}

// A term's letters and digits, upper case.
std::string lettersOf(const std::string& term)
{
    std::string letters;
    for (const char c : term)
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters += char(std::toupper(static_cast<unsigned char>(c)));
    return letters;
}

const Term* termOf(const std::string& name)
{
    for (const Term& term : TERMS)
        if (name == term.name)
            return &term;
    return nullptr;
}

const Term* respeltTermOf(const std::string& name)
{
    const std::string letters = lettersOf(name);
    for (const Term& term : TERMS)
        if (letters == lettersOf(term.name))
            return &term;
    return nullptr;
}

std::string trimmed(const std::string& value)
{
    const std::size_t first = value.find_first_not_of(" \0", 0, 2);
    if (first == std::string::npos)
        return std::string();
    return value.substr(first, value.find_last_not_of(" \0", std::string::npos, 2) - first + 1);
}

// An iconv descriptor, closed with the object.
class Descriptor {
public:
    Descriptor(const char* to, const char* from) : descriptor(iconv_open(to, from)) {}
    ~Descriptor()
    {
        if (opened())
            iconv_close(descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool opened() const { return descriptor != reinterpret_cast<iconv_t>(-1); }

    // Appends the conversion of bytes to out, replacement for each byte
    // that starts no character of the encoding (or one the other cannot
    // hold); false where one did.
    bool convert(const std::string& bytes, std::string& out, const std::string& replacement)
    {
        bool valid = true;
        std::string in = bytes;
        char* next = in.data();
        std::size_t left = in.size();
        while (left > 0) {
            char buffer[256];
            char* written = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t result = iconv(descriptor, &next, &left, &written, &room);
            out.append(buffer, std::size_t(written - buffer));
            if (result != std::size_t(-1) || errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a character cut short at the end).
            out += replacement;
            valid = false;
            ++next;
            --left;
            iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        }
        return valid;
    }

private:
    iconv_t descriptor;
};

// Appends the UTF-8 of bytes in the encoding to out, each byte that
// starts no character of it as U+FFFD; false where one did. The C
// library's decoders of UTF-8 take code points beyond Unicode's, which
// UTF-16 cannot hold: the text passes through it.
bool convert(const char* encoding, const std::string& bytes, std::string& out)
{
    Descriptor decoder("UTF-16LE", encoding);
    Descriptor encoder("UTF-8", "UTF-16LE");
    if (!decoder.opened() || !encoder.opened()) {
        for (std::size_t k = 0; k < bytes.size(); ++k)
            out += zorvCharacterSet::REPLACEMENT;
        return bytes.empty();
    }
    std::string wide;
    const bool valid = decoder.convert(bytes, wide, std::string("\xFD\xFF", 2));
    encoder.convert(wide, out, zorvCharacterSet::REPLACEMENT);
    return valid;
}

// The UTF-8 of one value as it is decoded: ASCII as it comes, the bytes of
// another set gathered in runs, each converted whole.
class Decoding {
public:
    void ascii(char c)
    {
        flush();
        text.utf8 += c;
    }

    void invalid()
    {
        flush();
        text.utf8 += zorvCharacterSet::REPLACEMENT;
        text.valid = false;
    }

    // A character of a set that a converter reads.
    void character(const Designation& set, const unsigned char* bytes)
    {
        if (&set != runSet)
            flush();
        runSet = &set;
        if (set.shift)
            run += char(set.shift);
        for (int k = 0; k < set.width; ++k)
            run += char(set.raised ? bytes[k] | 0x80 : bytes[k]);
    }

    zorvCharacterSet::Text finish()
    {
        flush();
        return text;
    }

private:
    void flush()
    {
        if (runSet && !run.empty() && !convert(runSet->converter, run, text.utf8))
            text.valid = false;
        run.clear();
        runSet = nullptr;
    }

    zorvCharacterSet::Text text;
    const Designation* runSet = nullptr;
    std::string run;
};

bool isGraphicLeft(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

bool isGraphicRight(unsigned char c)
{
    return c >= 0xA1 && c <= 0xFE;
}

} // namespace

zorvCharacterSet::Kind zorvCharacterSet::kindOf(const char vr[2])
{
    const std::string name(vr, 2);
    if (name == "SH" || name == "LO" || name == "UC")
        return Kind::TEXT;
    if (name == "ST" || name == "LT" || name == "UT")
        return Kind::LONG_TEXT;
    return name == "PN" ? Kind::PERSON_NAME : Kind::DEFAULT;
}

zorvCharacterSet::zorvCharacterSet(const std::string& specificCharacterSet)
{
    const Term* first = &TERMS[0];
    std::size_t start = 0;
    for (std::size_t index = 0;; ++index) {
        const std::size_t end = std::min(specificCharacterSet.find('\\', start), specificCharacterSet.size());
        const std::string name = trimmed(specificCharacterSet.substr(start, end - start));
        declaredTerms += (index ? "\\" : "") + name;
        const Term* term = name.empty() ? &TERMS[0] : termOf(name);
        if (!term) {
            term = respeltTermOf(name);
            if (term)
                respelled.push_back({name, term->name});
            else
                unknownTerms.push_back(name);
        }
        if (index == 0) {
            first = term;
            firstUnknown = !term;
        }
        if (end == specificCharacterSet.size())
            break;
        start = end + 1;
    }
    if (first && first->whole) {
        whole = first->whole;
        return;
    }
    initialG0 = designationOf(first ? first->g0 : "(B");
    initialG1 = first && first->g1 ? designationOf(first->g1) : nullptr;
    if (declaredTerms.find_first_not_of('\\') == std::string::npos)
        declaredTerms.clear();
}

zorvCharacterSet zorvCharacterSet::of(const zorvDicomFileFacts& facts)
{
    return zorvCharacterSet(facts.specificCharacterSet.present ? facts.specificCharacterSet.bytes : std::string());
}

zorvCharacterSet::Text zorvCharacterSet::decode(const std::string& bytes, Kind kind) const
{
    if (kind == Kind::DEFAULT) {
        Decoding decoding;
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                decoding.ascii(c);
            else
                decoding.invalid();
        }
        return decoding.finish();
    }
    return whole ? decodeWhole(bytes) : decodeExtended(bytes, kind);
}

// UTF-8, GB18030 and GBK have no code extensions, and no byte of a
// character of theirs reads as a delimiter.
zorvCharacterSet::Text zorvCharacterSet::decodeWhole(const std::string& bytes) const
{
    Text text;
    // All three read ASCII as ASCII, as most texts are.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        text.utf8 = bytes;
        return text;
    }
    text.valid = convert(whole, bytes, text.utf8);
    return text;
}

zorvCharacterSet::Text zorvCharacterSet::decodeExtended(const std::string& bytes, Kind kind) const
{
    // Where the first value's sets are active again, besides controls.
    const char* const delimiters = kind == Kind::PERSON_NAME ? "\\^=" : kind == Kind::TEXT ? "\\" : "";
    const Designation* g0 = initialG0;
    const Designation* g1 = initialG1;
    Decoding decoding;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = data[i];
        if (c == 0x1B) {
            const Designation* set = designationAt(bytes, i + 1);
            if (!set) {
                decoding.invalid();
                ++i;
                continue;
            }
            (set->g1 ? g1 : g0) = set;
            i += 1 + std::strlen(set->escape);
            continue;
        }
        if (c <= 0x20 || c == 0x7F) {
            decoding.ascii(char(c));
            if (c != 0x20) {
                g0 = initialG0;
                g1 = initialG1;
            }
            ++i;
            continue;
        }
        const Designation* set = c < 0x80 ? g0 : g1;
        if (c < 0x80 && set->width == 1 && std::strchr(delimiters, c)) {
            decoding.ascii(char(c));
            g0 = initialG0;
            g1 = initialG1;
            ++i;
            continue;
        }
        if (!set) {
            decoding.invalid();
            ++i;
            continue;
        }
        if (!set->converter) {
            decoding.ascii(char(c));
            ++i;
            continue;
        }
        const bool pair = set->width == 2 && i + 1 < size &&
                          (c < 0x80 ? isGraphicLeft(c) && isGraphicLeft(data[i + 1])
                                    : isGraphicRight(c) && isGraphicRight(data[i + 1]));
        if (set->width == 2 && !pair) {
            decoding.invalid();
            ++i;
            continue;
        }
        decoding.character(*set, data + i);
        i += std::size_t(set->width);
    }
    return decoding.finish();
}
