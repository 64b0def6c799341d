/*
 * Checks the mutual information family from configuration through the joint histogram to the final
 * value. The histogram tests map a single floating voxel onto a reference whose values name its
 * voxels, so a filled cell shows which neighbour got which share. The value tests use volume pairs
 * whose entropies can be worked out by hand, and the degenerate cases require 0 where a plain
 * division would give NaN. A metric is given its configuration through parseConfig before it
 * builds a histogram or calculates a value.
 */
#include "ECCMetric.h"
#include "MetricFactory.h"
#include "MetricTestSupport.h"
#include "NCCMetric.h"
#include "TranslationTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

namespace {

// The default numbered reference reaches 4 + 10 + 30 = 44, so its values all have a bin.
const int kBins = 64;

// Reference bins that name the voxel: r(x, y, z) = x + 5 y + 15 z.
CImg<int> numberedReference(int width = 5, int height = 3, int depth = 3)
{
    // The steps 5 and 15 hold for the default size only. They follow width and width * height, so
    // a 3 x 2 x 9 volume moves on by 6 bins per slice.
    CImg<int> reference = synthetic::volume(width, height, depth);
    cimg_forXYZ(reference, x, y, z) reference(x, y, z) = x + width * y + width * height * z;
    return reference;
}

// One floating voxel of bin 7 mapped onto (u, v, w) of the reference.
CImg<double> histogramOfOneSample(MIMetric& metric, const CImg<int>& reference, double u, double v, double w,
                                  double* weightSum = nullptr)
{
    // The voxel sits at index (0, 0, 0), so the translation is itself the position reached in the
    // reference.
    const CImg<int> floating = synthetic::volume(1, 1, 1, 7);
    TranslationTransform t;
    t.setParameters({u, v, w});
    CImg<double> histogram(kBins, kBins, 1, 1, 0.0);
    double sum = 0.0;
    // The slice range includes both ends, so {0, 0} is the one slice. Histogram cells are
    // addressed as (floating bin, reference bin).
    metric.calculateJointHistogram(reference, floating, t, {0, 0}, histogram, sum);
    if (weightSum)
        *weightSum = sum;
    return histogram;
}

std::unique_ptr<MIMetric> configuredMetric(const char* algorithm)
{
    std::unique_ptr<MIMetric> metric(new MIMetric);
    metric->parseConfig(metricConfig(kBins, 1, algorithm));
    return metric;
}

TEST(MetricFactory, KeysAreExactAndEverythingElseIsMutualInformation)
{
    const std::pair<const char*, const std::type_info*> cases[] = {
        {"MI", &typeid(MIMetric)},   {"NMI", &typeid(NMIMetric)}, {"ECC", &typeid(ECCMetric)},
        {"NCC", &typeid(NCCMetric)}, {"mi", &typeid(MIMetric)},   {"", &typeid(MIMetric)},
        {"NCCX", &typeid(MIMetric)}, {"nmi", &typeid(MIMetric)}};
    for (const auto& c : cases) {
        const std::unique_ptr<Metric> metric(MetricFactory::getMetric(c.first));
        // typeid reports the dynamic type only for an object of a polymorphic class; applied to
        // the pointer, it would yield the same pointer type for all keys.
        const Metric& made = *metric;
        EXPECT_EQ(typeid(made), *c.second) << '"' << c.first << '"';
    }
}

TEST(MIMetric, ParseConfigReplacesTheConstructorSettings)
{
    MIMetric metric;
    // The constructor's values differ from the configuration's defaults on purpose of the check: 8
    // threads against 12, weighting on against off, 1.0 against 0.9. A setting that parseConfig
    // skipped would show here.
    EXPECT_EQ(metric.getMaxThreads(), 8);
    EXPECT_TRUE(metric.getUseGradientWeighting());
    EXPECT_EQ(metric.getFloatingResample(), 1.0);
    RegistrationConfig config;
    metric.parseConfig(config);
    EXPECT_EQ(metric.getNumBinsFloating(), 256);
    EXPECT_EQ(metric.getMaxThreads(), 12);
    EXPECT_FALSE(metric.getUseGradientWeighting());
    EXPECT_FALSE(metric.getGradientWeight().isEnabled());
    EXPECT_EQ(metric.getHistogramKind(), MIMetric::PartialVolume);
    EXPECT_EQ(metric.getFloatingResample(), 0.9);
    EXPECT_EQ(metric.getInternalParameter().width(), 256);
    // The order matters: "hpv" comes after "TRI", so it shows that an unknown text resets the kind
    // to partial volume and does not keep the previous one, as the gradient kind would.
    for (const auto& c : {std::make_pair("HPV", MIMetric::HPV), std::make_pair("TRI", MIMetric::Trilinear),
                          std::make_pair("hpv", MIMetric::PartialVolume)}) {
        config.histogramAlgorithm(c.first);
        metric.parseConfig(config);
        EXPECT_EQ(metric.getHistogramKind(), c.second) << c.first;
    }
}

TEST(PartialVolumeHistogram, SampleOnAVoxelCentreFillsOneCell)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("PVI");
    MIMetric& metric = *configured;
    const CImg<double> h = histogramOfOneSample(metric, numberedReference(), 2, 1, 1);
    EXPECT_DOUBLE_EQ(h(7, 2 + 5 + 15), 1.0);
    EXPECT_DOUBLE_EQ(h.sum(), 1.0);
}

