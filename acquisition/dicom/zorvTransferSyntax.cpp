/*
 * Answers from one constant table what a transfer syntax UID is called, whether its pixel data is
 * decoded, and in what words a file is refused. nameOf and decoded both look the UID up through
 * find, and refusalOf is built from these two, so changing a row changes all three answers.
 * encapsulatedRefusalOf is a separate check with its own list of native syntaxes, taking only the
 * name from the table. An empty string from either refusal means that this one check has no
 * objection, so neither stands in for the other.
 */
#include "zorvTransferSyntax.h"

#include "zorvDicomText.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. The search goes by uid alone and stops at the first match, so a second row
// for the same UID would never be reached; the order of the rows has no other effect.
struct Syntax {
    const char* uid;
    const char* name;
    // False keeps a syntax known by name yet refused, so that the refusal can say "JPEG XL" rather
    // than "an unknown transfer syntax". Turning it to true only lifts the refusal; it brings no
    // decoder with it.
    bool decoded;
};

// The standard's names, shortened where they end in "Image Compression"
// and "(Lossless Only)" to read in a sentence.
// clang-format off
const Syntax SYNTAXES[] = {
    {"1.2.840.10008.1.2", "Implicit VR Little Endian", true},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian", true},
    {"1.2.840.10008.1.2.1.98", "Encapsulated Uncompressed Explicit VR Little Endian", false},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", true},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian", true},
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline (Process 1)", true},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended (Process 2 & 4)", true},
    {"1.2.840.10008.1.2.4.52", "JPEG Extended (Process 3 & 5)", true},
    {"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection, Non-Hierarchical (Process 6 & 8)", true},
    {"1.2.840.10008.1.2.4.54", "JPEG Spectral Selection, Non-Hierarchical (Process 7 & 9)", false},
    {"1.2.840.10008.1.2.4.55", "JPEG Full Progression, Non-Hierarchical (Process 10 & 12)", true},
    {"1.2.840.10008.1.2.4.56", "JPEG Full Progression, Non-Hierarchical (Process 11 & 13)", false},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless, Non-Hierarchical (Process 14)", true},
    {"1.2.840.10008.1.2.4.58", "JPEG Lossless, Non-Hierarchical (Process 15)", false},
    {"1.2.840.10008.1.2.4.59", "JPEG Extended, Hierarchical (Process 16 & 18)", false},
    {"1.2.840.10008.1.2.4.60", "JPEG Extended, Hierarchical (Process 17 & 19)", false},
    {"1.2.840.10008.1.2.4.61", "JPEG Spectral Selection, Hierarchical (Process 20 & 22)", false},
    {"1.2.840.10008.1.2.4.62", "JPEG Spectral Selection, Hierarchical (Process 21 & 23)", false},
    {"1.2.840.10008.1.2.4.63", "JPEG Full Progression, Hierarchical (Process 24 & 26)", false},
    {"1.2.840.10008.1.2.4.64", "JPEG Full Progression, Hierarchical (Process 25 & 27)", false},
    {"1.2.840.10008.1.2.4.65", "JPEG Lossless, Hierarchical (Process 28)", false},
    {"1.2.840.10008.1.2.4.66", "JPEG Lossless, Hierarchical (Process 29)", false},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, Non-Hierarchical, First-Order Prediction (Process 14 [Selection Value 1])", true},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless", true},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Lossy (Near-Lossless)", true},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Lossless", true},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000", true},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Lossless", true},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component", true},
    {"1.2.840.10008.1.2.4.94", "JPIP Referenced", false},
    {"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", false},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile / Main Level", false},
    {"1.2.840.10008.1.2.4.100.1", "Fragmentable MPEG2 Main Profile / Main Level", false},
    {"1.2.840.10008.1.2.4.101", "MPEG2 Main Profile / High Level", false},
    {"1.2.840.10008.1.2.4.101.1", "Fragmentable MPEG2 Main Profile / High Level", false},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile / Level 4.1", false},
    {"1.2.840.10008.1.2.4.102.1", "Fragmentable MPEG-4 AVC/H.264 High Profile / Level 4.1", false},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible High Profile / Level 4.1", false},
    {"1.2.840.10008.1.2.4.103.1", "Fragmentable MPEG-4 AVC/H.264 BD-compatible High Profile / Level 4.1", false},
    {"1.2.840.10008.1.2.4.104", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 2D Video", false},
    {"1.2.840.10008.1.2.4.104.1", "Fragmentable MPEG-4 AVC/H.264 High Profile / Level 4.2 For 2D Video", false},
    {"1.2.840.10008.1.2.4.105", "MPEG-4 AVC/H.264 High Profile / Level 4.2 For 3D Video", false},
    {"1.2.840.10008.1.2.4.105.1", "Fragmentable MPEG-4 AVC/H.264 High Profile / Level 4.2 For 3D Video", false},
    {"1.2.840.10008.1.2.4.106", "MPEG-4 AVC/H.264 Stereo High Profile / Level 4.2", false},
    {"1.2.840.10008.1.2.4.106.1", "Fragmentable MPEG-4 AVC/H.264 Stereo High Profile / Level 4.2", false},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile / Level 5.1", false},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile / Level 5.1", false},
    {"1.2.840.10008.1.2.4.110", "JPEG XL Lossless", false},
    {"1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression", false},
    {"1.2.840.10008.1.2.4.112", "JPEG XL", false},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless", false},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options Lossless", false},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000", false},
    {"1.2.840.10008.1.2.4.204", "JPIP HTJ2K Referenced", false},
    {"1.2.840.10008.1.2.4.205", "JPIP HTJ2K Referenced Deflate", false},
    {"1.2.840.10008.1.2.5", "RLE Lossless", true},
    {"1.2.840.10008.1.2.6.1", "RFC 2557 MIME encapsulation", false},
    {"1.2.840.10008.1.2.6.2", "XML Encoding", false},
    {"1.2.840.10008.1.2.7.1", "SMPTE ST 2110-20 Uncompressed Progressive Active Video", false},
    {"1.2.840.10008.1.2.7.2", "SMPTE ST 2110-20 Uncompressed Interlaced Active Video", false},
    {"1.2.840.10008.1.2.7.3", "SMPTE ST 2110-30 PCM Digital Audio", false},
    {"1.2.840.10008.1.2.8.1", "Deflated Image Frame Compression", false},
    {"1.2.840.10008.1.20", "Papyrus 3 Implicit VR Little Endian", true},
    // Private syntaxes GDCM reads: one vendor's implicit VR big endian and
    // another's CT encoding.
    {"1.2.840.113619.5.2", "Implicit VR Big Endian (GE private)", true},
    {"1.3.46.670589.33.1.4.1", "Philips private CT encoding", true},
};
// clang-format on

