/*
 * Compares the headers of a file's compressed frames with the facts of its walk and keeps what
 * later steps need of the result. of() finds the fragment each frame begins in, reads that
 * stream's header and stops at the first mismatch with a refusal; otherwise it gathers the widest
 * lossy precision and the first frame's colour. decodedFormat(), decodedLayout() and
 * colourWarning() answer from those stored fields without opening the file again, so they belong
 * after of(), once refusal() is empty. warnOfSeries() turns the results of many slices into at
 * most two warnings.
 */
#include "zorvCodestreamCheck.h"

#include "zorvAcquisition.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"
#include "zorvSeriesSlice.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

using Fragment = zorvDicomFileFacts::Fragment;

// A JPEG 2000 stream of the syntax that allows loss may have been cut short
// of its last layers, of either wavelet.
const char* const J2K_LOSSY = "1.2.840.10008.1.2.4.91";

// The file's bytes, opened once for all of its frames.
class FragmentReader {
public:
    explicit FragmentReader(const std::string& fileName) : file(fileName, std::ios::binary) {}

    // The first length bytes of fragment (fewer where it is shorter);
    // empty where they cannot be read.
    std::vector<unsigned char> head(const Fragment& fragment, std::size_t length)
    {
        std::vector<unsigned char> bytes(std::min(length, fragment.length));
        // An earlier read that failed leaves its error bits on the shared stream, and seekg and
        // read would then fail for every later fragment as well.
        file.clear();
        file.seekg(std::streamoff(fragment.offset));
        // A read that ends early counts as failed and drops what it did get, so the zero bytes
        // left in the buffer are never taken for file content.
        if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
            bytes.clear();
        return bytes;
    }

private:
    std::ifstream file;
};

// The fragments the frames begin with: one a frame, as most files store
// them; else those a codestream begins in, where there is one of them for
// each frame; else, for one frame, its first. The Basic Offset Table is
// the first fragment.
std::vector<Fragment> frameStarts(FragmentReader& reader, const zorvDicomFileFacts& facts,
                                  zorvCodestreamHeader::Codec codec)
{
    const std::vector<Fragment>& fragments = facts.fragments;
    const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
    if (fragments.size() < 2)
        return {};
    // With 10 frames and 11 fragments, the first is the offset table and the other 10 are one
    // frame each, so none has to be read to find the starts.
    if (fragments.size() == frames + 1)
        return std::vector<Fragment>(fragments.begin() + 1, fragments.end());
    std::vector<Fragment> starts;
    for (auto fragment = fragments.begin() + 1; fragment != fragments.end(); ++fragment) {
        // The start of each fragment is enough here: one that merely continues a frame's stream is
        // not kept.
        const std::vector<unsigned char> bytes = reader.head(*fragment, 12);
        if (zorvCodestreamHeader::begins(codec, bytes.data(), bytes.size()))
            starts.push_back(*fragment);
    }
    if (starts.size() == frames)
        return starts;
    // Several frames whose starts cannot be told apart, say 3 frames with 5 starts found, give an
    // empty list, and of() then compares no stream.
    return frames == 1 ? std::vector<Fragment>{fragments[1]} : std::vector<Fragment>();
}

// A header is read from the first bytes of its fragment, and from more of
// them where it is longer (comments, tables): a header that does not end
// within a fragment is not read.
zorvCodestreamHeader headerOf(FragmentReader& reader, const Fragment& fragment)
{
    zorvCodestreamHeader header;
    // A second, longer read happens only when the first was filled and gave no header. A fragment
    // of 3000 bytes fills less than 4096, so it ends the loop at once, as does a failed read,
    // which comes back empty.
    for (const std::size_t length : {std::size_t(4096), std::size_t(65536)}) {
        const std::vector<unsigned char> bytes = reader.head(fragment, length);
        header = zorvCodestreamHeader::read(bytes.data(), bytes.size());
        if (header.codec != zorvCodestreamHeader::NONE || bytes.size() < length)
            break;
    }
    return header;
}