TEST(PartialVolumeHistogram, SplitsASampleBetweenNeighboursByDistance)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("PVI");
    MIMetric& metric = *configured;
    // u = 2.25 lies a quarter of the way from voxel 2 to voxel 3, so bin 22 gets 0.75 and bin 23
    // gets 0.25. y and z are on voxel centres and add no further split.
    const CImg<double> h = histogramOfOneSample(metric, numberedReference(), 2.25, 1, 1);
    EXPECT_DOUBLE_EQ(h(7, 2 + 5 + 15), 0.75);
    EXPECT_DOUBLE_EQ(h(7, 3 + 5 + 15), 0.25);
    EXPECT_DOUBLE_EQ(h.sum(), 1.0);
}

TEST(PartialVolumeHistogram, NeedsAWholeCellInXButNotInZ)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("PVI");
    MIMetric& metric = *configured;
    EXPECT_EQ(histogramOfOneSample(metric, numberedReference(), 4, 1, 1).sum(), 0.0) << "u = width - 1";
    EXPECT_EQ(histogramOfOneSample(metric, numberedReference(), 1, 2, 1).sum(), 0.0) << "v = height - 1";
    // In z the last slice can stand without a neighbour behind it, so the whole weight goes to bin
    // 1 + 5 + 30 = 36. Volumes of a single slice depend on this.
    const CImg<double> h = histogramOfOneSample(metric, numberedReference(), 1, 1, 2);
    EXPECT_DOUBLE_EQ(h(7, 1 + 5 + 30), 1.0) << "w = depth - 1 counts in the last slice";
    EXPECT_EQ(histogramOfOneSample(metric, numberedReference(), -0.001, 1, 1).sum(), 0.0);
    // Comparisons with NaN are false, so a range check that only looks for positions outside would
    // let this sample through to an invalid index.
    EXPECT_EQ(histogramOfOneSample(metric, numberedReference(), std::nan(""), 1, 1).sum(), 0.0);
}

TEST(HPVHistogram, CosineKernelSpreadsASampleOverFourSlices)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("HPV");
    MIMetric& metric = *configured;
    const CImg<int> reference = numberedReference(3, 2, 9);
    const CImg<double> h = histogramOfOneSample(metric, reference, 0, 0, 5.0);
    // The shares equal (1 + cos(pi d / 2)) / 4 for the slice distance d: 0.5 at slice 5, 0.25 at
    // slices 4 and 6, and 0 at slice 7, two slices away. With six voxels per slice the bins are
    // 24, 30, 36 and 42.
    const double expected[4] = {0.25, 0.5, 0.25, 0.0};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(h(7, 6 * (4 + c)), expected[c], 1e-15) << "slice " << 4 + c;
    EXPECT_NEAR(h.sum(), 1.0, 1e-15);
}

TEST(HPVHistogram, PositionsBeforeTheFirstVoxelAddNoNegativeMass)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("HPV");
    MIMetric& metric = *configured;
    const CImg<int> reference = numberedReference(4, 4, 6);
    // Converting -0.5 or -0.999 to an integer gives 0, so a check made after truncation would
    // accept the sample with a negative fraction and hence a negative weight. The range has to be
    // tested on the position itself.
    for (double u : {-0.5, -0.999}) {
        const CImg<double> h = histogramOfOneSample(metric, reference, u, 1.5, 2.5);
        EXPECT_EQ(h.sum(), 0.0) << "u = " << u << " lies outside the volume";
    }
    // Every position inside gives non-negative cells.
    for (double u = 0.0; u < 4.0; u += 0.37) {
        // The steps also reach positions past the last voxel centre, such as u = 3.7 of 4 voxels
        // and w = 5.74 of 6 slices, where the fractions could go wrong at the far end.
        for (double w = 0.0; w < 6.0; w += 0.41) {
            const CImg<double> h = histogramOfOneSample(metric, reference, u, 2.2, w);
            EXPECT_GE(h.min(), 0.0) << "u = " << u << ", w = " << w;
        }
    }
}

