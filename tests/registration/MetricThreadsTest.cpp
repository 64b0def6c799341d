/*
 * Checks that splitting the joint histogram among workers changes neither the metric values nor,
 * for a fixed worker count, a single bit of the counts. Workers take interleaved slices into
 * histograms of their own, which are then added in worker order; floating-point sums depend on
 * that order. Tests that vary the worker count therefore allow a small tolerance, while those that
 * keep it compare bytes. The later tests hold the worker count and vary the cores, the prepared
 * reference copy and whether threads can start at all.
 */
#include "ECCMetric.h"
#include "GradientWeight.h"
#include "MetricTestSupport.h"
#include "NCCMetric.h"
#include "OneCore.h"
#include "UnstartableThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The floating volume has 18 * 17 * 14 = 4284 voxels in 14 slices, and slices are what the workers
// share out. The transform shifts and turns on all axes, so samples fall between voxel centres.
struct Pair {
    CImg<int> reference = synthetic::texture(21, 19, 17, 256);
    CImg<int> floating = synthetic::texture(18, 17, 14, 256);
    RigidTransform transform = rigidTransform({0.4, -0.6, 7, 0.3, -4, 2.5}, 9, 8, 7);
};

// The pair prepared for a metric of the given number of workers with
// Gaussian gradient weighting, so that weight sums are counted too.
struct WeightedPair : Pair {
    // Members are constructed before this body runs, so the volumes and the metric exist here.
    // parseConfig must precede preprocessImages, which takes its settings from it and changes both
    // volumes in place.
    explicit WeightedPair(int threads)
    {
        RegistrationConfig options = metricConfig(256, threads);
        options.useGradientWeighting(true);
        options.gradientType("gaussian");
        options.gaussianSigma(1.5);
        metric.parseConfig(options);
        metric.preprocessImages(reference, floating);
    }
    MIMetric metric;
};

struct Counted {
    CImg<double> histogram;
    double weightSum = 0.0;

    // Takes the pair by reference, so the metric sees the caller's own volumes and not copies,
    // which matters once a level has been prepared for one of them. The histogram starts empty and
    // gets its size from parallelizeHistogram.
    static Counted by(const MIMetric& metric, const Pair& pair)
    {
        Counted counted;
        metric.parallelizeHistogram(pair.reference, pair.floating, pair.transform, counted.histogram,
                                    counted.weightSum);
        return counted;
    }
    // Compares shapes first so that memcmp stays within both buffers, then bytes: a difference in
    // the last bit of one cell is enough to fail.
    bool sameBitsAs(const CImg<double>& other) const
    {
        return histogram.is_sameXYZC(other) &&
               std::memcmp(histogram.data(), other.data(), sizeof(double) * histogram.size()) == 0;
    }
};

// Builds a new metric per call, so no histogram or prepared level carries over between worker
// counts. The volumes go to calculate without preprocessImages.
template <class MetricType>
double valueWith(int threads, const Pair& pair, const char* algorithm = "PVI")
{
    MetricType metric;
    metric.parseConfig(metricConfig(256, threads, algorithm));
    return metric.calculate(pair.reference, pair.floating, pair.transform);
}

class ThreadInvariance : public ::testing::TestWithParam<const char*> {};

TEST_P(ThreadInvariance, MutualInformationDoesNotDependOnTheWorkerCount)
{
    const Pair pair;
    const double single = valueWith<MIMetric>(1, pair, GetParam());
    // Guards against a pass where all worker counts agree on an empty result.
    EXPECT_GT(single, 0.1);
    // 64 workers for 14 slices leave 50 without work, and their empty histograms must not disturb
    // the sum.
    for (int threads : {2, 5, 12, 64})
        EXPECT_NEAR(valueWith<MIMetric>(threads, pair, GetParam()), single, 1e-9) << threads << " threads";
}

