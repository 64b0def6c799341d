#include "BinRescaling.h"

void BinRescaling::rescale(CImg<int>& volume, int bins)
{
    if (volume.is_empty())
        return;
    const int smallest = volume.min();
    const int largest = volume.max();
    if (smallest == largest) {
        volume.fill(0);
        return;
    }
    if (smallest == 0 && largest == bins - 1)
        return;
    const float low = static_cast<float>(smallest);
    const float range = static_cast<float>(largest) - low;
    const float top = static_cast<float>(bins - 1);
    cimg_for(volume, voxel, int) *voxel = static_cast<int>((static_cast<float>(*voxel) - low) / range * top);
}
