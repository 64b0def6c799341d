/*
 * Checks what happens to a pair of volumes before and after a similarity metric counts them.
 * Intensities are mapped onto histogram bins and the floating volume is resampled; calculate then
 * fills a joint histogram with floating bins along x and reference bins along y. fuseImages turns
 * that histogram into six information vectors and printResult writes them as text, so the tests of
 * filled vectors call calculate, fuseImages and printResult in that order. Small hand-made
 * patterns keep the expected numbers derivable on paper.
 */
#include "BinRescaling.h"
#include "ECCMetric.h"
#include "MetricTestSupport.h"
#include "NCCMetric.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

TEST(BinRescaling, MapsTheRangeOntoTheBins)
{
    // The lowest value goes to 0 and the highest to bins - 1, with the fraction cut off: (2000 -
    // 1000) * 255 / 2000 = 127.5 becomes 127.
    CImg<int> volume = synthetic::volume(3, 1, 1);
    volume(0) = 1000;
    volume(1) = 2000;
    volume(2) = 3000;
    BinRescaling::rescale(volume, 256);
    EXPECT_EQ(volume(0), 0);
    EXPECT_EQ(volume(1), 127);
    EXPECT_EQ(volume(2), 255);

    // A flat volume has no range to divide by, so its voxels end in bin 0 whatever value they
    // held.
    CImg<int> flat = synthetic::volume(2, 2, 2, 77);
    BinRescaling::rescale(flat, 256);
    EXPECT_EQ(flat.max(), 0);

    CImg<int> already = synthetic::volume(2, 1, 1);
    already(1) = 255;
    BinRescaling::rescale(already, 256);
    EXPECT_EQ(already(1), 255);

    CImg<int> empty;
    BinRescaling::rescale(empty, 256);
    EXPECT_TRUE(empty.is_empty());

    // Slices shared out among threads: the extremes lie in different
    // slices, and every slice is mapped by both.
    CImg<int> deep = synthetic::volume(2, 1, 40, 500);
    // With 100 as minimum and 900 as maximum, the filler value 500 lands on 400 * 255 / 800 =
    // 127.5, cut to 127. A thread that knew just the range of its own slices would produce other
    // bins.
    deep(1, 0, 3) = 100;
    deep(0, 0, 37) = 900;
    BinRescaling::rescale(deep, 256);
    EXPECT_EQ(deep(1, 0, 3), 0);
    EXPECT_EQ(deep(0, 0, 37), 255);
    for (int z = 0; z < 40; ++z) {
        if (z != 3 && z != 37) {
            EXPECT_EQ(deep(0, 0, z), 127) << z;
        }
    }
}

// Sizes shrink to size * factor rounded down, and the spacing grows by (old - 1) / (new - 1) so
// that the outermost voxel centres stay put: 256 * 0.9 = 230.4 gives 230 voxels at 255 / 229 of
// the old spacing.
struct ResampleCase {
    int size[3];
    double factor;
    int expected[3];
    // Stays 1 on an axis left with one voxel, where new - 1 would be zero, and on all axes when
    // the result is empty.
    double spacingFactor[3];
};

class FloatingResample : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(FloatingResample, KeepsTheFirstAndLastVoxelCentres)
{
    const ResampleCase& c = GetParam();
    RegistrationConfig config = metricConfig(256, 1);
    config.floatingResample(c.factor);
    MIMetric metric;
    metric.parseConfig(config);
    CImg<int> reference = synthetic::texture(4, 4, 4, 256);
    CImg<int> floating = synthetic::texture(c.size[0], c.size[1], c.size[2], 256);
    // Spacings 1, 2 and 3 differ so that a mix-up of axes shows; the loop below rebuilds them as
    // axis + 1.
    floating.voxelSpacing[0] = 1.0;
    floating.voxelSpacing[1] = 2.0;
    floating.voxelSpacing[2] = 3.0;
    metric.preprocessImages(reference, floating);
    EXPECT_EQ(floating.width(), c.expected[0]);
    EXPECT_EQ(floating.height(), c.expected[1]);
    EXPECT_EQ(floating.depth(), c.expected[2]);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(floating.voxelSpacing[axis], (axis + 1.0) * c.spacingFactor[axis], 1e-12) << "axis " << axis;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FloatingResample,
    ::testing::Values(ResampleCase{{256, 256, 30}, 0.9, {230, 230, 27}, {255.0 / 229, 255.0 / 229, 29.0 / 26}},
                      ResampleCase{{20, 10, 6}, 1.0, {20, 10, 6}, {1, 1, 1}},
                      ResampleCase{{20, 10, 2}, 0.9, {18, 9, 1}, {19.0 / 17, 9.0 / 8, 1}},
                      ResampleCase{{20, 10, 1}, 0.9, {0, 0, 0}, {1, 1, 1}}));

