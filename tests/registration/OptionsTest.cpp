/*
 * Pins down how option texts become number lists, which built-in values RegistrationConfig starts
 * with, and what the abort exception calls itself. The list tests feed delimstr_to_vecT directly;
 * the configuration tests reach lists through optimizerMaxCallsPyramidVector, which turns the
 * stored text into integers. Reading never clears the target vector, so a test that reuses one has
 * to empty it first.
 */
#include "ListOptions.h"
#include "RegistrationAbortException.h"
#include "RegistrationConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct IntListCase {
    const char* text;
    std::vector<int> expected;
};

class IntList : public ::testing::TestWithParam<IntListCase> {};

TEST_P(IntList, ReadsTheNumbersBeforeTheFirstUnreadableText)
{
    std::vector<int> values;
    delimstr_to_vecT(GetParam().text, values);
    // The text is quoted in the message so that empty and blank cases can be told apart.
    EXPECT_EQ(values, GetParam().expected) << '"' << GetParam().text << '"';
}

// Blanks, tabs and commas separate numbers, and a newline works between two of them. A comma
// before the first number or at the start of a new line ends the reading. 300.5 yields 300 and
// stops at the point, and 99999999999 does not fit an int, so nothing is stored and the 1 after it
// is not reached.
INSTANTIATE_TEST_SUITE_P(Texts, IntList,
                         ::testing::Values(IntListCase{"300 200", {300, 200}}, IntListCase{"300,200", {300, 200}},
                                           IntListCase{"300 ,\t200", {300, 200}}, IntListCase{"", {}},
                                           IntListCase{"   ", {}}, IntListCase{"300\n200", {300, 200}},
                                           IntListCase{"300\n,200", {300}}, IntListCase{",300 200", {}},
                                           IntListCase{"300.5 200", {300}}, IntListCase{"-4 +5", {-4, 5}},
                                           IntListCase{"99999999999 1", {}}, IntListCase{"2 x 3", {2}}));

TEST(DoubleList, ReadsFixedAndExponentNotation)
{
    std::vector<double> values;
    delimstr_to_vecT("10 2", values);
    EXPECT_EQ(values, (std::vector<double>{10.0, 2.0}));
    // Without this the six zeros would be appended to 10 and 2.
    values.clear();
    delimstr_to_vecT("0.0 0.0 0.0 0.0 0.0 0.0", values);
    EXPECT_EQ(values, std::vector<double>(6, 0.0));
    values.clear();
    delimstr_to_vecT("1e-6", values);
    EXPECT_EQ(values, std::vector<double>{1e-6});
}

TEST(DoubleList, AppendsAfterTheValuesAlreadyThere)
{
    std::vector<double> values = {7.0};
    delimstr_to_vecT("1.5, 2.5", values);
    EXPECT_EQ(values, (std::vector<double>{7.0, 1.5, 2.5}));
}

TEST(RegistrationConfig, DefaultsAreTheBuiltInOptions)
{
    // Being const, it can only be asked for values, so the checks below cannot change what they
    // test.
    const RegistrationConfig config;
    EXPECT_TRUE(config.initCentered());
    EXPECT_TRUE(config.isMultiResolution());
    EXPECT_EQ(config.floatingPyramidLevels(), "2 1");
    EXPECT_EQ(config.referencePyramidLevels(), "2 1");
    EXPECT_EQ(config.transformPyramid(), "TranslationAndAxialRotation Rigid");
    EXPECT_EQ(config.referenceFileName(), "");
    EXPECT_EQ(config.floatingFileName(), "");
    EXPECT_EQ(config.optimizer(), "newuoa");
    EXPECT_EQ(config.optimizerMaxError(), 1e-6);
    EXPECT_EQ(config.optimizerStepPyramid(), "10 2");
    EXPECT_EQ(config.optimizerMaxCallsPyramid(), "300 200");
    EXPECT_EQ(config.initialParameters(), "0.0 0.0 0.0 0.0 0.0 0.0");
    EXPECT_EQ(config.metric(), "MI");
    EXPECT_EQ(config.histogramAlgorithm(), "PVI");
    EXPECT_EQ(config.numBinsReference(), 256);
    EXPECT_EQ(config.numBinsFloating(), 256);
    EXPECT_EQ(config.floatingResample(), 0.9);
    EXPECT_EQ(config.maxThreads(), 12);
    EXPECT_FALSE(config.useGradientWeighting());
    EXPECT_EQ(config.gradientType(), "gaussian");
    EXPECT_EQ(config.gaussianSigma(), 3.0);
    EXPECT_TRUE(config.fuseImages());
    EXPECT_EQ(config.logFileName(), "log.txt");
    EXPECT_EQ(config.outputFileName(), "output.txt");
    EXPECT_EQ(config.overlayMethod(), "checkerboard");
    EXPECT_TRUE(config.saveOutput());
    EXPECT_FALSE(config.saveLog());
    EXPECT_FALSE(config.saveHistory());
    EXPECT_FALSE(config.saveImages());
    EXPECT_FALSE(config.saveOverlay());
    EXPECT_TRUE(config.displayResult());
    EXPECT_TRUE(config.verbose());
    // The same list as the text "300 200" above, converted to integers.
    EXPECT_EQ(config.optimizerMaxCallsPyramidVector(), (std::vector<int>{300, 200}));
}

TEST(RegistrationConfig, WriteOperationsReplaceTheValue)
{
    // Each option has one name for both operations: without an argument it reads, with one it
    // writes.
    RegistrationConfig config;
    config.verbose(false);
    config.maxThreads(3);
    config.metric("NCC");
    config.floatingResample(1.0);
    config.optimizerMaxCallsPyramid("50, 40, 30");
    EXPECT_FALSE(config.verbose());
    EXPECT_EQ(config.maxThreads(), 3);
    EXPECT_EQ(config.metric(), "NCC");
    EXPECT_EQ(config.floatingResample(), 1.0);
    // The list follows the text just written, not the built-in one, and may have another length.
    EXPECT_EQ(config.optimizerMaxCallsPyramidVector(), (std::vector<int>{50, 40, 30}));
}

TEST(RegistrationAbortException, NamesItself)
{
    const RegistrationAbortException abort;
    // Asking through the base class shows that what() is overridden, as a handler for
    // std::exception would see it.
    const std::exception& base = abort;
    EXPECT_STREQ(base.what(), "RegistrationAbortException");
}

} // namespace