TEST(TrilinearHistogram, AddsOnePerSampleAtTheInterpolatedBin)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("TRI");
    MIMetric& metric = *configured;
    const CImg<int> reference = numberedReference();
    // Between bins 22 and 23, at 0.75 of the way: 22.75 truncates to 22.
    const CImg<double> h = histogramOfOneSample(metric, reference, 2.75, 1, 1);
    // The reference value is interpolated first and then counted whole, so one cell gets 1 and
    // nothing is shared out. Unlike partial volume, this kind accepts a sample exactly on the last
    // voxel in x and y, here bin 4 + 10 + 30 = 44.
    EXPECT_EQ(h(7, 22), 1.0);
    EXPECT_EQ(h.sum(), 1.0);
    EXPECT_EQ(histogramOfOneSample(metric, reference, 4, 2, 2)(7, 44), 1.0) << "the last voxel counts";
    EXPECT_EQ(histogramOfOneSample(metric, reference, 4.01, 2, 2).sum(), 0.0);
}

TEST(JointHistogram, ValuesOutsideTheBinsAreNotCounted)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("PVI");
    MIMetric& metric = *configured;
    CImg<int> reference = numberedReference();
    // The sample falls exactly on this voxel, so its whole weight belongs to a bin past the 64
    // available. It has to be dropped, not moved into the last bin.
    reference(2, 1, 1) = 1000;
    EXPECT_EQ(histogramOfOneSample(metric, reference, 2, 1, 1).sum(), 0.0);
    // A negative floating value would index in front of the histogram, so it is left out as well.
    const CImg<int> floating = synthetic::volume(1, 1, 1, -3);
    CImg<double> h(kBins, kBins, 1, 1, 0.0);
    double sum = 0.0;
    metric.calculateJointHistogram(numberedReference(), floating, rigidTransform({0, 0, 0, 0, 0, 0}), {0, 0}, h, sum);
    EXPECT_EQ(h.sum(), 0.0);
}

TEST(JointHistogram, PartialVolumeMassEqualsTheSamplesUsed)
{
    const std::unique_ptr<MIMetric> configured = configuredMetric("PVI");
    MIMetric& metric = *configured;
    const CImg<int> reference = synthetic::texture(12, 11, 10, kBins);
    const CImg<int> floating = synthetic::texture(9, 9, 8, kBins);
    const RigidTransform t = rigidTransform({0.3, 0.7, 8, 0.4, -5, 3}, 5, 5, 4);
    CImg<double> h(kBins, kBins, 1, 1, 0.0);
    double sum = 0.0;
    metric.calculateJointHistogram(reference, floating, t, {0, floating.depth() - 1}, h, sum);
    int used = 0;
    cimg_forXYZ(floating, x, y, z)
    {
        double u, v, w;
        t.forwardMapper(x, y, z, u, v, w);
        // The limits restate the partial volume rule for a 12 x 11 x 10 reference: width - 2 = 10
        // and height - 2 = 9, since x and y need a neighbour, but depth - 1 = 9, since z does not.
        // A sample inside adds weights that sum to 1, which makes the total mass a count.
        used += u >= 0 && u <= 10 && v >= 0 && v <= 9 && w >= 0 && w <= 9;
    }
    // With few samples inside, the comparison below would prove little.
    ASSERT_GT(used, 100);
    EXPECT_NEAR(h.sum(), used, 1e-9);
}

struct ValueCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture.
    int (*pattern)(int, int, int);
    double mi;
    double nmi;
    double ecc;
};

class InformationValues : public ::testing::TestWithParam<ValueCase> {};

