/*
 * Decodes small byte strings under declared character sets and compares the UTF-8 text and the
 * validity flag with the expected ones. The rows of CASES go as parameters into the Decoding
 * tests, where each row builds its own set and decodes one value, so no decoder state passes from
 * row to row. Two plain tests then check what a set reports about its declared terms and how a
 * value representation maps to a kind.
 */
#include "zorvCharacterSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = zorvCharacterSet::Kind;

// A value as a file stores it, and the text it spells: the bytes are those
// of the standard's examples or of Python's codecs for the text, written
// out here.
struct Decoded {
    const char* name;
    // Terms are separated by backslashes, and an empty first term stands for the default
    // repertoire: with an empty term before ISO 2022 IR 87, a value starts in ASCII and reaches
    // the kanji only by an escape sequence.
    const char* specificCharacterSet;
    Kind kind;
    // Filled from literals through a plain char pointer, so it ends at the first zero byte; a
    // value containing one would need an explicit length.
    std::string bytes;
    std::string utf8;
    // False in just those rows whose utf8 contains FFFD; a term read under another spelling, as in
    // respelt_term, leaves it true.
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Decoded; a failure then prints the row's name.
void PrintTo(const Decoded& c, std::ostream* os)
{
    *os << c.name;
}

// From C++20 a u8 literal is an array of char8_t, which std::string does not accept; the cast
// gives a char pointer under older standards and newer ones alike. The prefix is pasted on, so the
// argument has to be a string literal.
#define U8(text) reinterpret_cast<const char*>(u8##text)

// A std::string, so that rows can join it to literals with +, and defined above CASES because the
// two are initialised in order of appearance. Rows expect one for each undecodable byte: the two
// bytes left of a cut three-byte UTF-8 character give two, while an unknown escape sequence gives
// one for its escape byte and keeps the rest as text.
const std::string FFFD = zorvCharacterSet::REPLACEMENT;

// Bytes followed by a letter are written in octal, which takes no more
// than three digits.
const Decoded CASES[] = {
    {"default_repertoire", "", Kind::TEXT, "CT head^axial", "CT head^axial", true},
    {"default_repertoire_rejects_latin1", "", Kind::TEXT, "Gr\374\337e", "Gr" + FFFD + FFFD + "e", false},
    {"latin1", "ISO_IR 100", Kind::TEXT, "Gr\374\337e", U8("Grüße"), true},
    {"latin1_padded_term", "ISO_IR 100 ", Kind::TEXT, "H\xf4pital ", U8("Hôpital "), true},
    {"latin1_code_string_stays_ascii", "ISO_IR 100", Kind::DEFAULT, "T\xe9", "T" + FFFD, false},
    {"latin2", "ISO_IR 101", Kind::TEXT, "\263\363d\274", U8("łódź"), true},
    {"latin3_undefined_byte", "ISO_IR 109", Kind::TEXT, "a\xa5z", "a" + FFFD + "z", false},
    {"cyrillic", "ISO_IR 144", Kind::PERSON_NAME, "\xbb\xee\xda\x63\x65\xdc\xd1\x79\x70\xd3", U8("Люкceмбypг"), true},
    {"arabic", "ISO_IR 127", Kind::PERSON_NAME, "\xe2\xc8\xc7\xe6\xea^\xe4\xe6\xd2\xc7\xd1", U8("قباني^لنزار"), true},
    {"greek", "ISO_IR 126", Kind::PERSON_NAME, "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2", U8("Διονυσιος"), true},
    {"hebrew", "ISO_IR 138", Kind::PERSON_NAME, "\xf9\xf8\xe5\xef^\xe3\xe1\xe5\xf8\xe4", U8("שרון^דבורה"), true},
    {"latin5", "ISO_IR 148", Kind::TEXT, "\xdd\xfe", U8("İş"), true},
    {"latin9_euro", "ISO_IR 203", Kind::TEXT, "10 \xa4", U8("10 €"), true},
    {"thai", "ISO_IR 166", Kind::TEXT, "\xb9\xd2\xc2", U8("นาย"), true},
    {"katakana", "ISO_IR 13", Kind::PERSON_NAME, "\xd4\xcf\xc0\xde^\xc0\xdb\xb3", U8("ﾔﾏﾀﾞ^ﾀﾛｳ"), true},
    {"utf8", "ISO_IR 192", Kind::PERSON_NAME, U8("Wang^XiaoDong=王^小東="), U8("Wang^XiaoDong=王^小東="), true},
    {"utf8_cut_short", "ISO_IR 192", Kind::TEXT, "ab\xe7\x8e", "ab" + FFFD + FFFD, false},
    {"utf8_not_a_lead_byte", "ISO_IR 192", Kind::TEXT, "a\377b", "a" + FFFD + "b", false},
    // The C library's decoder takes code points beyond Unicode's.
    {"utf8_beyond_unicode", "ISO_IR 192", Kind::TEXT, "\xf4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD, false},
    {"utf8_surrogate", "ISO_IR 192", Kind::TEXT, "\xed\xa0\x80", FFFD + FFFD + FFFD, false},
    {"gb18030", "GB18030", Kind::PERSON_NAME, "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab=", U8("Wang^XiaoDong=王^小东="),
     true},
    {"gb18030_four_bytes", "GB18030", Kind::TEXT, "\x94\x39\xfc\x36", U8("😀"), true},
    // A backslash as the second byte of a character is no delimiter.
    {"gbk_trail_byte_backslash", "GBK", Kind::TEXT, "\x81\x5c\\\xb9\xef", U8("乗\\癸"), true},
    // Japanese, Korean and Chinese person names of the standard's examples:
    // each component group and component starts in the first value's set.
    {"jis_x0208_three_groups", "\\ISO 2022 IR 87", Kind::PERSON_NAME,
     "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
     U8("Yamada^Tarou=山田^太郎=やまだ^たろう"), true},
    {"jis_x0201_and_x0208", "ISO 2022 IR 13\\ISO 2022 IR 87", Kind::PERSON_NAME,
     "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J=\x1b$B$d$^$@\x1b(J^\x1b$B$?$m$&\x1b(J",
     U8("ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"), true},
    {"jis_x0208_description", "\\ISO 2022 IR 87", Kind::TEXT, "\x1b$BF,It\x1b(B axial", U8("頭部 axial"), true},
    {"jis_x0212", "\\ISO 2022 IR 159", Kind::TEXT, "\x1b$(D\x30\x21\x1b(B", U8("丂"), true},
    {"ks_x1001_three_groups", "\\ISO 2022 IR 149", Kind::PERSON_NAME,
     "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf",
     U8("Hong^Gildong=洪^吉洞=홍^길동"), true},
    {"gb2312_three_groups", "\\ISO 2022 IR 58", Kind::PERSON_NAME,
     "Zhang^XiaoDong=\x1b$)A\xd5\xc5^\x1b$)A\xd0\xa1\xb6\xab=", U8("Zhang^XiaoDong=张^小东="), true},
    {"latin1_code_extension", "ISO 2022 IR 100", Kind::TEXT, "Gr\374\337e", U8("Grüße"), true},
    // Where the first value's sets are active again: a G1 set invoked
    // before a backslash or a line end is not after it, in a text of values;
    // in a long text the backslash is a character.
    {"reset_at_each_value", "\\ISO 2022 IR 149", Kind::TEXT, "\x1b$)C\xc8\xab\\\xc8\xab", U8("홍\\") + FFFD + FFFD,
     false},
    {"no_reset_in_long_text", "\\ISO 2022 IR 149", Kind::LONG_TEXT, "\x1b$)C\xc8\xab\\\xc8\xab", U8("홍\\홍"), true},
    {"reset_at_line_end", "\\ISO 2022 IR 149", Kind::LONG_TEXT, "\x1b$)C\xc8\xab\r\n\xc8\xab",
     U8("홍\r\n") + FFFD + FFFD, false},
    {"kanji_cut_short", "\\ISO 2022 IR 87", Kind::TEXT, "\x1b$B;3E", U8("山") + FFFD, false},
    {"unknown_escape_sequence", "\\ISO 2022 IR 87", Kind::TEXT, "a\x1b$Zb", "a" + FFFD + "$Zb", false},
    {"unknown_term_reads_ascii", "ISO_IR 999", Kind::TEXT, "Gr\374e", "Gr" + FFFD + "e", false},
    {"respelt_term", "ISO-IR 100", Kind::TEXT, "Gr\374\337e", U8("Grüße"), true},
};

class Decoding : public testing::TestWithParam<Decoded> {};

TEST_P(Decoding, GivesTheTextItsBytesSpell)
{
    const Decoded& c = GetParam();
    const zorvCharacterSet::Text text = zorvCharacterSet(c.specificCharacterSet).decode(c.bytes, c.kind);
    EXPECT_EQ(text.utf8, c.utf8);
    EXPECT_EQ(text.valid, c.valid);
}

// The row's name becomes the test's suffix, which GoogleTest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, Decoding, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Decoded>& info) { return std::string(info.param.name); });

// Pairs a misspelt term with an unknown one that ends in a padding space, which neither unknown()
// nor declared() gives back.
TEST(zorvCharacterSet, NamesTheTermsItReadsOtherwise)
{
    const zorvCharacterSet set("ISO-IR 100\\ISO 2022 IR 999 ");
    // Fatal, since the next lines index element 0.
    ASSERT_EQ(set.respelt().size(), 1u);
    EXPECT_EQ(set.respelt()[0].given, "ISO-IR 100");
    EXPECT_EQ(set.respelt()[0].taken, "ISO_IR 100");
    EXPECT_EQ(set.unknown(), std::vector<std::string>{"ISO 2022 IR 999"});
    EXPECT_EQ(set.declared(), "ISO-IR 100\\ISO 2022 IR 999");
    // One usable term is enough for the declared spelling to come back, unknown term included;
    // with none, as below, the answer is ASCII.
    EXPECT_EQ(set.readAs(), "ISO-IR 100\\ISO 2022 IR 999");
    EXPECT_EQ(zorvCharacterSet("ISO_IR 999").readAs(), "ASCII");
    EXPECT_EQ(zorvCharacterSet().readAs(), "ASCII");

    // An empty first term is neither respelt nor unknown, and declared() keeps the backslash after
    // it.
    const zorvCharacterSet known("\\ISO 2022 IR 87");
    EXPECT_TRUE(known.respelt().empty());
    EXPECT_TRUE(known.unknown().empty());
    EXPECT_EQ(known.declared(), "\\ISO 2022 IR 87");
    EXPECT_EQ(zorvCharacterSet("  ").declared(), "");
}

TEST(zorvCharacterSet, KindFollowsTheValueRepresentation)
{
    for (const char* vr : {"SH", "LO", "UC"})
        EXPECT_EQ(zorvCharacterSet::kindOf(vr), Kind::TEXT) << vr;
    for (const char* vr : {"ST", "LT", "UT"})
        EXPECT_EQ(zorvCharacterSet::kindOf(vr), Kind::LONG_TEXT) << vr;
    EXPECT_EQ(zorvCharacterSet::kindOf("PN"), Kind::PERSON_NAME);
    // The declared set does not apply to DEFAULT: latin1_code_string_stays_ascii expects byte E9
    // to be replaced even under ISO_IR 100.
    for (const char* vr : {"CS", "DA", "UI", "DS", "IS", "AE", "UN"})
        EXPECT_EQ(zorvCharacterSet::kindOf(vr), Kind::DEFAULT) << vr;
}

} // namespace