const Syntax* find(const std::string& uid)
{
    // The whole UID has to match, character for character: "1.2.840.10008.1.2.4.100" does not find
    // the row of "1.2.840.10008.1.2.4.100.1", and a UID with padding left at its end counts as
    // unknown.
    const auto found =
        std::find_if(std::begin(SYNTAXES), std::end(SYNTAXES), [&](const Syntax& syntax) { return uid == syntax.uid; });
    // The result points into the constant table, so it stays valid and is not the caller's to
    // free. Null stands for a UID without a row, which callers must test before they read a field.
    return found == std::end(SYNTAXES) ? nullptr : found;
}

} // namespace

std::string zorvTransferSyntax::nameOf(const std::string& uid)
{
    const Syntax* syntax = find(uid);
    return syntax ? syntax->name : std::string();
}

bool zorvTransferSyntax::decoded(const std::string& uid)
{
    const Syntax* syntax = find(uid);
    // An empty UID passes although it has no row. A UID that is given but has no row is not
    // decoded, the null test coming before the flag is read. So "1.2.840.10008.1.2.5" gives true,
    // while "1.2.840.10008.1.2.4.110" and an unlisted UID give false.
    return uid.empty() || (syntax && syntax->decoded);
}

std::string zorvTransferSyntax::refusalOf(const std::string& uid)
{
    // This also lets an empty UID through, so the message below always has a UID to show.
    if (decoded(uid))
        return std::string();
    // Two kinds of UID get here: one whose row is marked as not decoded, which has a name, and one
    // without a row, whose name is empty and is replaced by general words.
    const std::string name = nameOf(uid);
    return "it is stored as " + (name.empty() ? "an unknown transfer syntax" : name) + " (" +
           zorvDicomText::valueInMessage(uid) + "), which this viewer does not decode";
}

std::string zorvTransferSyntax::encapsulatedRefusalOf(const std::string& uid, bool encapsulated)
{
    // Each of these has a row marked as decoded, so refusalOf accepts them and only this check
    // objects to fragments. One added here needs a row too, or the message lacks its name.
    // "1.2.840.10008.1.2.1.98" is left out because fragments are proper to it; refusalOf turns it
    // away.
    static const char* const NATIVE[] = {"1.2.840.10008.1.2",   "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.1.99",
                                         "1.2.840.10008.1.2.2", "1.2.840.10008.1.20",  "1.2.840.113619.5.2"};
    // The elements are compared with a std::string, so by their text and not by pointer. Fragments
    // under a compressed syntax, an unknown UID or an empty one raise no objection here.
    if (!encapsulated || std::find(std::begin(NATIVE), std::end(NATIVE), uid) == std::end(NATIVE))
        return std::string();
    // The UID can go into the message as it is, since it equals one of the literals above.
    return "its Pixel Data is encapsulated, in fragments as compressed data is stored, but its transfer syntax, " +
           nameOf(uid) + " (" + uid + "), stores the samples as they are: what its fragments hold is not known";
}