// For a pair that matches voxel by voxel the joint entropy equals that of either volume. Two
// equally frequent values carry 1 bit, so MI = 1 + 1 - 1 = 1 and NMI = (1 + 1) / 1 = 2; four
// values give MI = 2 with NMI still 2. A single cell has no entropy at all, and the metrics must
// return 0 there, not 0 / 0.
TEST_P(InformationValues, MatchTheEntropiesOfThePair)
{
    const ValueCase& c = GetParam();
    CImg<int> reference, floating;
    identicalPair(4, 4, 2, c.pattern, reference, floating);
    const RigidTransform identity = rigidTransform({0, 0, 0, 0, 0, 0});
    const std::unique_ptr<Metric> metrics[3] = {std::unique_ptr<Metric>(new MIMetric),
                                                std::unique_ptr<Metric>(new NMIMetric),
                                                std::unique_ptr<Metric>(new ECCMetric)};
    const double expected[3] = {c.mi, c.nmi, c.ecc};
    for (int i = 0; i < 3; ++i) {
        metrics[i]->parseConfig(metricConfig(256, 1));
        const double value = metrics[i]->calculate(reference, floating, identity);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, expected[i], 1e-10) << "metric " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, InformationValues,
    ::testing::Values(ValueCase{"SingleCell", [](int, int, int) { return 9; }, 0.0, 0.0, 0.0},
                      ValueCase{"TwoValues", [](int x, int, int) { return x < 2 ? 0 : 255; }, 1.0, 2.0, 1.0},
                      ValueCase{"FourValues", [](int x, int y, int) { return 10 * (x / 2) + 100 * (y / 2); }, 2.0, 2.0,
                                1.0}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(InformationValues, IndependentVolumesShareNothing)
{
    // Four cells (0, 0), (0, 255), (255, 0), (255, 255), a quarter each.
    CImg<int> reference = synthetic::volume(5, 5, 1);
    // The floating slice is one voxel smaller in x and y, so its 16 samples all have the
    // neighbours partial volume needs and none is lost at the border.
    CImg<int> floating = synthetic::volume(4, 4, 1);
    cimg_forXY(reference, x, y) reference(x, y) = x < 2 ? 0 : 255;
    cimg_forXY(floating, x, y) floating(x, y) = (y % 2) ? 0 : 255;
    const RigidTransform identity = rigidTransform({0, 0, 0, 0, 0, 0});
    NMIMetric nmi;
    ECCMetric ecc;
    MIMetric mi;
    for (Metric* metric : {static_cast<Metric*>(&nmi), static_cast<Metric*>(&ecc), static_cast<Metric*>(&mi)})
        metric->parseConfig(metricConfig(256, 1));
    // Each volume carries 1 bit and the pair carries 2, so NMI = (1 + 1) / 2 = 1 is the value for
    // no shared information, where MI and ECC have 0.
    EXPECT_NEAR(nmi.calculate(reference, floating, identity), 1.0, 1e-12);
    EXPECT_NEAR(ecc.calculate(reference, floating, identity), 0.0, 1e-12);
    // The tolerance is wider than for the other two because MI is cut at the tenth decimal, which
    // can shift it by up to 1e-10.
    EXPECT_NEAR(mi.calculate(reference, floating, identity), 0.0, 1e-10);
}

TEST(InformationValues, NoSampleInsideGivesZeroNotNaN)
{
    CImg<int> reference, floating;
    identicalPair(
        4, 4, 2, [](int x, int, int) { return x; }, reference, floating);
    const RigidTransform away = rigidTransform({500, 0, 0, 0, 0, 0});
    for (const char* name : {"MI", "NMI", "ECC"}) {
        const std::unique_ptr<Metric> metric(MetricFactory::getMetric(name));
        metric->parseConfig(metricConfig(256, 4));
        EXPECT_EQ(metric->calculate(reference, floating, away), 0.0) << name;
    }
    MIMetric mi;
    mi.parseConfig(metricConfig(256, 4));
    mi.calculate(reference, floating, away);
    // These are read after calculate and belong to that call. Normalising an empty histogram by
    // its zero mass would leave NaN in them, and the sums would show it.
    EXPECT_EQ(mi.getJointProbability().sum(), 0.0);
    EXPECT_EQ(mi.getFloatingMarginal().sum(), 0.0);
}

TEST(InformationValues, AFloatingVolumeWithoutSlicesGivesZero)
{
    const CImg<int> reference = synthetic::texture(6, 6, 6, 256);
    const CImg<int> empty;
    // Zero slices have to work both on one thread and when the work is to be divided among twelve.
    for (int threads : {1, 12}) {
        MIMetric metric;
        metric.parseConfig(metricConfig(256, threads));
        EXPECT_EQ(metric.calculate(reference, empty, rigidTransform({0, 0, 0, 0, 0, 0})), 0.0);
        EXPECT_EQ(metric.getInternalParameter().sum(), 0.0);
    }
}

TEST(InformationValues, MutualInformationIsRoundedDownAtTheTenthDecimal)
{
    CImg<int> reference = synthetic::texture(10, 9, 6, 256);
    const CImg<int> floating = synthetic::texture(8, 8, 5, 256);
    MIMetric metric;
    metric.parseConfig(metricConfig(256, 1));
    const double value = metric.calculate(reference, floating, rigidTransform({0.37, 0.11, 3, 0.2, 0, 0}));
    // A value of 0 would pass the decimal check below without proving anything.
    EXPECT_GT(value, 0.5);
    // The value becomes a whole number when scaled, if it is a multiple of 1e-10. Rounding errors
    // of a double of this size stay far below the 1e-3 allowed after scaling.
    const double scaled = value * 1e10;
    EXPECT_NEAR(scaled, std::round(scaled), 1e-3) << "no digit after the tenth decimal";
}

} // namespace
