/*
 * Pins down the gradient weight from its configuration to the final number. Small ramps and
 * hand-made kernels check the three gradient kinds and the convolution and padding helpers they
 * can be built from. Volumes with constant gradients then check the weight itself, which needs
 * parseConfig to pick the kind and calculateGradients to run before calculateWeight. Several
 * expected values depend on border handling, which differs between the helpers.
 */
#include "GradientWeight.h"
#include "MetricTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The value rises by 1 per voxel whatever the spacing, so the slope per unit of length is 1 /
// spacing.
CImg<int> rampAlongX(int width, double spacing)
{
    CImg<int> ramp = synthetic::volume(width, 3, 3, 0, spacing);
    cimg_forXYZ(ramp, x, y, z) ramp(x, y, z) = x;
    return ramp;
}

TEST(GradientWeight, ParseConfigReadsTheKindAndKeepsItForUnknownTexts)
{
    GradientWeight weight;
    EXPECT_EQ(weight.getGradientType(), GradientWeight::Gaussian);
    RegistrationConfig config;
    config.gradientType("deriche");
    config.gaussianSigma(2.0);
    weight.parseConfig(config);
    EXPECT_EQ(weight.getGradientType(), GradientWeight::Deriche);
    EXPECT_EQ(weight.getSigma(), 2.0);
    // An unknown text leaves the last kind in place, here Deriche, and does not fall back to the
    // initial Gaussian.
    config.gradientType("sobel");
    weight.parseConfig(config);
    EXPECT_EQ(weight.getGradientType(), GradientWeight::Deriche);
    config.gradientType("central differences");
    weight.parseConfig(config);
    EXPECT_EQ(weight.getGradientType(), GradientWeight::CentralDifferences);
    EXPECT_TRUE(weight.isEnabled()) << "parseConfig leaves the switch alone";
}

TEST(GradientWeight, OffComputesNothingAndWeighsNothing)
{
    GradientWeight weight;
    weight.disable();
    CImg<int> reference = rampAlongX(6, 1.0), floating = rampAlongX(6, 1.0);
    weight.calculateGradients(reference, floating);
    // With the switch off the gradient images stay empty, so the weight has to come back as 0
    // without reading them.
    EXPECT_TRUE(weight.getReferenceGradient()[0].is_empty());
    EXPECT_EQ(weight.calculateWeight(1, 1, 1, 1, 1, 1), 0.0);
}

