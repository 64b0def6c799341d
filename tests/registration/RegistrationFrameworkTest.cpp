/*
 * Checks the engine from raw voxels to the final matrix: voxel conversion and axis alignment at
 * load, the image pyramid, the refusal of unusable sizes and options, and complete runs. The
 * loading tests build small ramp volumes whose values depend on position, pass them through load
 * or loadOriented, and compare what the framework then returns with indices worked out in advance.
 * A framework takes its configuration at construction and its images next, and run comes last; the
 * ramp tests stop before run. The complete runs use a phantom volume instead and read the engine's
 * log as well as its results.
 */
#include "RegistrationFramework.h"
#include "LogCapture.h"
#include "RegistrationConfig.h"
#include "TestListener.h"
#include "TestVolume.h"
#include "Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using cimg_library::CImg;

namespace {

// Voxel values 0 to 255, all different along each axis, so that a
// permutation or a mirror shows in every voxel.
TestVolume ramp(int w, int h, int d, double sx, double sy, double sz)
{
    // Voxel (1, 2, 3) gets 1 + 14 + 93 = 108. Larger sums wrap at 256, so one value can occur at
    // several places in a volume.
    TestVolume volume(w, h, d, sx, sy, sz, 8);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                volume.at(x, y, z) = static_cast<std::uint16_t>((x + 7 * y + 31 * z) % 256);
    // The extremes are forced into opposite corners, since the ramp alone may not reach 255: in a
    // 6 by 7 by 8 volume the last voxel would be 264 % 256 = 8. Without the full span, the
    // rescaling at load would change the values that the tests compare.
    volume.at(w - 1, h - 1, d - 1) = 255;
    volume.at(0, 0, 0) = 0;
    return volume;
}

// Cross-correlation only rescales the grey levels, which a volume already
// spanning 0 to 255 keeps: the loaded images stay comparable voxel by voxel.
RegistrationConfig unresampledConfig()
{
    RegistrationConfig config;
    // The built-in options resample the floating volume by 0.9, after which a loaded voxel could
    // no longer be matched to a delivered one by its index.
    config.metric("NCC");
    config.verbose(false);
    config.saveOutput(false);
    return config;
}

void load(RegistrationFramework& framework, TestVolume& reference, TestVolume& floating)
{
    // The pre-alignment passed here is sixteen zeros, while the complete runs below pass an
    // identity. The matrix tests expect it to add no motion.
    const std::vector<double> preAlign(16, 0.0);
    ImgFormat r = reference.format();
    ImgFormat f = floating.format();
    // These take ownership of the buffers that format() handed out, so they are freed even when
    // loadImages throws, as it does for the rejected sizes in VolumeSize.
    const std::unique_ptr<unsigned char[]> referenceVoxels(r.workingBuffer), floatingVoxels(f.workingBuffer);
    framework.loadImages(r.bitsAllocated, r.dimensions, r.pixelSpacing, reference.dirCos, 0, 0, 0, r.workingBuffer,
                         f.bitsAllocated, f.dimensions, f.pixelSpacing, floating.dirCos, f.workingBuffer, preAlign);
}

// Loads onto an LPS reference a floating volume of the given orientation.
void loadOriented(RegistrationFramework& framework, TestVolume reference, TestVolume& floating,
                  const double dirCos[3][3])
{
    // A built-in array cannot be assigned, so its nine doubles are copied as one run. This has to
    // come before load, which passes floating.dirCos to the engine.
    std::copy(&dirCos[0][0], &dirCos[0][0] + 9, &floating.dirCos[0][0]);
    load(framework, reference, floating);
}

TEST(RegistrationFrameworkLoading, ReadsEightAndSixteenBitVoxels)
{
    const std::uint16_t dims[3] = {2, 2, 1};
    const double spacing[3] = {0.5, 1.5, 2.5};
    // Voxels arrive with x running fastest, so the third byte, 200, belongs at (0, 1, 0). Read as
    // signed bytes, 200 and 255 would come out negative.
    const unsigned char bytes[4] = {0, 7, 200, 255};
    CImg<int> image;
    RegistrationFramework::loadDicom(image, 8, dims, spacing, bytes);
    EXPECT_EQ(image(0, 0, 0), 0);
    EXPECT_EQ(image(1, 0, 0), 7);
    EXPECT_EQ(image(0, 1, 0), 200);
    EXPECT_EQ(image(1, 1, 0), 255);
    EXPECT_EQ(image.voxelSpacing[1], 1.5);

    // Read as a signed 16-bit number, 65535 would become -1. The same image object is reused, so
    // each call has to replace what the one before left in it.
    const std::uint16_t wide[4] = {1, 4095, 40000, 65535};
    RegistrationFramework::loadDicom(image, 16, dims, spacing, reinterpret_cast<const unsigned char*>(wide));
    EXPECT_EQ(image(1, 0, 0), 4095);
    EXPECT_EQ(image(1, 1, 0), 65535);

    // Twelve bits is not converted: the image still gets its 2 by 2 size, but every voxel is zero.
    // The 65535 from the previous call would show here if the old contents survived.
    RegistrationFramework::loadDicom(image, 12, dims, spacing, bytes);
    EXPECT_EQ(image.max(), 0);
    EXPECT_EQ(image.width(), 2);

    // Slices converted on several threads land where they belong.
    const std::uint16_t deep[3] = {2, 1, 5};
    // Five slices do not divide evenly among three threads, so the shares are unequal. The 60000
    // in the last slice also shows that these values stay unsigned.
    const std::uint16_t slices[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 60000};
    RegistrationFramework::loadDicom(image, 16, deep, spacing, reinterpret_cast<const unsigned char*>(slices), 3);
    ASSERT_EQ(image.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(image[i], slices[i]) << i;
}

struct PermutationCase {
    // Row i is the direction in which delivered axis i runs. In the last case below, row 0 is (0,
    // 0, -1), so delivered x runs backwards along the reference's z.
    double floatingDirCos[3][3];
    // Letter l names the delivered axis that becomes axis l of the loaded image: "yzx" fills x
    // from delivered y, y from delivered z and z from delivered x.
    const char* permutation;
    // Mirrored axes are named after the permutation, as axes of the loaded image. An empty string
    // means no mirror.
    const char* flips;
};

class FloatingAxes : public testing::TestWithParam<PermutationCase> {};

// The floating image, as loaded, holds at (x', y', z') the delivered voxel
// that the permutation and the mirrors bring there, with its spacing and
// dimensions reordered to match.
TEST_P(FloatingAxes, AreAlignedWithTheReferenceAtLoad)
{
    const PermutationCase& c = GetParam();
    // Sizes and spacings differ on all three axes, so a wrong reordering cannot pass unnoticed.
    TestVolume floating = ramp(6, 7, 8, 0.5, 0.75, 2.0);
    RegistrationFramework framework(unresampledConfig());
    loadOriented(framework, ramp(6, 7, 8, 1.0, 1.0, 1.0), floating, c.floatingDirCos);
    EXPECT_EQ(framework.getFloatingPermuteAxes(), c.permutation);
    EXPECT_EQ(framework.getFloatingFlipAxes(), c.flips);

    const CImg<int>& image = framework.getFloatingImage();
    // source[l] is the delivered axis behind loaded axis l; "yzx" gives {1, 2, 0}, so the loaded
    // image measures 7 by 8 by 6.
    int source[3];
    for (int l = 0; l < 3; ++l)
        source[l] = c.permutation[l] - 'x';
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(image.voxelSpacing[l], floating.spacing[source[l]]);
        EXPECT_EQ(framework.getFloatingVoxelSize()[l], floating.spacing[source[l]]);
        EXPECT_EQ(framework.getFloatingDimensions()[l], floating.dims[source[l]]);
    }
    const std::string flips = c.flips;
    cimg_forXYZ(image, x, y, z)
    {
        // Goes back from a loaded index to the delivered one: first undo the mirror, which works
        // on loaded axes, then the permutation. For "yzx" with "yz", loaded (0, 0, 0) becomes (0,
        // 7, 5) and then delivered (5, 0, 7), whose value is 5 + 217 = 222. In the other order the
        // mirror would be applied to the wrong axes.
        int aligned[3] = {x, y, z};
        for (int l = 0; l < 3; ++l)
            if (flips.find(char('x' + l)) != std::string::npos)
                aligned[l] = floating.dims[source[l]] - 1 - aligned[l];
        int delivered[3];
        for (int l = 0; l < 3; ++l)
            delivered[source[l]] = aligned[l];
        ASSERT_EQ(image(x, y, z), floating.at(delivered[0], delivered[1], delivered[2])) << x << " " << y << " " << z;
    }
}

const PermutationCase permutationCases[] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "xyz", ""},
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "xyz", "x"},
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, "yxz", ""},
    {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, "yzx", "yz"},
};

