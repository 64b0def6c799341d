#ifndef ZORV_TESTS_REGISTRATION_SYNTHETICVOLUMES_H
#define ZORV_TESTS_REGISTRATION_SYNTHETICVOLUMES_H

#include "Metric.h"

#include <cmath>

// Small volumes built in code for the metric tests.
namespace synthetic {

inline CImg<int> volume(int width, int height, int depth, int value = 0, double spacing = 1.0)
{
    CImg<int> image(width, height, depth, 1, value);
    image.voxelSpacing[0] = image.voxelSpacing[1] = image.voxelSpacing[2] = spacing;
    return image;
}

// A smooth blob of grey levels 0 ... 255 centred at (cx, cy, cz).
inline CImg<int> blob(int width, int height, int depth, double cx, double cy, double cz, double radius)
{
    CImg<int> image = volume(width, height, depth);
    cimg_forXYZ(image, x, y, z)
    {
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
        image(x, y, z) = static_cast<int>(255.0 * std::exp(-d2 / (2.0 * radius * radius)));
    }
    return image;
}

// Grey levels that vary in every direction, as bins 0 ... bins - 1.
inline CImg<int> texture(int width, int height, int depth, int bins)
{
    CImg<int> image = volume(width, height, depth);
    cimg_forXYZ(image, x, y, z)
    {
        const double value = std::sin(0.7 * x) * std::cos(0.5 * y) + std::sin(0.3 * z + 0.2 * x);
        image(x, y, z) = static_cast<int>((value + 2.0) / 4.0 * (bins - 1));
    }
    return image;
}

} // namespace synthetic

#endif
