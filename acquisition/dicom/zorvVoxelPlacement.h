#ifndef ZORV_VOXEL_PLACEMENT_H
#define ZORV_VOXEL_PLACEMENT_H

#include "zorvReorientImageVolumeToLPS.h"
#include "zorvSampleConverter.h"

#include <cstddef>
#include <cstdint>

class zorvAcquisition;

// Where the slices of a volume (the files of a series, the frames of a
// multi-frame file) go as they are converted: straight to where the
// reorientation to LPS would move them, so that the volume is never held
// twice, or, where no plan is made, one after the other, to be reoriented
// once they are all in. Its operations are free of shared state: slices
// are placed from several threads at once.
class zorvVoxelPlacement {
public:
    // The slices are placed as the record's geometry will be reoriented;
    // its dimensions and direction cosines must be final.
    void planFor(const zorvAcquisition& record);
    bool planned() const { return isPlanned; }
    const zorvReorientImageVolumeToLPS::Plan& plan() const { return reorientation; }
    // Whether slices land elsewhere than one after the other.
    bool scatters() const;
    // Where slice z's converted samples go, offset bytes into the stacked
    // volume: there, or this thread's scratch when the plan scatters the
    // slice (place then puts it).
    char* destination(char* volume, std::uint64_t offset, std::size_t length) const;
    void place(const char* converted, std::size_t z, char* volume) const;
    // Slice z's values, offset bytes into the stacked volume, mapped onto
    // the volume's scale wherever the placement put them.
    void map(char* volume, const zorvSampleConverter::Format& format, const zorvSampleConverter::Mapping& mapping,
             std::size_t z, std::uint64_t offset, std::size_t length) const;
    // The record put in LPS order: its geometry only, where the slices were
    // placed so, its voxels as well otherwise.
    void reorient(zorvAcquisition& record) const;

private:
    bool isPlanned = false;
    zorvReorientImageVolumeToLPS::Plan reorientation;
};

#endif