// Shares its suite name with the parameterised tests without a clash, because GoogleTest registers
// those under the prefix "Sizes/".
TEST(FloatingResample, AnEmptyFloatingVolumeEvaluatesToZero)
{
    RegistrationConfig config = metricConfig(256, 12);
    config.floatingResample(0.9);
    MIMetric metric;
    metric.parseConfig(config);
    CImg<int> reference = synthetic::texture(8, 8, 8, 256);
    CImg<int> floating = synthetic::texture(8, 8, 1, 256);
    metric.preprocessImages(reference, floating);
    ASSERT_TRUE(floating.is_empty());
    EXPECT_EQ(metric.calculate(reference, floating, rigidTransform({0, 0, 0, 0, 0, 0})), 0.0);
}

TEST(Preprocessing, RescalesBothVolumesToTheirBins)
{
    RegistrationConfig config = metricConfig(256, 1);
    // Unequal bin counts tell the two axes apart: the histogram must be 32 wide for the floating
    // volume and 16 high for the reference.
    config.numBinsReference(16);
    config.numBinsFloating(32);
    MIMetric metric;
    metric.parseConfig(config);
    CImg<int> reference = synthetic::blob(10, 10, 10, 5, 5, 5, 2);
    reference *= 7;
    CImg<int> floating = synthetic::blob(10, 10, 10, 5, 5, 5, 3);
    metric.preprocessImages(reference, floating);
    EXPECT_EQ(reference.max(), 15);
    EXPECT_EQ(floating.max(), 31);
    EXPECT_EQ(metric.getInternalParameter().width(), 32);
    EXPECT_EQ(metric.getInternalParameter().height(), 16);

    NCCMetric ncc;
    ncc.parseConfig(config);
    CImg<int> nccReference = synthetic::blob(10, 10, 10, 5, 5, 5, 2);
    CImg<int> nccFloating = synthetic::blob(10, 10, 10, 5, 5, 5, 2);
    ncc.preprocessImages(nccReference, nccFloating);
    EXPECT_EQ(nccReference.max(), 15);
    EXPECT_EQ(nccFloating.width(), 10) << "no resampling for correlation";
}

TEST(NCCMetric, IdenticalVolumesCorrelateFully)
{
    const CImg<int> volume = synthetic::texture(9, 8, 7, 256);
    NCCMetric metric;
    metric.parseConfig(metricConfig(256, 12));
    EXPECT_NEAR(metric.calculate(volume, volume, rigidTransform({0, 0, 0, 0, 0, 0})), 1.0, 1e-12);
    // Correlation works from sums instead of a joint histogram, so there is no internal parameter
    // to hand out and nothing to print.
    EXPECT_EQ(metric.getInternalParameter().size(), 0u);
    std::ostringstream report;
    metric.printResult(report);
    EXPECT_EQ(report.str(), "");
}

TEST(NCCMetric, SamplesOutsideAddToNoSum)
{
    // Constant volumes turn each sum into a sample count times a product: 2 columns * 4 rows * 4
    // slices = 32 samples of 3 * 3, 10 * 10 and 10 * 3. The slice range {0, 3} includes its end.
    const CImg<int> reference = synthetic::volume(4, 4, 4, 10);
    const CImg<int> floating = synthetic::volume(4, 4, 4, 3);
    NCCMetric metric;
    double fr = 0.0, rr = 0.0, ff = 0.0;
    metric.calculateFormulaComponents(reference, floating, rigidTransform({2, 0, 0, 0, 0, 0}), {0, 3}, fr, rr, ff);
    // Shifted by 2 along x: only x = 0 and 1 land inside.
    EXPECT_EQ(ff, 2 * 16 * 9.0);
    EXPECT_EQ(rr, 2 * 16 * 100.0);
    EXPECT_EQ(fr, 2 * 16 * 30.0);
}