TEST_P(ThreadInvariance, HistogramsAgreeCellByCell)
{
    const Pair pair;
    MIMetric one, twelve;
    one.parseConfig(metricConfig(256, 1, GetParam()));
    twelve.parseConfig(metricConfig(256, 12, GetParam()));
    one.calculate(pair.reference, pair.floating, pair.transform);
    twelve.calculate(pair.reference, pair.floating, pair.transform);
    const CImg<double>& a = one.getInternalParameter();
    const CImg<double>& b = twelve.getInternalParameter();
    ASSERT_TRUE(a.is_sameXYZC(b));
    double largest = 0.0;
    // Looks at the largest difference in one cell, since errors of opposite sign could cancel in a
    // comparison of totals.
    cimg_foroff(a, i) largest = std::max(largest, std::fabs(a[i] - b[i]));
    EXPECT_LT(largest, 1e-12);
    EXPECT_GT(a.sum(), 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThreadInvariance, ::testing::Values("PVI", "HPV", "TRI"));

TEST(ThreadInvariance, NormalisedVariantsAndCorrelationToo)
{
    const Pair pair;
    EXPECT_NEAR(valueWith<NMIMetric>(12, pair), valueWith<NMIMetric>(1, pair), 1e-12);
    EXPECT_NEAR(valueWith<ECCMetric>(12, pair), valueWith<ECCMetric>(1, pair), 1e-12);
    EXPECT_NEAR(valueWith<NCCMetric>(12, pair), valueWith<NCCMetric>(1, pair), 1e-12);
    EXPECT_NEAR(valueWith<NCCMetric>(0, pair), valueWith<NCCMetric>(1, pair), 1e-12) << "below one: one worker";
}

TEST(ThreadInvariance, FewerSlicesThanThreads)
{
    Pair pair;
    // Five slices for twelve workers leave seven of them idle.
    pair.floating = synthetic::texture(18, 17, 5, 256);
    pair.transform = rigidTransform({0.2, 0.1, 2, 1.5, 0, 0});
    EXPECT_NEAR(valueWith<MIMetric>(12, pair), valueWith<MIMetric>(1, pair), 1e-9);
}

TEST(ParallelHistogram, OverwritesTheHistogramAndAveragesTheWeights)
{
    const Pair pair;
    MIMetric metric;
    metric.parseConfig(metricConfig(256, 6));
    // Both outputs start with leftovers that must vanish: adding to the 5.0 in each cell would
    // raise the sum by 256 * 256 * 5 = 327680.
    CImg<double> histogram(256, 256, 1, 1, 5.0);
    double weightSum = 42.0;
    metric.parallelizeHistogram(pair.reference, pair.floating, pair.transform, histogram, weightSum);
    CImg<double> single(256, 256, 1, 1, 0.0);
    double unused = 0.0;
    // Adds to the histogram it is given, which therefore starts at zero here. The slice range
    // includes its end, hence depth - 1.
    metric.calculateJointHistogram(pair.reference, pair.floating, pair.transform, {0, pair.floating.depth() - 1},
                                   single, unused);
    EXPECT_NEAR(histogram.sum(), single.sum(), 1e-9);
    EXPECT_EQ(weightSum, 0.0) << "no gradient weighting";
}

TEST(GradientWeightedMetric, WeightsFromThreeGaussianWorkersAndTheMetricWorkers)
{
    Pair pair;
    RegistrationConfig config = metricConfig(256, 12);
    config.useGradientWeighting(true);
    config.gradientType("gaussian");
    config.gaussianSigma(1.5);
    MIMetric weighted, unweighted;
    weighted.parseConfig(config);
    unweighted.parseConfig(metricConfig(256, 12));
    // preprocessImages rewrites its arguments, so each metric that preprocesses gets copies and
    // the pair keeps the original voxels for the single-threaded run below.
    CImg<int> reference = pair.reference, floating = pair.floating;
    weighted.preprocessImages(reference, floating);
    ASSERT_EQ(weighted.getGradientWeight().getReferenceGradient().size(), 3u);
    ASSERT_FALSE(weighted.getGradientWeight().getFloatingGradient()[2].is_empty());

    const double weightedValue = weighted.calculate(reference, floating, pair.transform);
    const double plain = unweighted.calculate(reference, floating, pair.transform);
    CImg<double> histogram(256, 256, 1, 1, 0.0);
    double meanWeight = 0.0;
    weighted.parallelizeHistogram(reference, floating, pair.transform, histogram, meanWeight);
    EXPECT_GT(meanWeight, 0.0);
    // The weighted value is the plain mutual information times the mean gradient weight. Both
    // metrics read the same preprocessed volumes, so the weight is the one difference between
    // them.
    EXPECT_NEAR(weightedValue, plain * meanWeight, 1e-9 * weightedValue);

    config.maxThreads(1);
    MIMetric singleThreaded;
    singleThreaded.parseConfig(config);
    CImg<int> reference1 = pair.reference, floating1 = pair.floating;
    singleThreaded.preprocessImages(reference1, floating1);
    EXPECT_NEAR(singleThreaded.calculate(reference1, floating1, pair.transform), weightedValue, 1e-9);
}

// What the workers count, by hand: worker j sums slices j, j + T, j + 2T ...
// in that order, and the workers' histograms are added worker 0 first.
TEST(ParallelHistogram, EachWorkerSumsEveryWorkersThSliceInOrder)
{
    const int workers = 5;
    const WeightedPair pair(workers);
    const MIMetric& metric = pair.metric;
    std::vector<CImg<double>> parts(workers, CImg<double>(256, 256, 1, 1, 0.0));
    std::vector<double> sums(workers, 0.0);
    for (int j = 0; j < workers; ++j) {
        // With 14 slices, worker 0 sums 0, 5 and 10 while worker 4 sums 4 and 9. The calls
        // accumulate in parts[j] and sums[j], which repeats a worker's order of additions.
        for (int z = j; z < pair.floating.depth(); z += workers)
            metric.calculateJointHistogram(pair.reference, pair.floating, pair.transform, {z, z}, parts[j], sums[j]);
    }
    CImg<double> expected(256, 256, 1, 1, 0.0);
    double total = 0.0;
    for (int j = 0; j < workers; ++j) {
        expected += parts[j];
        total += sums[j];
    }
    ASSERT_GT(total, 0.0);

    const Counted counted = Counted::by(metric, pair);
    EXPECT_TRUE(counted.sameBitsAs(expected));
    // The mean divides by all 4284 floating voxels, including those that land outside the
    // reference.
    EXPECT_EQ(counted.weightSum, total / static_cast<double>(pair.floating.size()));
}

// The counts depend on the number of workers alone: not on how many cores
// run them, nor on their timing.
TEST(ParallelHistogram, SameBitsOnOneCoreAndOnAll)
{
    const WeightedPair pair(12);
    const MIMetric& metric = pair.metric;
    const Counted first = Counted::by(metric, pair);
    for (int run = 0; run < 3; ++run)
        EXPECT_TRUE(Counted::by(metric, pair).sameBitsAs(first.histogram)) << "run " << run;

    // The lambda limits oneCore to this one count: the result is built before oneCore is destroyed
    // at the closing brace.
    const Counted onOneCore = [&] {
        const OneCore oneCore;
        EXPECT_TRUE(oneCore.isActive());
        return Counted::by(metric, pair);
    }();
    EXPECT_TRUE(onOneCore.sameBitsAs(first.histogram));
    EXPECT_EQ(onOneCore.weightSum, first.weightSum);
}

// The byte copy of the reference level that prepareLevel makes counts the
// same bits as the int voxels, and serves only the volume it was made from.
TEST(PreparedLevel, CountsTheSameBitsAsTheVoxelsAndOnlyForItsVolume)
{
    WeightedPair pair(12);
    MIMetric& metric = pair.metric;
    const Counted unprepared = Counted::by(metric, pair);
    metric.prepareLevel(pair.reference, pair.floating);
    const Counted prepared = Counted::by(metric, pair);
    EXPECT_TRUE(prepared.sameBitsAs(unprepared.histogram));
    EXPECT_EQ(prepared.weightSum, unprepared.weightSum);

    // Another volume of the same size is read from its own voxels.
    Pair other;
    // Mirroring keeps the size but moves the values, so a copy wrongly reused for this volume
    // would give different counts.
    other.reference = pair.reference.get_mirror('x');
    other.floating = pair.floating;
    const Counted fromOther = Counted::by(metric, other);
    MIMetric fresh;
    fresh.parseConfig(metricConfig(256, 12));
    // The fresh metric has no gradient weighting, so the histograms are compared and the weight
    // sums are not.
    EXPECT_TRUE(fromOther.sameBitsAs(Counted::by(fresh, other).histogram));
    EXPECT_FALSE(fromOther.sameBitsAs(prepared.histogram));
}

// Values outside the bins (a level that was not rescaled) keep being left
// out once the level is prepared.
TEST(PreparedLevel, ValuesOutsideTheBinsStayUncounted)
{
    Pair pair;
    // Neither value fits a byte: cut to eight bits, 300 would become 44 and -2 would become 254,
    // both valid bins, and would be counted by mistake.
    pair.reference(3, 4, 5) = 300;
    pair.reference(10, 9, 8) = -2;
    MIMetric metric;
    metric.parseConfig(metricConfig(256, 4));
    const Counted unprepared = Counted::by(metric, pair);
    metric.prepareLevel(pair.reference, pair.floating);
    EXPECT_TRUE(Counted::by(metric, pair).sameBitsAs(unprepared.histogram));
}

#ifndef ZORV_UNDER_A_SANITIZER
TEST_F(UnstartableThreads, TheMetricCountsEverySliceInTheCallingThread)
{
    const WeightedPair pair(12);
    const MIMetric& metric = pair.metric;
    // The reference count needs real workers, so it runs while threads can start; the count after
    // the skip check runs while they are refused.
    const Counted started = withStartableThreads([&] { return Counted::by(metric, pair); });
    if (!threadsAreRefused())
        GTEST_SKIP() << "this system starts threads with any stack size";
    const Counted refused = Counted::by(metric, pair);
    // Equal bits mean that the calling thread must still keep twelve partial sums and add them in
    // worker order; one pass over slices 0 to 13 would round differently.
    EXPECT_TRUE(refused.sameBitsAs(started.histogram));
    EXPECT_EQ(refused.weightSum, started.weightSum);
}
#endif

} // namespace
