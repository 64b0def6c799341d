#ifndef ZORV_CODESTREAM_CHECK_H
#define ZORV_CODESTREAM_CHECK_H

#include "zorvCodestreamHeader.h"
#include "zorvPixelLayout.h"
#include "zorvSampleConverter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class zorvAcquisition;
struct zorvDicomFileFacts;
struct zorvSeriesSlice;

// The compressed frames of a file held against its header, by what their
// codestreams say of themselves (zorvCodestreamHeader, read here from the
// file: the decoder runs in the DICOM helper, which is not trusted to say
// what it decoded). A stream of another size, samples or precision than
// the header gives would be decoded into the wrong image: the file is
// refused, naming both. A lossy stream wider than the stored bits may
// decode past the stored range: its values are clamped to it. A JPEG
// stream decodes to the colours its markers say it holds, whatever the
// Photometric Interpretation: the samples are taken as the stream holds
// them, with a warning.
class zorvCodestreamCheck {
public:
    // Every frame's codestream of fileName, whose walk gave facts; none
    // of a file of another transfer syntax.
    static zorvCodestreamCheck of(const std::string& fileName, const zorvDicomFileFacts& facts);

    // Why the streams are not the image the header describes, or nothing,
    // in words that follow the file's name.
    const std::string& refusal() const { return refused; }
    // The decoded samples' format and layout.
    zorvSampleConverter::Format decodedFormat(zorvSampleConverter::Format format) const;
    zorvPixelLayout decodedLayout(const zorvPixelLayout& layout) const;
    // The warning on a Photometric Interpretation the stream's markers
    // disagree with, of name and of more files of a series, or nothing.
    std::string colourWarning(const std::string& name, std::size_t more = 0) const;

    // The warning on values clamped of name and of more files of a series.
    static std::string clampedWarning(const std::string& name, std::uint64_t values, std::size_t more = 0);
    // Both, told once of the slices of a series that gave them.
    static void warnOfSeries(zorvAcquisition& record, const std::vector<zorvSeriesSlice>& slices, std::size_t count);

private:
    zorvCodestreamHeader::Codec codec = zorvCodestreamHeader::NONE;
    std::string refused;
    // The widest precision of a lossy stream among the frames, 0 where
    // none is.
    unsigned lossyPrecision = 0;
    // What the first frame's markers say its colour is, against the
    // Photometric Interpretation.
    zorvCodestreamHeader::Colour colour = zorvCodestreamHeader::UNSAID;
    std::string colourMarker;
    std::string photometric;
};

#endif