TEST(NCCMetric, AFlatVolumeOrNoOverlapGivesZeroNotNaN)
{
    const CImg<int> volume = synthetic::texture(6, 6, 6, 256);
    const CImg<int> flat = synthetic::volume(6, 6, 6, 0);
    NCCMetric metric;
    metric.parseConfig(metricConfig(256, 4));
    // An all-zero volume makes the sum of floating squares zero, and a shift of 100 leaves no
    // sample at all; normalising by such sums would be zero over zero.
    EXPECT_EQ(metric.calculate(volume, flat, rigidTransform({0, 0, 0, 0, 0, 0})), 0.0);
    EXPECT_EQ(metric.calculate(volume, volume, rigidTransform({100, 0, 0, 0, 0, 0})), 0.0);
    EXPECT_EQ(metric.calculate(volume, CImg<int>(), rigidTransform({0, 0, 0, 0, 0, 0})), 0.0);
}

// Half of the samples in cell (0, 0), half in (255, 255).
std::unique_ptr<MIMetric> fusedTwoValues()
{
    CImg<int> reference, floating;
    identicalPair(
        4, 4, 2, [](int x, int, int) { return x < 2 ? 0 : 255; }, reference, floating);
    std::unique_ptr<MIMetric> metric(new MIMetric);
    metric->parseConfig(metricConfig(256, 1));
    metric->calculate(reference, floating, rigidTransform({0, 0, 0, 0, 0, 0}));
    // Works on the histogram that calculate left in the metric, so it has to come second.
    metric->fuseImages();
    return metric;
}

std::vector<std::string> reportLines(const Metric& metric)
{
    std::ostringstream report;
    metric.printResult(report);
    std::vector<std::string> lines;
    std::istringstream in(report.str());
    // std::getline also yields a final line that lacks a line end, which the sixth vector relies
    // on.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> entries(const std::string& line)
{
    // Takes the text between the first '[' and the last "];", so the line must contain both: "I1fR
    // = [0,0,0,0];" gives four entries "0".
    const std::size_t open = line.find('[');
    const std::size_t close = line.rfind("];");
    std::vector<std::string> values;
    std::istringstream in(line.substr(open + 1, close - open - 1));
    for (std::string value; std::getline(in, value, ',');)
        values.push_back(value);
    return values;
}

TEST(InformationVectors, TwoEquallyLikelyMatchedValues)
{
    const std::vector<std::string> lines = reportLines(*fusedTwoValues());
    ASSERT_EQ(lines.size(), 6u);
    const char* labels[6] = {"I1fR = [", "I1rF = [", "I2fR = [", "I2rF = [", "I3fR = [", "I3rF = ["};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i].substr(0, 10);
        const std::vector<std::string> values = entries(lines[i]);
        ASSERT_EQ(values.size(), 256u);
        // A matched bin settles the other volume's value. The first measure is log2(1 / 0.5) = 1
        // bit, and the second is H(R) - H(R | f) = 1 - 0 = 1 bit.
        EXPECT_EQ(values[0], "1") << labels[i];
        EXPECT_EQ(values[255], "1") << labels[i];
        // Between the two bins only the entropy reduction of a bin without
        // samples shows: H of the other volume.
        EXPECT_EQ(values[100], i == 2 || i == 3 ? "1" : "0") << labels[i];
    }
    EXPECT_EQ(lines[5].substr(lines[5].size() - 2), "];");
}

TEST(InformationVectors, LastLineHasNoLineEndAndUnfusedEntriesAreZero)
{
    MIMetric metric;
    metric.parseConfig(metricConfig(4, 1));
    std::ostringstream report;
    // Neither calculate nor fuseImages has run, yet each vector prints one entry per bin.
    metric.printResult(report);
    EXPECT_EQ(report.str(), "I1fR = [0,0,0,0];\nI1rF = [0,0,0,0];\nI2fR = [0,0,0,0];\nI2rF = [0,0,0,0];\n"
                            "I3fR = [0,0,0,0];\nI3rF = [0,0,0,0];");
}

