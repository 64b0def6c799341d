#ifndef ZORV_CSA_HEADER_H
#define ZORV_CSA_HEADER_H

#include <cstddef>
#include <string>
#include <vector>

// The CSA header one vendor keeps in private elements of its MR files (the
// CSA Image Header Info is (0029,xx10) of the creator "SIEMENS CSA
// HEADER"): a list of named elements, each with a VR, a value multiplicity
// and items of text. Two forms are read: "SV10", whose element count
// follows a signature of eight bytes, and the older one, which starts with
// the count. Both then hold, for each element, a name of 64 bytes, its
// value multiplicity, a VR of four bytes, a type number, its count of
// items and a marker, and, for each item, four words (the second its
// length) and the item's bytes padded to a multiple of four. Every count
// and length is checked against the bytes of the element before anything
// is read through it: a header that does not fit them is not read at all.
class zorvCsaHeader {
public:
    struct Element {
        std::string name;
        std::string vr;
        // Its values: the items up to its value multiplicity (all of them
        // where it gives none), each up to its first NUL, without the
        // blanks around it.
        std::vector<std::string> values;
    };

    static zorvCsaHeader read(const unsigned char* bytes, std::size_t length);

    // Why the bytes are no CSA header, in words that follow "it"; empty
    // where they are one.
    const std::string& fault() const { return why; }
    const std::vector<Element>& elements() const { return held; }
    // The first element of that name, or null.
    const Element* find(const std::string& name) const;

private:
    std::vector<Element> held;
    std::string why;
};

#endif
