#ifndef ZORV_FRAME_STACK_H
#define ZORV_FRAME_STACK_H

#include "zorvSeriesGeometry.h"

#include <cstddef>
#include <string>
#include <vector>

class zorvAcquisition;
class zorvKeptFrames;
struct zorvDicomFileHandle;

// The frames of the open multi-frame file as a volume. Those of a file with
// functional groups are a series of their own: each placed by its Plane
// Position, Plane Orientation and Pixel Measures, stacked in order along
// the normal (in the sense from the first stored frame to the last, so that
// a file stored in order loads as it is stored) and held to the rules of a
// series' slices. Those of a file that gives no place in the patient at
// all are stacked as stored, with the warning a series without positions
// has. Planar NM views are no slices of one volume.
class zorvFrameStack {
public:
    // kept: the file's frames that make its volume.
    zorvFrameStack(const zorvDicomFileHandle& file, const std::string& fileName, const zorvKeptFrames& kept);

    // The order in which the record's stored frames stack (empty where the
    // file's functional groups do not place them), the record's origin,
    // step and normal set from them; refuses frames that are no one grid.
    std::vector<std::size_t> order(zorvAcquisition& record) const;
    // The stored frames of the record's buffer put in that order.
    static void stack(zorvAcquisition& record, const std::vector<std::size_t>& order);
    // Of planar views the first is shown, as the picture it is, and the
    // load says what was left.
    void keepFirstOfPlanarViews(zorvAcquisition& record) const;
    // The record's origin, step and normal set from the first of frames
    // stacked along the normal and the verdict on their grid.
    static void place(zorvAcquisition& record, const zorvSeriesGeometry::Slice& first,
                      const zorvSeriesGeometry::Verdict& verdict);

private:
    // The record's frames stacked as stored, where nothing places them.
    void warnUnplaced(zorvAcquisition& record) const;

    const zorvDicomFileHandle& file;
    const std::string fileName;
    const zorvKeptFrames& kept;
};

#endif