INSTANTIATE_TEST_SUITE_P(RegistrationFramework, FloatingAxes, testing::ValuesIn(permutationCases));

TEST(RegistrationFrameworkPyramid, HalvesRowsAndColumnsByNearestNeighbour)
{
    CImg<int> source(256, 256, 40, 1);
    // Each value spells out its own coordinates, so a voxel of the result tells where it was read.
    // The largest, 39255255, fits in an int.
    cimg_forXYZ(source, x, y, z) source(x, y, z) = x + 1000 * y + 1000000 * z;
    source.voxelSpacing[0] = 0.8;
    source.voxelSpacing[1] = 0.9;
    source.voxelSpacing[2] = 3.0;
    CImg<int> target;
    RegistrationFramework::downsampleImage(source, target, 2);
    ASSERT_EQ(target.width(), 128);
    ASSERT_EQ(target.height(), 128);
    ASSERT_EQ(target.depth(), 40);
    // The spacing is stretched so that the first and last voxel centres stay as far apart as
    // before: 255 steps of 0.8 become 127 steps of about 1.606, not 1.6. The z spacing is
    // untouched because no slices are dropped.
    EXPECT_DOUBLE_EQ(target.voxelSpacing[0], 255 * 0.8 / 127);
    EXPECT_DOUBLE_EQ(target.voxelSpacing[1], 255 * 0.9 / 127);
    EXPECT_EQ(target.voxelSpacing[2], 3.0);
    // Every kept voxel is one of the source's, every slice is kept.
    EXPECT_EQ(target(0, 0, 0), 0);
    // A kept voxel comes from twice its own index in x and y, so (5, 9) reads (10, 18) and the
    // last column, 127, reads 254. Averaging neighbours would give values that do not decode to
    // one position.
    EXPECT_EQ(target(5, 9, 13), 10 + 1000 * 18 + 1000000 * 13);
    EXPECT_EQ(target(127, 127, 39), 254 + 1000 * 254 + 1000000 * 39);

    RegistrationFramework::downsampleImage(source, target, 1);
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.voxelSpacing[0], 0.8);

    // A level made again from the same source leaves the source as it was.
    const CImg<int> original = source;
    RegistrationFramework::downsampleImage(source, target, 2);
    EXPECT_EQ(target.width(), 128);
    EXPECT_EQ(source, original);
}

