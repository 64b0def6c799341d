#include "ECCMetric.h"

double ECCMetric::calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    double meanWeight = 0.0;
    prepareEntropies(reference, floating, transform, meanWeight);
    const double marginalEntropies = floatingEntropy + referenceEntropy;
    // Both volumes flat where they overlap, or no sample at all: the worst
    // value, finite so that the optimizer's model stays usable.
    if (marginalEntropies == 0.0)
        return 0.0;
    double value = 2.0 * mutualInformation() / marginalEntropies;
    if (useGradientWeighting)
        value *= meanWeight;
    return value;
}
