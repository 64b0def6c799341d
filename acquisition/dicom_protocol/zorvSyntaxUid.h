#ifndef ZORV_SYNTAX_UID_H
#define ZORV_SYNTAX_UID_H

// The transfer syntaxes whose UIDs decide how the readers of this library
// walk a data set's elements: written once, so that every reader names the
// same syntax by the same value.
struct zorvSyntaxUid {
    static constexpr const char* IMPLICIT_LITTLE = "1.2.840.10008.1.2";
    static constexpr const char* EXPLICIT_LITTLE = "1.2.840.10008.1.2.1";
    static constexpr const char* EXPLICIT_BIG = "1.2.840.10008.1.2.2";
    static constexpr const char* DEFLATED = "1.2.840.10008.1.2.1.99";
};

#endif
