#ifndef ZORV_FRAME_PARTS_H
#define ZORV_FRAME_PARTS_H

#include "zorvDicomWalkedFile.h"
#include "zorvSeriesGeometry.h"

#include <cstddef>
#include <string>
#include <vector>

// The files of several frames of a series that together hold one volume:
// the parts of a concatenation (one instance whose frames are split over
// files that share a Concatenation UID, numbered by their In-concatenation
// Number, each giving the frames before it as its Concatenation Frame
// Offset Number), or enhanced files whose frames, each placed by its
// functional groups, lie in one orientation at positions no two files
// share (a stack written a few slices a file). Files that share positions
// are volumes of their own (time points, diffusion weightings), and no
// parts. The parts' frames stack by their positions wherever they give
// them, else in the order of the concatenation. A part missing from a
// concatenation (by its number, its Total Number or a gap in the frame
// offsets) is named in a warning, and the frames there are loaded; parts
// whose numbers or offsets contradict each other are refused. It reads
// nothing but the scan's facts.
class zorvFrameParts {
public:
    using Entry = zorvDicomWalkedFile;

    // files: a series' files, in the order of their sort keys.
    explicit zorvFrameParts(const std::vector<const Entry*>& files);

    // Whether the files are parts of one volume.
    bool oneVolume() const { return isOneVolume; }
    // The parts in the order of their frames: by In-concatenation Number,
    // else as given.
    const std::vector<const Entry*>& parts() const { return ordered; }
    // Why the parts cannot stack, in words that follow the load's prefix;
    // empty where they can.
    const std::string& refusal() const { return refused; }
    // What is missing of the volume.
    const std::vector<std::string>& warnings() const { return said; }

    // The frames of the parts, as many as stack.
    static std::size_t framesOf(const std::vector<const Entry*>& parts);
    // Every frame of the parts, in their order, as the geometry check
    // names and places it ("frame 2 of a.dcm").
    static std::vector<zorvSeriesGeometry::Slice> slicesOf(const std::vector<const Entry*>& parts);
    // The frames of parts in the geometry check's messages.
    static const zorvSeriesGeometry::Wording WORDING;
    // Why the frames of the parts are no one grid (zorvSeriesGeometry),
    // stacked along the normal of the first frame's orientation; empty
    // where they are.
    static std::string gridFault(const std::vector<const Entry*>& parts);

private:
    bool concatenated(const std::vector<const Entry*>& files);
    void checkConcatenation();
    bool stackedApart(const std::vector<const Entry*>& files) const;

    bool isOneVolume = false;
    std::vector<const Entry*> ordered;
    std::string refused;
    std::vector<std::string> said;
};

#endif
