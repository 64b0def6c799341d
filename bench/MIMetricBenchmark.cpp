// One mutual-information evaluation (partial-volume filling, 256 bins, as
// the built-in options have it) of a 181 x 217 x 181 floating volume against
// a reference of the same size, on 1 to 12 worker threads. The figure that
// matters is the time per floating voxel (time_per_voxel).

#include "MIMetric.h"
#include "RegistrationConfig.h"
#include "RigidTransform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int kWidth = 181, kHeight = 217, kDepth = 181;

// A head-like phantom: nested ellipsoids of different grey levels with a
// texture, so that the joint histogram spreads over many cells.
CImg<int> phantom(double shift)
{
    CImg<int> image(kWidth, kHeight, kDepth, 1, 0);
    image.voxelSpacing[0] = image.voxelSpacing[1] = image.voxelSpacing[2] = 1.0;
    cimg_forXYZ(image, x, y, z)
    {
        const double u = (x - 90.0 - shift) / 70.0, v = (y - 108.0) / 90.0, w = (z - 90.0) / 75.0;
        const double r = std::sqrt(u * u + v * v + w * w);
        double value = 0.0;
        if (r < 1.0)
            value = 600.0 + 300.0 * std::sin(9.0 * r) + 80.0 * std::sin(0.21 * x) * std::cos(0.17 * y + 0.05 * z);
        if (r < 0.92 && r > 0.85)
            value = 1500.0;
        image(x, y, z) = static_cast<int>(value);
    }
    return image;
}

struct Volumes {
    CImg<int> reference = phantom(0.0);
    CImg<int> floating = phantom(3.0);
};

Volumes& volumes()
{
    static Volumes prepared;
    return prepared;
}

void BM_MutualInformation(benchmark::State& state)
{
    RegistrationConfig config;
    config.maxThreads(static_cast<int>(state.range(0)));
    config.floatingResample(1.0);
    MIMetric metric;
    metric.parseConfig(config);
    CImg<int> reference = volumes().reference, floating = volumes().floating;
    reference.voxelSpacing[0] = reference.voxelSpacing[1] = reference.voxelSpacing[2] = 1.0;
    floating.voxelSpacing[0] = floating.voxelSpacing[1] = floating.voxelSpacing[2] = 1.0;
    metric.preprocessImages(reference, floating);
    metric.prepareLevel(reference, floating);

    RigidTransform transform;
    transform.setTransformCenter(90, 108, 90);
    transform.setParameters({2.7, -1.3, 4.0, 0.6, 2.0, -1.5});
    double value = 0.0;
    for (auto _ : state) {
        value = metric.calculate(reference, floating, transform);
        benchmark::DoNotOptimize(value);
    }
    const double voxels = static_cast<double>(floating.size());
    // Seconds per floating voxel, printed with an SI prefix (n for ns).
    state.counters["time_per_voxel"] =
        benchmark::Counter(voxels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MI"] = value;
}

// The machine is shared: the least time of a few repetitions is the figure
// least disturbed by other work.
BENCHMARK(BM_MutualInformation)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
