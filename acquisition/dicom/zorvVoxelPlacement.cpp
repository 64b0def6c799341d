/*
 * Converts each slice either in its stacked place or through a scratch buffer that is then
 * scattered into LPS order. planFor must run before slices are handed out, since destination,
 * place, map and reorient all follow its plan. Threads share only that plan, which they read.
 */
#include "zorvVoxelPlacement.h"

#include <vector>

void zorvVoxelPlacement::planFor(const zorvAcquisition& record)
{
    reorientation = zorvReorientImageVolumeToLPS::plan(record);
    isPlanned = true;
}

bool zorvVoxelPlacement::scatters() const
{
    return isPlanned && !zorvReorientImageVolumeToLPS::keepsOrder(reorientation);
}

char* zorvVoxelPlacement::destination(char* volume, std::uint64_t offset, std::size_t length) const
{
    if (!scatters())
        return volume + offset;
    // The buffer is reused by this thread's next call, so a slice must be placed before another
    // destination is asked for.
    thread_local std::vector<char> scratch;
    scratch.resize(length);
    return scratch.data();
}

void zorvVoxelPlacement::place(const char* converted, std::size_t z, char* volume) const
{
    if (scatters())
        zorvReorientImageVolumeToLPS::place(reorientation, z, converted, volume);
}

void zorvVoxelPlacement::map(char* volume, const zorvSampleConverter::Format& format,
                             const zorvSampleConverter::Mapping& mapping, std::size_t z, std::uint64_t offset,
                             std::size_t length) const
{
    if (mapping.identity())
        return;
    if (!scatters()) {
        zorvSampleConverter::map(format, mapping, volume + offset, length);
        return;
    }
    // The slice's voxels lie scattered by now, so they are gathered, mapped as one run and put
    // back.
    thread_local std::vector<char> scratch;
    scratch.resize(length);
    zorvReorientImageVolumeToLPS::gather(reorientation, z, volume, scratch.data());
    zorvSampleConverter::map(format, mapping, scratch.data(), length);
    zorvReorientImageVolumeToLPS::place(reorientation, z, scratch.data(), volume);
}

void zorvVoxelPlacement::reorient(zorvAcquisition& record) const
{
    if (isPlanned)
        zorvReorientImageVolumeToLPS::reorientPlaced(&record, reorientation);
    else
        zorvReorientImageVolumeToLPS::reorient(&record);
}