TEST(RegistrationFrameworkPyramid, AShortFactorListServesLaterLevelsWithItsLastFactor)
{
    RegistrationConfig config = unresampledConfig();
    config.referencePyramidLevels("2");
    config.floatingPyramidLevels("2 1");
    RegistrationFramework framework(config);
    TestVolume reference = ramp(20, 22, 5, 1.0, 1.0, 1.0);
    TestVolume floating = ramp(20, 22, 5, 1.0, 1.0, 1.0);
    load(framework, reference, floating);
    // The longer of the two lists sets the number of levels.
    EXPECT_EQ(framework.getLevelCount(), 2);
    // Loading has already built level 0, where both factors are 2 and 20 columns become 10.
    EXPECT_EQ(framework.getReferenceLevelImage().width(), 10);
    EXPECT_EQ(framework.getFloatingLevelImage().width(), 10);
    // Levels count from 0. At level 1 the reference list has run out and its 2 is used again,
    // while the floating list supplies 1 and brings back all 20 columns.
    framework.generatePyramidLevel(1);
    EXPECT_EQ(framework.getReferenceLevelImage().width(), 10);
    EXPECT_EQ(framework.getReferenceLevelImage().height(), 11);
    EXPECT_EQ(framework.getFloatingLevelImage().width(), 20);
}

