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
    // gives, wherever the walk found them, its type of samples the one its
    // own pixel format makes, and the elements the loader reads must carry
    // the value representations the file stores them with. (The pixel
    // format is GDCM's to mend: it gives ARGB four samples, say, whatever
    // the file says.)
    static std::string disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);

    // Where a file lacks the elements the loader places its image by, the
    // spacing, origin and direction cosines GDCM derived (by the rules of
    // the file's SOP class) stand in; each of them must then be one that
    // GDCM's rules can derive from the file: a value of an element the
    // walk kept for it, or GDCM's default where the file holds none
    // (spacing 1, origin 0, the rows along x and the columns along y). Why
    // one is not, or nothing. The spacing across the image (between
    // columns and rows) and along it (between frames) are checked apart,
    // as the loader may take one from the file and the other from GDCM.
    static std::string unconfirmedSpacing(const zorvDicomHeader& header, const zorvDicomFileFacts& walked,
                                          bool across, bool along);
    static std::string unconfirmedOrigin(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);
    static std::string unconfirmedOrientation(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);

    // text cut to at most limit characters, every character outside
    // printable ASCII (line ends, escape codes, bytes of other encodings)
    // shown as '?', and "..." where it was cut.
    static std::string printable(const std::string& text, std::size_t limit = MAX_TEXT);
    static constexpr std::size_t MAX_TEXT = 200;
};

#endif
