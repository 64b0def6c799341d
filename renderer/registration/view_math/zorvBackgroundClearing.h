#ifndef ZORV_ZORVBACKGROUNDCLEARING_H
#define ZORV_ZORVBACKGROUNDCLEARING_H

#include "ImgFormat.h"

#include <memory>
#include <vector>

class zorvAcquisition;

// The CPU half of the background removal that the registration 3D view runs
// before the engine: each depth map, seen along one axis of the volume,
// tells per pixel how far the line of sight travels through the box before
// the first voxel above the noise; every voxel in front of it is cleared in
// the working copy. Three maps clear a volume: along z from the first
// slice, and along y from the last row and from the first one.
class zorvBackgroundClearing {
public:
    enum Pass { AlongZ = 0, AlongYFromLastRow = 1, AlongYFromFirstRow = 2 };

    zorvBackgroundClearing() = delete;

    // The record of one volume for the engine, its working buffer a fresh
    // copy of the voxels, owned by the returned holder until the engine takes
    // it (release it into the record with takeWorkingBuffer).
    static ImgFormat describe(zorvAcquisition& volume, std::unique_ptr<unsigned char[]>& workingBuffer);

    // Map width and height (columns, rows) of a pass over the volume.
    static int mapWidth(const ImgFormat& volume, Pass pass);
    static int mapHeight(const ImgFormat& volume, Pass pass);

    // Clears the voxels in front of the depths of one map (rows from the
    // bottom, column fastest, each depth in [0, 1] of the depth axis). A
    // depth that gives more voxels than the axis holds is reported on the
    // standard output and clears the whole line; a map of the wrong size
    // clears nothing.
    static void clear(ImgFormat& volume, const std::vector<float>& depth, Pass pass);
};

#endif