// With no motion, an identity pre-alignment and unit spacings the result
// matrix is the alignment of the floating axes alone.
struct MatrixCase {
    double floatingDirCos[3][3];
    // An index in the floating volume as delivered, before its axes are aligned.
    double at[3];
    // Where that index lands. Mirrored along an x axis of 100 voxels, 3 becomes 99 - 3 = 96; with
    // x and y exchanged, (3, 4, 5) becomes (4, 3, 5).
    double expected[3];
};

class IndexMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(IndexMatrix, MapsDeliveredFloatingIndices)
{
    const MatrixCase& c = GetParam();
    TestVolume floating = ramp(100, 30, 6, 1.0, 1.0, 1.0);
    RegistrationFramework framework(unresampledConfig());
    loadOriented(framework, ramp(100, 30, 6, 1.0, 1.0, 1.0), floating, c.floatingDirCos);
    double forward[4][4], inverse[4][4];
    framework.getTransformMatrix(forward);
    framework.getTransformInverseMatrix(inverse);
    const auto mapped = apply(forward, c.at[0], c.at[1], c.at[2]);
    // Sending the mapped point back through the inverse checks the two matrices against each
    // other, apart from the expected values.
    const auto back = apply(inverse, mapped[0], mapped[1], mapped[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mapped[i], c.expected[i], 1e-12);
        EXPECT_NEAR(back[i], c.at[i], 1e-12);
    }
    // The bottom row must stay that of an affine matrix.
    EXPECT_EQ(forward[3][0], 0.0);
    EXPECT_EQ(forward[3][3], 1.0);
}

const MatrixCase matrixCases[] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, 4, 5}, {3, 4, 5}},
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, 4, 5}, {96, 4, 5}},
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {3, 4, 5}, {4, 3, 5}},
};

INSTANTIATE_TEST_SUITE_P(RegistrationFramework, IndexMatrix, testing::ValuesIn(matrixCases));

struct SizeCase {
    int reference[3];
    int floating[3];
    bool accepted;
};

class VolumeSize : public testing::TestWithParam<SizeCase> {};

// With the built-in options the floating volume is resampled by 0.9 and
// then halved in x and y: every axis must keep two voxel centres.
TEST_P(VolumeSize, IsCheckedAgainstTheBuiltInPyramid)
{
    const SizeCase& c = GetParam();
    TestVolume reference = ramp(c.reference[0], c.reference[1], c.reference[2], 1.0, 1.0, 1.0);
    TestVolume floating = ramp(c.floating[0], c.floating[1], c.floating[2], 1.0, 1.0, 1.0);
    RegistrationConfig config;
    config.saveOutput(false);
    RegistrationFramework framework(config);
    // The sizes are judged while loading, so neither branch needs a run.
    if (c.accepted) {
        EXPECT_NO_THROW(load(framework, reference, floating));
        return;
    }
    // EXPECT_THROW would check only the type; the message is examined too, so that another
    // runtime_error cannot pass for the size check.
    try {
        load(framework, reference, floating);
        FAIL() << "accepted a volume too small for the pyramid";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("too small"), std::string::npos) << error.what();
    }
}

// Sizes are cut down to whole voxels at each step. The smallest accepted floating volume here has
// 5 columns, giving 4.5, cut to 4, then 2, and 3 slices, giving 2.7, cut to 2. A reference with a
// single slice is accepted.
const SizeCase sizeCases[] = {
    {{16, 16, 8}, {16, 16, 8}, true},  {{4, 4, 1}, {5, 5, 3}, true},
    {{16, 16, 8}, {16, 16, 2}, false}, // 2 slices resample to 1
    {{16, 16, 8}, {4, 16, 8}, false},  // 4 voxels resample to 3, halve to 1
    {{3, 16, 8}, {16, 16, 8}, false},  // halves to 1
    {{16, 16, 8}, {16, 1, 8}, false},
};

INSTANTIATE_TEST_SUITE_P(RegistrationFramework, VolumeSize, testing::ValuesIn(sizeCases));

