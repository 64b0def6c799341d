#include "zorvSliceGrid.h"

#include <algorithm>
#include <cmath>

// Sums over the places and distances taken from their means, which keeps
// the sums of squares of a long stack exact enough.
zorvSliceGrid::zorvSliceGrid(const std::vector<double>& distances)
{
    const std::size_t n = distances.size();
    if (n < 2)
        return;
    const double meanPlace = double(n - 1) / 2;
    double meanDistance = 0;
    for (const double d : distances)
        meanDistance += d;
    meanDistance /= double(n);
    double across = 0;
    double squares = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double place = double(k) - meanPlace;
        across += place * (distances[k] - meanDistance);
        squares += place * place;
    }
    gridStep = across / squares;
    firstPlace = meanDistance - gridStep * meanPlace;
    for (std::size_t k = 0; k < n; ++k)
        worst = std::max(worst, std::fabs(distances[k] - placeOf(k)));
}
