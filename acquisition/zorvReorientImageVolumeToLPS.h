#ifndef ZORV_REORIENT_IMAGE_VOLUME_TO_LPS_H
#define ZORV_REORIENT_IMAGE_VOLUME_TO_LPS_H

class zorvAcquisition;

// Rearranges a volume's voxels so that its x, y and z axes run towards the
// patient's left, posterior and superior: each axis is matched to the
// patient axis that dominates its direction cosines, reversed when that
// component is negative, and the axes are then permuted into L, P, S order.
// Dimensions, spacing, direction cosines, origin and voxels change together,
// so the record always describes the voxels it holds.
class zorvReorientImageVolumeToLPS
{
public:
    zorvReorientImageVolumeToLPS() = default;

    static bool reorient(zorvAcquisition* record);
};

#endif