TEST(RegistrationFrameworkOptions, RejectsPyramidsItCannotRun)
{
    RegistrationConfig config;
    config.transformPyramid("");
    // The braces matter: with parentheses the statement would declare a new variable named config
    // instead of passing this one.
    EXPECT_THROW(RegistrationFramework{config}, std::runtime_error);
    // Starting from fresh options leaves the zero factor as the only reason to refuse. Both
    // refusals come from the constructor, before there are images.
    config = RegistrationConfig();
    config.floatingPyramidLevels("2 0");
    EXPECT_THROW(RegistrationFramework{config}, std::runtime_error);
}

// Three levels over two transforms: the last transform serves the third
// level as well, starting where it ended the second.
TEST(RegistrationFrameworkRun, RunsExtraLevelsWithTheLastTransform)
{
    TestVolume reference = phantomReference();
    TestVolume floating = reference;
    RegistrationConfig config;
    config.saveOutput(false);
    config.floatingPyramidLevels("2 1 1");
    config.optimizerMaxCallsPyramid("40 40 40");
    RegistrationFramework framework(config);
    ImgFormat r = reference.format();
    ImgFormat f = floating.format();
    std::vector<double> preAlign = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    framework.loadImages(16, r.dimensions, r.pixelSpacing, reference.dirCos, 19.5, 17.5, 14.5, r.workingBuffer, 16,
                         f.dimensions, f.pixelSpacing, floating.dirCos, f.workingBuffer, preAlign);
    // The delivered buffers are gone before run starts, so the run has to work from what
    // loadImages kept.
    delete[] r.workingBuffer;
    delete[] f.workingBuffer;
    TestListener listener;
    framework.setObserver(&listener);

    // The capture starts after loading, so the count below covers only messages logged during the
    // run.
    const LogCapture log("zorv.registration");
    framework.run(preAlign);
    const std::string out = log.text();
    int levels = 0;
    for (std::size_t at = out.find("setPreAlignParameters"); at != std::string::npos;
         at = out.find("setPreAlignParameters", at + 1))
        ++levels;
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(framework.getCurrentTransform()->getDimension(), 6);
    EXPECT_EQ(listener.progresses.back(), 100);
    // The total budget is 120 evaluations, so the third level reports beyond
    // two thirds of it.
    EXPECT_GT(listener.progresses[listener.reports() - 2], 66);
    double forward[4][4];
    framework.getTransformMatrix(forward);
    // The matrix is compared with the phantom's known answer, so the extra level must not spoil
    // the result.
    const MatrixError error = matrixError(forward, phantomTruth(floating, reference), floating, reference.spacing);
    EXPECT_LT(error.max, 0.5);
}

// With the verbose option, the run's trace is the engine's log at info
// level: the preprocessing, each level as it starts, the optimizer's result
// after it and the transform's parameters at the end, a message a line.
TEST(RegistrationFrameworkRun, TheVerboseTraceIsLoggedAsInformation)
{
    TestVolume reference = phantomReference();
    TestVolume floating = reference;
    RegistrationConfig config;
    config.saveOutput(false);
    config.verbose(true);
    config.optimizerMaxCallsPyramid("20 20");
    RegistrationFramework framework(config);
    ImgFormat r = reference.format();
    ImgFormat f = floating.format();
    std::vector<double> preAlign = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The capture opens before loading because the trace is compared from its very first
    // character.
    const LogCapture log("zorv.registration", zorvLog::Level::Info);
    framework.loadImages(16, r.dimensions, r.pixelSpacing, reference.dirCos, 19.5, 17.5, 14.5, r.workingBuffer, 16,
                         f.dimensions, f.pixelSpacing, floating.dirCos, f.workingBuffer, preAlign);
    delete[] r.workingBuffer;
    delete[] f.workingBuffer;
    framework.run(preAlign);
    const std::string out = log.text();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(out.rfind("preprocessando...\n>>>>> iniciando nivel 1 <<<<<\n% iteracoes: ", 0), 0u) << out;
    EXPECT_NE(out.find("\n>>>>> iniciando nivel 2 <<<<<\n% iteracoes: "), std::string::npos) << out;
    EXPECT_NE(out.find("\ndx = "), std::string::npos) << out;
    EXPECT_NE(out.find(";\nthetax = "), std::string::npos) << out;
    EXPECT_EQ(out.find("setPreAlignParameters"), std::string::npos) << "a debug message: " << out;
    EXPECT_EQ(out.back(), '\n');
}

} // namespace
