#ifndef ZORV_DICOM_HELPER_REPLY_CHECK_H
#define ZORV_DICOM_HELPER_REPLY_CHECK_H

#include <cstddef>
#include <string>

struct zorvDicomFileFacts;
struct zorvDicomHeader;

// What the loader takes from a DICOM helper's reply only after checking
// it: the helper parses untrusted bytes and may have been taken over by
// them. The loader's own reading of the file (its walk) decides every value
// it records or shows; of the helper's answer it takes the decoded
// samples, and the answer must fit its reading. Where the file gives no
// value of its own (GDCM's geometry of a file without Image Position, say),
// GDCM's stands in only as far as the file bears it out. Every refusal
// says that the reader's answer does not fit the file and names the
// element; the helper's texts reach the user only bounded and printable.
class zorvDicomHelperReplyCheck {
public:
    // Why header does not fit the file the walk read, or nothing: the
    // image's columns, rows, frames and samples (zorvDicomImageDescription),
    // the type, sign and photometric interpretation of the samples, the
    // pixel data's encoding, length and byte order, the media storage its
    // SOP class names, and every attribute the loader reads (value and
    // value representation) must be the file's, where the walk found them.
    // Of a file read without its pixel data (withPixelData false), GDCM
    // holds no value of it to check.
    static std::string disagreement(const zorvDicomHeader& header, const zorvDicomFileFacts& walked,
                                    bool withPixelData = true);

    // Where a file lacks the elements the loader places its image by, the
    // spacing, origin and direction cosines GDCM derived (by the rules of
    // the file's SOP class) stand in; each must then be one that GDCM's
    // rules can derive from the file: a pair of spacings, an origin or a
    // set of direction cosines an element of the walk gives as a whole, or
    // GDCM's default where the file holds none (spacing 1, origin 0, the
    // rows along x and the columns along y). Why one is not, or nothing.
    // The spacing across the image (between columns and rows) and along it
    // (between frames) are checked apart, as the loader may take one from
    // the file and the other from GDCM.
    static std::string unconfirmedSpacing(const zorvDicomHeader& header, const zorvDicomFileFacts& walked, bool across,
                                          bool along);
    static std::string unconfirmedOrigin(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);
    static std::string unconfirmedOrientation(const zorvDicomHeader& header, const zorvDicomFileFacts& walked);

    // What the loader says of a file its own reading found sound when the
    // reader failed on it: the reader's words, quoted as the reader's and
    // escaped (bounded, printable, its quotes and backslashes marked), never
    // as a fault of the file.
    static std::string readerFailure(const std::string& words);
    // The same where the reader read no image from the file.
    static const char* const READ_NO_IMAGE;

    // text cut to at most limit characters, every character outside
    // printable ASCII (line ends, escape codes, bytes of other encodings)
    // shown as '?', and "..." where it was cut.
    static std::string printable(const std::string& text, std::size_t limit = MAX_TEXT);
    static constexpr std::size_t MAX_TEXT = 200;
};

#endif