TEST(GradientWeight, CentralDifferencesOfARamp)
{
    const GradientWeight weight;
    const CImgList<double> g = weight.calculateGradient(rampAlongX(5, 2.0), GradientWeight::CentralDifferences);
    // Inside, (3 - 1) / (2 * 2.0) = 0.5. At the ends the missing neighbour counts as the border
    // voxel itself while the divisor stays, so (1 - 0) / 4 = 0.25; a zero border would make the
    // right end negative.
    EXPECT_DOUBLE_EQ(g[0](0, 1, 1), 0.25);
    EXPECT_DOUBLE_EQ(g[0](2, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(g[0](4, 1, 1), 0.25);
    EXPECT_DOUBLE_EQ(g[1](2, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(g[2](2, 0, 2), 0.0);
}

TEST(GradientWeight, GaussianKernelsAreSymmetricAndAntisymmetric)
{
    const GradientWeight weight;
    const CImg<double> g = weight.gaussian1D(1.0, 'y', 3.0, 5);
    const CImg<double> d = weight.gaussianGradient1D(1.0, 'y', 3.0, 5);
    ASSERT_EQ(g.height(), 5);
    ASSERT_EQ(g.width(), 1);
    EXPECT_DOUBLE_EQ(g[0], g[4]);
    EXPECT_DOUBLE_EQ(g[1], g[3]);
    EXPECT_GT(g[2], g[1]);
    EXPECT_GT(g[1], g[0]);
    EXPECT_NEAR(g.sum(), 1.0, 1e-15);
    // The derivative kernel is positive before its centre because convolution mirrors it: its
    // first entries meet the voxels that follow, so a rising ramp gives a positive result.
    EXPECT_GT(d[0], 0.0);
    EXPECT_GT(d[1], 0.0);
    EXPECT_EQ(d[2], 0.0);
    EXPECT_DOUBLE_EQ(d[3], -d[1]);
    EXPECT_DOUBLE_EQ(d[4], -d[0]);
    EXPECT_EQ(weight.gaussian1D(1.0, 'z', 3.0, 5).depth(), 5);
}

TEST(GradientWeight, GaussianDerivativeOfARisingRampIsPositive)
{
    const GradientWeight weight;
    CImg<int> ramp = synthetic::volume(12, 9, 9);
    cimg_forXYZ(ramp, x, y, z) ramp(x, y, z) = 20 * x;
    const CImgList<double> g = weight.calculateGradient(ramp, GradientWeight::Gaussian);
    EXPECT_GT(g[0](6, 4, 4), 0.0);
    // The values are constant along y and z, and an antisymmetric kernel cancels them exactly at
    // the middle voxel 4 of 9.
    EXPECT_EQ(g[1](6, 4, 4), 0.0);
    EXPECT_EQ(g[2](6, 4, 4), 0.0);
}

TEST(GradientWeight, DericheGradientFollowsTheRamp)
{
    const GradientWeight weight;
    CImg<int> ramp = synthetic::volume(16, 6, 6);
    cimg_forXYZ(ramp, x, y, z) ramp(x, y, z) = 10 * x;
    const CImgList<double> g = weight.calculateGradient(ramp, GradientWeight::Deriche);
    EXPECT_GT(g[0](8, 3, 3), 0.0);
    // Unlike the Gaussian case, the response across the ramp need not be exactly zero, only within
    // 1e-3.
    EXPECT_NEAR(g[1](8, 3, 3), 0.0, 1e-3);
}

TEST(GradientWeight, SeparablePassesTruncateTheirFractions)
{
    const GradientWeight weight;
    CImg<int> image = synthetic::volume(3, 1, 1);
    image(0) = 1;
    image(1) = 10;
    // The negative voxel tells truncation from rounding down, which would turn -0.29 into -1.
    image(2) = -1;
    // x pass scales by 0.29 (10 -> 2.9, -1 -> -0.29), truncated to 2 and 0;
    // the y and z passes are identities.
    CImg<double> kx(3, 1, 1, 1, 0.0), ky(1, 1, 1, 1, 1.0), kz(1, 1, 1, 1, 1.0);
    // Only the centre entry is set, so the x pass scales voxels without mixing in neighbours.
    kx(1) = 0.29;
    CImg<double> out(3, 1, 1, 1, 0.0);
    weight.convolve3dsep(image, kx, ky, kz, out);
    EXPECT_EQ(out(0), 0.0);
    EXPECT_EQ(out(1), 2.0);
    EXPECT_EQ(out(2), 0.0);
}

TEST(GradientWeight, OneAxisConvolutionIsATrueConvolutionWithZeroBorders)
{
    const GradientWeight weight;
    CImg<int> image = synthetic::volume(1, 1, 4);
    for (int z = 0; z < 4; ++z)
        image(0, 0, z) = z + 1;
    CImg<double> kernel(1, 1, 3, 1, 0.0);
    kernel(0, 0, 0) = 1.0;   // applies to the next voxel
    kernel(0, 0, 2) = 100.0; // applies to the previous voxel
    CImg<double> out(1, 1, 4, 1, 0.0);
    weight.convolve3dsep1d(image, kernel, out);
    // Voxels outside count as 0. The values are 1, 2, 3, 4: the first voxel gets 1 * 2, the second
    // 1 * 3 + 100 * 1, and the last 100 * 3 with nothing from beyond the end.
    EXPECT_EQ(out(0, 0, 0), 2.0);
    EXPECT_EQ(out(0, 0, 1), 100.0 + 3.0);
    EXPECT_EQ(out(0, 0, 3), 300.0);
}

TEST(GradientWeight, PaddingCentresTheOldVoxels)
{
    const GradientWeight weight;
    CImg<double> image(2, 1, 1, 1, 7.0);
    // The amounts are added on both sides: 2 + 2 * 2 = 6 wide and 1 + 2 * 1 = 3 high, with zeros
    // around the old voxels, which now start at (2, 1). An empty image grows the same way, from 0
    // to 2.
    weight.padimg(image, 2, 1, 0);
    ASSERT_EQ(image.width(), 6);
    ASSERT_EQ(image.height(), 3);
    EXPECT_EQ(image.sum(), 14.0);
    EXPECT_EQ(image(2, 1), 7.0);
    EXPECT_EQ(image(3, 1), 7.0);
    CImg<double> empty;
    weight.padimg(empty, 1, 1, 1);
    EXPECT_EQ(empty.width(), 2);
    EXPECT_EQ(empty.sum(), 0.0);
}

// Volumes whose central differences are the constant gradients given: the
// weights then follow from the gradients alone.
struct GradientCase {
    double reference[3];
    double floating[3];
    double weight;
};

// The offset of 100 keeps the values positive even for a slope of -5, whose lowest is 100 - 30 =
// 70. Whole-number slopes survive the rounding unchanged.
CImg<int> linear(const double (&g)[3])
{
    CImg<int> image = synthetic::volume(7, 7, 7);
    cimg_forXYZ(image, x, y, z) image(x, y, z) = static_cast<int>(std::lround(g[0] * x + g[1] * y + g[2] * z)) + 100;
    return image;
}

class SampleWeights : public ::testing::TestWithParam<GradientCase> {};

// The position between voxels does not matter, since the gradients are constant around it. For (0,
// 2, 0) and (0, 4, 4) the smaller norm is 2 and the squared cosine 0.5, giving 1. Opposite
// directions weigh as much as equal ones, and a zero gradient must give 0 instead of dividing by
// its norm.
TEST_P(SampleWeights, SmallerNormTimesSquaredCosine)
{
    const GradientCase& c = GetParam();
    GradientWeight weight;
    RegistrationConfig config;
    config.gradientType("central differences");
    weight.parseConfig(config);
    CImg<int> reference = linear(c.reference), floating = linear(c.floating);
    weight.calculateGradients(reference, floating);
    EXPECT_NEAR(weight.calculateWeight(3, 3, 3, 3.5, 3.2, 2.7), c.weight, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Angles, SampleWeights,
                         ::testing::Values(GradientCase{{2, 0, 0}, {5, 0, 0}, 2.0},
                                           GradientCase{{2, 0, 0}, {-5, 0, 0}, 2.0},
                                           GradientCase{{2, 0, 0}, {0, 5, 0}, 0.0},
                                           GradientCase{{0, 2, 0}, {0, 4, 4}, 1.0},
                                           GradientCase{{0, 0, 0}, {0, 5, 0}, 0.0}));

TEST(GradientWeight, CornerVariantStaysInsideTheImage)
{
    GradientWeight weight;
    RegistrationConfig config;
    config.gradientType("central differences");
    weight.parseConfig(config);
    const double g[3] = {3, 0, 0};
    CImg<int> reference = linear(g), floating = linear(g);
    weight.calculateGradients(reference, floating);
    // The eight corner weights add up to 1. At the last voxel the central difference is (18 - 15)
    // / 2 = 1.5 in both volumes, and corners past the end must read that same border value for the
    // result to stay 1.5.
    const std::vector<double> corners = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.3};
    EXPECT_NEAR(weight.calculateWeight(6, 6, 6, 6, 6, 6, corners), 1.5, 1e-6)
        << "last voxel: its cell reads the border";
}

} // namespace
