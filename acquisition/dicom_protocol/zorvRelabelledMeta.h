#ifndef ZORV_RELABELLED_META_H
#define ZORV_RELABELLED_META_H

#include <string>

// A file's content with its meta information's Transfer Syntax UID
// rewritten to Explicit VR Little Endian (and its group length to match),
// for a data set written in explicit VR under a meta information that
// names implicit VR: GDCM reads such a file as named, and fails on it.
class zorvRelabelledMeta {
public:
    // The content relabelled; empty where its meta information holds no
    // Transfer Syntax UID to rewrite.
    static std::string explicitLittleEndian(const std::string& content);
};

#endif
