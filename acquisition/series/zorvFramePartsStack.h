#ifndef ZORV_FRAME_PARTS_STACK_H
#define ZORV_FRAME_PARTS_STACK_H

#include "zorvDicomWalkedFile.h"
#include "zorvSeriesGeometry.h"
#include "zorvVoxelPlacement.h"

#include <functional>
#include <string>
#include <vector>

class zorvAcquisition;
class zorvDicomProcessor;

// The frames of a series' parts (zorvFrameParts) stacked into one volume:
// each part read as it is stored (zorvDicomProcessor::processFramesOfPart)
// and its frames copied to their places along the normal as soon as it is
// in, so that no more than the volume and one part are held; the frames of
// all parts are then held to the rules of one grid (zorvSeriesGeometry),
// which place the volume, and put on one scale.
class zorvFramePartsStack {
public:
    // Publishes a step of the load (its label and the fraction done).
    using Progress = std::function<void(const std::string&, float)>;

    // parts: in the order of their frames; passedOver: the series' files
    // the load passed over. Fills the record with the stacked volume, to
    // be reoriented as the returned placement says.
    static zorvVoxelPlacement stack(zorvDicomProcessor& processor, zorvAcquisition& record,
                                    const std::vector<const zorvDicomWalkedFile*>& parts,
                                    const std::vector<zorvSeriesGeometry::Slice>& passedOver, const Progress& progress);
};

#endif
