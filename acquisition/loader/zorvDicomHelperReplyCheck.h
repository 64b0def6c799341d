#ifndef ZORV_DICOM_HELPER_REPLY_CHECK_H
#define ZORV_DICOM_HELPER_REPLY_CHECK_H

#include <cstddef>
#include <string>

struct zorvDicomFileFacts;
struct zorvDicomHeader;

// What the loader takes from a DICOM helper's reply only after checking
// it: the helper parses untrusted bytes and may have been taken over by
// them, so its header must agree with the loader's own reading of the
// file, and its texts reach the user only bounded and printable.
class zorvDicomHelperReplyCheck
{
public:
    // Why header cannot describe the file the walk read as walked, or
    // nothing: its columns, rows and frames must be the ones the file
    // gives, wherever the walk found them. (The pixel format is GDCM's to
    // mend: it gives ARGB four samples, say, whatever the file says.)
    static std::string disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);

    // text cut to at most limit characters, every character outside
    // printable ASCII (line ends, escape codes, bytes of other encodings)
    // shown as '?', and "..." where it was cut.
    static std::string printable(const std::string& text, std::size_t limit = MAX_TEXT);
    static constexpr std::size_t MAX_TEXT = 200;
};

#endif