TEST(InformationVectors, ABinOnOneReferenceBinOfAQuarterCarriesTwoBits)
{
    // Reference: a quarter of the samples in bin 1, the rest in bin 2;
    // floating bin 5 exactly where the reference is 1.
    CImg<int> reference, floating;
    identicalPair(
        4, 4, 1, [](int x, int y, int) { return x < 2 && y < 2 ? 1 : 2; }, reference, floating);
    // Replaces the pattern that identicalPair put into the floating volume: 5 on the quarter and 6
    // to 8 elsewhere, so that bin 5 meets reference bin 1 alone.
    cimg_forXY(floating, x, y) floating(x, y) = x < 2 && y < 2 ? 5 : (x + y) % 3 + 6;
    MIMetric metric;
    metric.parseConfig(metricConfig(16, 1));
    metric.calculate(reference, floating, rigidTransform({0, 0, 0, 0, 0, 0}));
    metric.fuseImages();
    const std::vector<std::string> lines = reportLines(metric);
    // H(R) = 0.25 * 2 + 0.75 * 0.415 = 0.811 bits. Bin 5 leaves no doubt about the reference, so
    // the second vector holds all of H(R) there, while the first holds log2(1 / 0.25) = 2. The
    // printed text has six significant digits, hence the tolerance.
    const double hR = -(0.25 * std::log2(0.25) + 0.75 * std::log2(0.75));
    EXPECT_EQ(entries(lines[0])[5], "2");
    EXPECT_NEAR(std::stod(entries(lines[2])[5]), hR, 1e-5);
}

TEST(InformationVectors, FractionsPrintInGeneralNotation)
{
    // Floating bin 0 over reference bins 0, 1, 2 in equal parts.
    CImg<int> reference = synthetic::volume(4, 2, 1);
    // One voxel smaller than the reference along x and y, so the three samples land on reference x
    // = 0, 1 and 2 and are counted whole.
    CImg<int> floating = synthetic::volume(3, 1, 1);
    cimg_forX(reference, x) reference(x, 0) = x;
    MIMetric metric;
    metric.parseConfig(metricConfig(4, 1));
    metric.calculate(reference, floating, rigidTransform({0, 0, 0, 0, 0, 0}));
    const CImg<double>& h = metric.getInternalParameter();
    ASSERT_EQ(h.sum(), 3.0);
    metric.fuseImages();
    // p(f = 0 | r) = 1 for r = 0, 1, 2 and p(r | f = 0) = 1/3 each.
    const std::vector<std::string> lines = reportLines(metric);
    EXPECT_EQ(entries(lines[2])[0], "0") << "H(R) - H(R | F = 0) = log2 3 - log2 3";
    EXPECT_EQ(entries(lines[2])[1], "1.58496") << "a bin without samples: H(R) = log2 3";
    EXPECT_EQ(entries(lines[4])[0], "0");
}

TEST(InformationVectors, EccAnswersLikeNmi)
{
    CImg<int> reference, floating;
    // The reference reaches 40 * 4 + 4 = 164, which fits the 256 bins without rescaling.
    identicalPair(
        4, 4, 2, [](int x, int y, int) { return 40 * x + y; }, reference, floating);
    NMIMetric nmi;
    ECCMetric ecc;
    nmi.parseConfig(metricConfig(256, 1));
    ecc.parseConfig(metricConfig(256, 1));
    // A shift of 0.3 puts samples between voxel centres, so the two histograms are also compared
    // on fractional counts.
    nmi.calculate(reference, floating, rigidTransform({0.3, 0, 0, 0, 0, 0}));
    ecc.calculate(reference, floating, rigidTransform({0.3, 0, 0, 0, 0, 0}));
    nmi.fuseImages();
    ecc.fuseImages();
    std::ostringstream a, b;
    nmi.printResult(a);
    ecc.printResult(b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_TRUE(nmi.getInternalParameter() == ecc.getInternalParameter());
}

} // namespace
