#include "NMIMetric.h"

#include <cmath>

namespace {

// -sum p log2 p over the entries above the noise floor.
double entropy(const CImg<double>& probabilities, double floor)
{
    double h = 0.0;
    cimg_for(probabilities, p, double)
    {
        if (*p > floor)
            h -= *p * std::log2(*p);
    }
    return h;
}

} // namespace

NMIMetric::NMIMetric() : floatingEntropy(0.0), referenceEntropy(0.0), jointEntropy(0.0)
{
}

NMIMetric::~NMIMetric() = default;

void NMIMetric::calculateMarginalEntropies()
{
    calculateMarginalHistograms(floatingMarginal, referenceMarginal, jointProbability);
    floatingEntropy = entropy(floatingMarginal, probabilityFloor);
    referenceEntropy = entropy(referenceMarginal, probabilityFloor);
}

void NMIMetric::prepareEntropies(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                 double& meanWeight)
{
    meanWeight = fillJointHistogram(reference, floating, transform);
    normaliseJointHistogram();
    calculateMarginalEntropies();
}

double NMIMetric::calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    double meanWeight = 0.0;
    prepareEntropies(reference, floating, transform, meanWeight);
    // f outer, r inner: the cells are visited column by column.
    jointEntropy = 0.0;
    for (int f = 0; f < numBinsFloating; ++f) {
        for (int r = 0; r < numBinsReference; ++r) {
            const double p = jointProbability(f, r);
            if (p > probabilityFloor)
                jointEntropy -= p * std::log2(p);
        }
    }
    // All mass in one cell, or no sample at all: the worst value, finite so
    // that the optimizer's model stays usable.
    if (jointEntropy == 0.0)
        return 0.0;
    double value = (floatingEntropy + referenceEntropy) / jointEntropy;
    if (useGradientWeighting)
        value *= meanWeight;
    return value;
}
