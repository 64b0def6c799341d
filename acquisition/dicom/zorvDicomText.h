#ifndef ZORV_DICOM_TEXT_H
#define ZORV_DICOM_TEXT_H

#include <string>

// A file's value as the loader's messages quote it.
class zorvDicomText {
public:
    // Without its padding or control characters, and cut where a malformed
    // one runs long.
    static std::string valueInMessage(const std::string& value);
};

#endif
