#ifndef ZORV_TESTS_REGISTRATION_METRICTESTSUPPORT_H
#define ZORV_TESTS_REGISTRATION_METRICTESTSUPPORT_H

#include "MIMetric.h"
#include "RegistrationConfig.h"
#include "RigidTransform.h"
#include "SyntheticVolumes.h"

// Options for metric tests: no resampling unless asked, given bins and
// threads.
inline RegistrationConfig metricConfig(int bins, int threads, const char* algorithm = "PVI")
{
    RegistrationConfig config;
    config.numBinsReference(bins);
    config.numBinsFloating(bins);
    config.maxThreads(threads);
    config.histogramAlgorithm(algorithm);
    config.floatingResample(1.0);
    return config;
}

// dx, dy, thetaz, dz, thetax, thetay about the given centre.
inline RigidTransform rigidTransform(std::vector<double> parameters, double cx = 0, double cy = 0, double cz = 0)
{
    RigidTransform t;
    t.setTransformCenter(cx, cy, cz);
    t.setParameters(parameters);
    return t;
}

// A reference one voxel larger than the floating volume along x and y holds
// the same pattern, so that under the identity every floating voxel lies on
// a reference voxel centre that partial-volume filling counts.
template <class Pattern>
void identicalPair(int width, int height, int depth, Pattern pattern, CImg<int>& reference, CImg<int>& floating)
{
    floating = synthetic::volume(width, height, depth);
    reference = synthetic::volume(width + 1, height + 1, depth);
    cimg_forXYZ(floating, x, y, z) floating(x, y, z) = pattern(x, y, z);
    cimg_forXYZ(reference, x, y, z) reference(x, y, z) = pattern(x, y, z);
}

#endif
