#ifndef ZORV_RELABELLED_META_H
#define ZORV_RELABELLED_META_H

#include <string>

// A file's content with its meta information's Transfer Syntax UID
// rewritten (and its group length to match), for a data set written in
// another syntax than its meta information names (explicit VR under one
// naming implicit VR, or the reverse): GDCM reads such a file as named,
// and fails on it.
class zorvRelabelledMeta {
public:
    // The content relabelled as syntaxUid; empty where its meta
    // information holds no Transfer Syntax UID to rewrite.
    static std::string naming(const std::string& content, const std::string& syntaxUid);
};

#endif
