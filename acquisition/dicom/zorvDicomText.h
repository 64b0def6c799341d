#ifndef ZORV_DICOM_TEXT_H
#define ZORV_DICOM_TEXT_H

#include <string>

// A file's value as the loader's messages quote it: without its padding or
// control characters, and cut where a malformed one runs long.
class zorvDicomText {
public:
    // A value of the default repertoire (a UID, a code, numbers) as stored:
    // a byte outside ASCII is none of its characters and is shown as
    // U+FFFD.
    static std::string valueInMessage(const std::string& value);
    // A text already decoded into UTF-8 by its character set
    // (zorvCharacterSet).
    static std::string textInMessage(const std::string& text);
};

#endif