std::string dimensionsText(unsigned columns, unsigned rows)
{
    return std::to_string(columns) + " x " + std::to_string(rows);
}

// What a stream holds that its file's header does not give, or nothing.
std::string disagreement(const zorvCodestreamHeader& stream, const zorvDicomFileFacts& facts)
{
    const bool columnsKnown = facts.columns >= 0;
    const bool rowsKnown = facts.rows >= 0;
    // A negative size means the file gives none. It is not compared, and the message fills it in
    // from the stream: with Columns unknown, Rows 512 and a stream of 256 x 256, it reads "256 x
    // 256 voxels where the file gives 256 x 512".
    if ((columnsKnown && stream.columns != unsigned(facts.columns)) ||
        (rowsKnown && stream.rows != unsigned(facts.rows)))
        return dimensionsText(stream.columns, stream.rows) + " voxels where the file gives " +
               dimensionsText(columnsKnown ? unsigned(facts.columns) : stream.columns,
                              rowsKnown ? unsigned(facts.rows) : stream.rows) +
               " (Columns, Rows)";
    const unsigned samples = unsigned(zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1));
    if (stream.components != samples)
        return std::to_string(stream.components) + " samples per pixel where the file gives " +
               std::to_string(samples) + " (Samples per Pixel)";
    // The limit is the allocated size, not the stored one: a 16-bit stream in a file of 16 bits
    // allocated and 12 stored passes here, and decodedFormat() deals with the excess if it is
    // lossy. A 12-bit stream in 8 allocated bits is refused.
    if (facts.bitsAllocated > 0 && stream.precision > unsigned(facts.bitsAllocated))
        return "samples of " + std::to_string(stream.precision) + " bits where the file gives " +
               std::to_string(facts.bitsAllocated) + " (Bits Allocated)";
    return std::string();
}

// Both terms must match exactly. Any other, YBR_RCT for one, is no YBR here, so decodedLayout()
// leaves its layout alone and no warning is given.
bool declaresYbr(const std::string& photometric)
{
    return photometric == "YBR_FULL" || photometric == "YBR_FULL_422";
}

} // namespace

zorvCodestreamCheck zorvCodestreamCheck::of(const std::string& fileName, const zorvDicomFileFacts& facts)
{
    zorvCodestreamCheck check;
    check.codec = zorvCodestreamHeader::codecOf(facts.transferSyntax);
    // Uncompressed files leave with the default fields: an empty refusal, precision 0 and colour
    // UNSAID, with which the other methods change nothing and warn of nothing.
    if (check.codec == zorvCodestreamHeader::NONE || !facts.encapsulated)
        return check;
    FragmentReader reader(fileName);
    const std::vector<Fragment> starts = frameStarts(reader, facts, check.codec);
    const char* const codecName = zorvCodestreamHeader::nameOf(check.codec);
    for (std::size_t frame = 0; frame < starts.size(); ++frame) {
        const zorvCodestreamHeader stream = headerOf(reader, starts[frame]);
        // A header that could not be read is no ground for refusal: the frame is passed over and
        // the rest are still compared.
        if (stream.codec == zorvCodestreamHeader::NONE)
            continue;
        const std::string differs = disagreement(stream, facts);
        if (!differs.empty()) {
            check.refused = (starts.size() == 1 ? "its " + std::string(codecName) + " stream holds "
                                                : "the " + std::string(codecName) + " stream of its frame " +
                                                      std::to_string(frame + 1) + " holds ") +
                            differs;
            // The photometric text is still empty at this point, so a refused check gives neither
            // a colour warning nor a changed layout.
            return check;
        }
        // The maximum over all frames is kept, since one format serves the whole file: lossy
        // frames of 12 and 14 bits give 14.
        if (stream.lossy || facts.transferSyntax == J2K_LOSSY)
            check.lossyPrecision = std::max(check.lossyPrecision, stream.precision);
        // Later frames never replace the colour. If the first frame's header was not read, it
        // stays UNSAID even when others name one.
        if (frame == 0) {
            check.colour = stream.colour();
            check.colourMarker = stream.colourMarker();
        }
    }
    check.photometric = zorvDicomWalkedFile::photometricOf(facts);
    return check;
}

