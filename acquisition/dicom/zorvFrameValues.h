#ifndef ZORV_FRAME_VALUES_H
#define ZORV_FRAME_VALUES_H

#include "zorvDicomFileFacts.h"
#include "zorvSampleConverter.h"
#include "zorvVolumeScale.h"

#include <cstddef>
#include <string>
#include <vector>

// The values a file gives each of its frames, as the loader's own walk
// read them: a frame's own functional groups hold over those its frames
// share, which hold over the data set's top level. A slice of a series is
// the one frame of its file.
class zorvFrameValues {
public:
    using Value = zorvDicomFileFacts::Value;
    using Geometry = zorvDicomFileFacts::FrameGeometry;

    // Frame k's value of an attribute of the functional groups: its own,
    // else the one all frames share, else topLevel.
    static const Value& of(const zorvDicomFileFacts& facts, std::size_t k, Value Geometry::*field,
                           const Value& topLevel);
    // Present with a value that is more than padding.
    static bool hasValue(const Value& value);

    // What the standard gives a file without a rescale.
    static zorvSampleConverter::Rescale noRescale() { return {1.0, 0.0}; }
    // Frame k's rescale as the file gives it; a value the file gives
    // nowhere stays the given one.
    static zorvSampleConverter::Rescale rescaleOf(const zorvDicomFileFacts& facts, std::size_t k,
                                                  zorvSampleConverter::Rescale given);
    // The record's rescale values must be numbers of single precision, a
    // slope of 0 would make every voxel its intercept, and one beyond what
    // any modality measures means nothing (zorvRescaleRules): each refuses
    // the load, naming the part (a file, or a frame of one).
    static void checkRescale(const zorvSampleConverter::Rescale& rescale, const std::string& part);
    // Why the parts of a volume (named) have no scale of their voxels:
    // 8-bit voxels of several rescales that no one slope and intercept turn
    // into their true values, or true values beyond single precision. lead
    // begins the sentence that names two parts; whole names the volume.
    static std::string unscaled(const std::vector<zorvVolumeScale::Part>& parts, const std::vector<std::string>& names,
                                const std::string& lead, const std::string& whole, unsigned bytesPerVoxel);

    // The gdcm::PixelFormat scalar type of a file's samples, -1 for a size
    // the viewer takes none of.
    static int scalarTypeOf(const zorvDicomFileFacts& facts);
    // The frames of the file (one or more) are placed by its functional
    // groups.
    static bool placedByFrames(const zorvDicomFileFacts& facts) { return facts.functionalGroups; }
    // Some frame, or every frame, gives its Image Position.
    static bool givesAFramePosition(const zorvDicomFileFacts& facts);
    // Where GDCM finds the step between the frames of a multi-frame file
    // other than its Spacing Between Slices or Slice Thickness.
    static bool readsFrameStepElsewhere(const zorvDicomFileFacts& facts);
    // The Spacing Between Slices of a classic multi-frame file, when it is
    // a number other than 0 (negative where the frames run against the
    // normal); 0 otherwise.
    static double classicFrameStep(const zorvDicomFileFacts& facts);
    // The step a multi-frame file declares between its frames: Spacing
    // Between Slices, else Slice Thickness, of the first frame's Pixel
    // Measures or the data set; 0 when it gives neither.
    static double declaredFrameSpacing(const zorvDicomFileFacts& facts);
};

#endif
