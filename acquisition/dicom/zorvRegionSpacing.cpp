/*
 * Matches a spacing to the region's two deltas by exact equality: 0.05 in centimetres becomes 0.5,
 * a near miss stays as it is.
 */
#include "zorvRegionSpacing.h"

#include "zorvDicomFileFacts.h"

namespace {

const int CENTIMETRES = 3;

} // namespace

double zorvRegionSpacing::inMillimetres(const zorvDicomFileFacts& facts, double spacing)
{
    if (facts.regionDeltas.size() != 2)
        return spacing;
    for (int axis = 0; axis < 2; ++axis)
        if (spacing == facts.regionDeltas[std::size_t(axis)] && facts.regionUnits[axis] == CENTIMETRES)
            return spacing * 10;
    return spacing;
}
