#include "MetricTestSupport.h"
#include "TranslationAndAxialRotationTransform.h"
#include "newuoa.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Grey levels of a scene of overlapping blobs, defined everywhere.
double scene(double x, double y, double z)
{
    const struct {
        double x, y, z, radius, level;
    } blobs[] = {{12, 14, 7, 5, 200}, {21, 10, 9, 3.5, 120}, {17, 22, 6, 4, 255},  {9, 24, 10, 2.5, 80},
                 {4, 6, 8, 2.5, 160}, {27, 26, 7, 3, 60},    {26, 5, 8, 2.5, 220}, {5, 27, 6, 3, 140}};
    double value = 10.0;
    for (const auto& b : blobs) {
        const double d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) + (z - b.z) * (z - b.z);
        value += b.level * std::exp(-d2 / (2.0 * b.radius * b.radius));
    }
    return value;
}

CImg<int> sampled(int width, int height, int depth, const Transform* t)
{
    CImg<int> image = synthetic::volume(width, height, depth);
    cimg_forXYZ(image, x, y, z)
    {
        double X = x, Y = y, Z = z;
        if (t)
            t->forwardMapper(x, y, z, X, Y, Z);
        image(x, y, z) = static_cast<int>(scene(X, Y, Z));
    }
    return image;
}

// The registration objective: minus the mutual information of the pair for
// the transform parameters proposed.
struct MinusMutualInformation {
    MIMetric& metric;
    const CImg<int>& reference;
    const CImg<int>& floating;
    Transform& transform;
    int evaluations = 0;

    double operator()(int n, double* x)
    {
        ++evaluations;
        transform.setParameters(std::vector<double>(x, x + n));
        return -metric.calculate(reference, floating, transform);
    }
};

TEST(RegistrationObjective, NewuoaRecoversAKnownShiftAndAxialRotation)
{
    // dx, dy, thetaz, dz about the middle of the volume.
    const std::vector<double> truth = {1.8, -1.3, 6.0, 0.7};
    TranslationAndAxialRotationTransform moved;
    moved.setTransformCenter(15.5, 15.5, 7.5);
    moved.setParameters(truth);

    CImg<int> reference = sampled(32, 32, 16, nullptr);
    CImg<int> floating = sampled(32, 32, 16, &moved);
    // Resampling the floating volume, as the built-in options do, keeps its
    // voxels off the reference grid, where partial-volume filling would
    // make every whole-voxel shift a local maximum.
    RegistrationConfig config = metricConfig(64, 4);
    config.floatingResample(0.9);
    MIMetric metric;
    metric.parseConfig(config);
    metric.preprocessImages(reference, floating);

    TranslationAndAxialRotationTransform transform;
    transform.setTransformCenter(15.5, 15.5, 7.5);
    MinusMutualInformation objective{metric, reference, floating, transform};
    std::vector<double> x(4, 0.0);
    const double best = min_newuoa(4, x.data(), objective, 2.0, 1e-3, 300);

    EXPECT_LE(objective.evaluations, 300);
    EXPECT_LT(best, -1.0);
    EXPECT_NEAR(x[0], truth[0], 0.15);
    EXPECT_NEAR(x[1], truth[1], 0.15);
    EXPECT_NEAR(x[2], truth[2], 0.5);
    EXPECT_NEAR(x[3], truth[3], 0.15);
}

} // namespace