zorvSampleConverter::Format zorvCodestreamCheck::decodedFormat(zorvSampleConverter::Format format) const
{
    // With 12 bits stored, a lossy precision of 16 is passed on to the converter, while 12 or less
    // leaves the format as it came. A precision of 0, for no lossy stream, never passes the test.
    if (lossyPrecision > format.bitsStored)
        format.lossyPrecision = lossyPrecision;
    return format;
}

zorvPixelLayout zorvCodestreamCheck::decodedLayout(const zorvPixelLayout& layout) const
{
    // The markers win over the header in both directions. A colour left UNSAID matches neither
    // case and keeps the header's layout.
    if (colour == zorvCodestreamHeader::RGB && declaresYbr(photometric))
        return layout.withLuminanceAndChroma(false);
    if (colour == zorvCodestreamHeader::YBR && photometric == "RGB")
        return layout.withLuminanceAndChroma(true);
    return layout;
}

std::string zorvCodestreamCheck::colourWarning(const std::string& name, std::size_t more) const
{
    // These are the two conditions of decodedLayout(). Change them together, or the samples would
    // be taken in another layout without a warning, or the other way round.
    const bool rgbInYbr = colour == zorvCodestreamHeader::RGB && declaresYbr(photometric);
    const bool ybrInRgb = colour == zorvCodestreamHeader::YBR && photometric == "RGB";
    if (!rgbInYbr && !ybrInRgb)
        return std::string();
    return "The Photometric Interpretation of " + name + " is " + photometric + ", where its " +
           zorvCodestreamHeader::nameOf(codec) + " stream holds " +
           (rgbInYbr ? "RGB" : "luminance and chroma (YCbCr)") + " by its markers (" + colourMarker + ")" +
           (more ? ", as do those of " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
                       " of this series"
                 : std::string()) +
           ": the colours are shown as the stream holds them.";
}

std::string zorvCodestreamCheck::clampedWarning(const std::string& name, std::uint64_t values, std::size_t more)
{
    return "The lossy compression of " + name + " decodes " + std::to_string(values) +
           (values == 1 ? " value" : " values") + " past the range of its Bits Stored" +
           (more ? ", as does that of " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
                       " of this series"
                 : std::string()) +
           ": they are clamped to that range.";
}

void zorvCodestreamCheck::warnOfSeries(zorvAcquisition& record, const std::vector<zorvSeriesSlice>& slices,
                                       std::size_t count)
{
    // Only the first count slices are looked at, so count must not exceed the size of the vector.
    const auto end = slices.begin() + long(count);
    const auto clamps = [](const zorvSeriesSlice& slice) { return slice.range.clamped > 0; };
    const auto firstClamped = std::find_if(slices.begin(), end, clamps);
    // The count starts after the named slice so that it is not counted twice: if slices 3, 7 and 9
    // clamp values, the warning names slice 3, gives that slice's number of values and adds "2
    // more files".
    if (firstClamped != end)
        record.addLoadWarning(clampedWarning(firstClamped->entry->name, firstClamped->range.clamped,
                                             std::size_t(std::count_if(firstClamped + 1, end, clamps))));
    // Only whether a warning exists matters here, so an empty name does; the real one is put in
    // below for the first slice found.
    const auto recoloured = [](const zorvSeriesSlice& slice) {
        return !slice.codestreams.colourWarning(std::string()).empty();
    };
    const auto firstRecoloured = std::find_if(slices.begin(), end, recoloured);
    if (firstRecoloured != end)
        record.addLoadWarning(firstRecoloured->codestreams.colourWarning(
            firstRecoloured->entry->name, std::size_t(std::count_if(firstRecoloured + 1, end, recoloured))));
}
