#ifndef ZORV_CHARACTER_SET_H
#define ZORV_CHARACTER_SET_H

#include <string>
#include <vector>

struct zorvDicomFileFacts;

// A file's texts in the character sets its Specific Character Set
// (0008,0005) declares, decoded into UTF-8 by the C library's converters
// (iconv): the single-byte sets, their ISO 2022 forms with the code
// extensions of the multi-byte sets for Japanese, Korean and Chinese,
// UTF-8, GB18030 and GBK. The first value of the element names the sets a
// text starts in; where an escape sequence invoked another, the first
// value's are active again at each value, at a line end or any other
// control character, and at each component and component group of a
// person's name.
class zorvCharacterSet {
public:
    // How the texts of a value representation are written.
    enum class Kind {
        // CS, DA, UI, numbers...: the default repertoire (ASCII) only.
        DEFAULT,
        // SH, LO, UC: values in the declared sets, a backslash between two.
        TEXT,
        // ST, LT, UT: one value, in which a backslash is a character.
        LONG_TEXT,
        // PN: values of up to three component groups (alphabetic,
        // ideographic, phonetic) between '=', of components between '^'.
        PERSON_NAME
    };
    // The kind of a value representation ("LO"); DEFAULT for the others.
    static Kind kindOf(const char vr[2]);

    // The sets that the value of a Specific Character Set (as stored:
    // padded, several values between backslashes) declares; absent or
    // empty, the default repertoire.
    explicit zorvCharacterSet(const std::string& specificCharacterSet = std::string());
    // Those of a walked file.
    static zorvCharacterSet of(const zorvDicomFileFacts& facts);

    struct Text {
        std::string utf8;
        // Every byte that is no character of the set it is written in was
        // shown as U+FFFD, and this is false.
        bool valid = true;
    };
    // A value as stored, whole: values, delimiters and padding kept.
    Text decode(const std::string& bytes, Kind kind) const;

    // A term the standard does not define but whose letters and digits are
    // a defined term's ("ISO-IR 100"), read as that one.
    struct Respelt {
        std::string given;
        std::string taken;
    };
    const std::vector<Respelt>& respelt() const { return respelled; }
    // The terms that name no set the standard defines: a text starts in
    // the default repertoire where the first one does.
    const std::vector<std::string>& unknown() const { return unknownTerms; }
    // The terms as declared, without padding, for a message.
    const std::string& declared() const { return declaredTerms; }
    // The sets a text is read in, for a message: the declared terms, or
    // "ASCII" where none is declared or the first is unknown.
    std::string readAs() const { return declaredTerms.empty() || firstUnknown ? "ASCII" : declaredTerms; }

    // The UTF-8 of a character that could not be decoded.
    static const char* const REPLACEMENT;

    struct Designation;

private:
    Text decodeWhole(const std::string& bytes) const;
    Text decodeExtended(const std::string& bytes, Kind kind) const;

    // The sets G0 and G1 a text starts with, or the one encoding of a set
    // without code extensions.
    const Designation* initialG0 = nullptr;
    const Designation* initialG1 = nullptr;
    const char* whole = nullptr;
    std::vector<Respelt> respelled;
    std::vector<std::string> unknownTerms;
    std::string declaredTerms;
    bool firstUnknown = false;
};

#endif
