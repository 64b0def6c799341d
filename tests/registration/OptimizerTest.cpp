/*
 * Checks how NEWUOAOptimizer is made, configured, run and saved, with a synthetic peak in place of
 * image data. The usual path is factory, parseConfig, updateLevel, then optimize, which calls the
 * objective; the objective reports each evaluation back through updateIteration and receives the
 * result in updateParameters. updateLevel has to come before optimize, since it sets the limit,
 * the starting radius and the progress base. The expected numbers follow from the built-in lists
 * of 300 and 200 calls and radii 10 and 2.
 */
#include "LogCapture.h"
#include "NEWUOAOptimizer.h"
#include "OptimizerFactory.h"
#include "OptimizerObjective.h"
#include "RegistrationAbortException.h"
#include "RegistrationConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <unistd.h>

namespace {

// Stands in for the registration framework: the metric is a smooth peak at
// `peak`, the objective is minus the metric, every evaluation is reported to
// the optimizer, and it may cancel at a given evaluation.
class PeakObjective : public OptimizerObjective {
public:
    // Keeps a reference, so the optimizer must outlive this object. A cancelAt of 0 never cancels,
    // because the count compared with it starts at 1.
    PeakObjective(Optimizer& optimizer, std::vector<double> peak, int cancelAt = 0)
        : optimizer(optimizer), peak(std::move(peak)), cancelAt(cancelAt)
    {
    }

    double operator()(int n, double* x) override
    {
        std::vector<double> p(x, x + n);
        double d2 = 0.0;
        // A peak shorter than the parameter vector is repeated: {1.0} puts the peak at 1 in all
        // six variables.
        for (int i = 0; i < n; ++i)
            d2 += std::pow(p[i] - peak[i % peak.size()], 2);
        // Lies between 0 and 1 and reaches 1 at the peak. From zeros to (3, -2, 1.5, 4) the
        // squared distance is 31.25, which gives exp(-0.625), about 0.54.
        const double metric = std::exp(-d2 / 50.0);
        // Reported before the cancel check, so the interrupted evaluation is in the optimizer's
        // count and history.
        optimizer.updateIteration(p, metric);
        evaluated.push_back(p);
        progress.push_back(optimizer.progressPercentage());
        if (static_cast<int>(evaluated.size()) == cancelAt)
            throw RegistrationAbortException();
        // The optimizer minimises, so the peak of the metric becomes a minimum of -1.
        return -metric;
    }

    // Stays empty when a run is cancelled, which the cancellation test relies on.
    void updateParameters(std::vector<double>& parameters) override { adopted = parameters; }

    Optimizer& optimizer;
    std::vector<double> peak;
    int cancelAt;
    std::vector<std::vector<double>> evaluated;
    std::vector<int> progress;
    std::vector<double> adopted;
};

// The cast holds because the factory makes a NEWUOAOptimizer for every name. The caller owns the
// result, and its lists are already filled: another parseConfig appends to them.
std::unique_ptr<NEWUOAOptimizer> builtInOptimizer(int parameters = 4)
{
    RegistrationConfig config;
    config.verbose(false);
    std::unique_ptr<NEWUOAOptimizer> optimizer(
        static_cast<NEWUOAOptimizer*>(OptimizerFactory::getOptimizer(config.optimizer(), parameters)));
    optimizer->parseConfig(config);
    return optimizer;
}

TEST(OptimizerFactory, EveryNameGivesNewuoa)
{
    for (const char* name : {"newuoa", "powell", ""}) {
        const std::unique_ptr<Optimizer> optimizer(OptimizerFactory::getOptimizer(name, 3));
        // A reference to the object makes typeid report the dynamic type instead of the declared
        // base class.
        const Optimizer& made = *optimizer;
        EXPECT_EQ(typeid(made), typeid(NEWUOAOptimizer));
        EXPECT_EQ(optimizer->getParameterCount(), 3);
        // These are the values before parseConfig: a limit of 200 calls and an error of 1e-6.
        EXPECT_EQ(optimizer->getMaxCalls(), 200);
        EXPECT_EQ(optimizer->getMaxError(), 1e-6);
    }
}

TEST(NEWUOAOptimizer, ParseConfigAppendsTheListsAndSumsTheLimits)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer();
    EXPECT_EQ(optimizer->getMaxCallsPyramid(), (std::vector<int>{300, 200}));
    EXPECT_EQ(optimizer->getStepPyramid(), (std::vector<double>{10, 2}));
    EXPECT_EQ(optimizer->getTotalCalls(), 500);
    EXPECT_FALSE(optimizer->isVerbose());
    RegistrationConfig config;
    optimizer->parseConfig(config);
    EXPECT_EQ(optimizer->getMaxCallsPyramid(), (std::vector<int>{300, 200, 300, 200}));
}

TEST(NEWUOAOptimizer, LevelsTakeTheirLimitRadiusAndProgressBase)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer();
    const struct {
        int level, maxCalls;
        double radius;
        int done;
    } levels[] = {{0, 300, 10, 0}, {1, 200, 2, 300}, {2, 200, 2, 500}, {3, 200, 2, 700}};
    for (const auto& l : levels) {
        optimizer->updateLevel(l.level);
        EXPECT_EQ(optimizer->getMaxCalls(), l.maxCalls) << l.level;
        EXPECT_EQ(optimizer->getRhoBegin(), l.radius) << l.level;
        EXPECT_EQ(optimizer->getDoneCalls(), l.done) << l.level;
    }
    // 700 x 100 / 500 = 140.
    EXPECT_EQ(optimizer->progressPercentage(), 140) << "past the list the percentage passes 100";
}

TEST(NEWUOAOptimizer, ProgressCountsEvaluationsOfTheWholeRun)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer();
    optimizer->updateLevel(0);
    std::vector<double> p(4, 0.0);
    std::vector<int> reported;
    for (int i = 0; i < 300; ++i) {
        optimizer->updateIteration(p, 0.5);
        reported.push_back(optimizer->progressPercentage());
    }
    // Integer percentages of 500 calls, rounded down: evaluation 1 gives 0, evaluation 5 gives 1
    // and evaluation 300 gives 60.
    EXPECT_EQ(reported[0], 0);
    EXPECT_EQ(reported[4], 1);
    EXPECT_EQ(reported[299], 60);
    optimizer->updateLevel(1);
    optimizer->updateIteration(p, 0.5);
    // The count goes on from the base of 300: 301 x 100 / 500 is 60.2, cut to 60.
    EXPECT_EQ(optimizer->progressPercentage(), 60);
}

TEST(NEWUOAOptimizer, ALevelFindsThePeakAndHandsItToTheFramework)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer();
    optimizer->updateLevel(0);
    PeakObjective framework(*optimizer, {3.0, -2.0, 1.5, 4.0});
    // Must exist before optimize runs, or output from the run would escape it.
    const LogCapture log("zorv.registration");
    optimizer->optimize(framework, {0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(log.text(), "") << "not verbose: nothing printed";

    ASSERT_EQ(framework.adopted.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(framework.adopted[i], framework.peak[i], 1e-3);
    EXPECT_NEAR(optimizer->getBestValue(), -1.0, 1e-9);
    EXPECT_EQ(optimizer->getIterations(), static_cast<int>(framework.evaluated.size()));
    EXPECT_LE(optimizer->getIterations(), 300);
    EXPECT_GE(optimizer->getTotalTime(), 0.0);
    // One column for each permitted call and one row for each parameter, so the width is the limit
    // and not the number of evaluations made.
    EXPECT_EQ(optimizer->getParameterHistory().width(), 300);
    EXPECT_EQ(optimizer->getParameterHistory().height(), 4);
    EXPECT_EQ(optimizer->getParameterHistory()(0, 0), 0.0);
    EXPECT_EQ(optimizer->getParameterHistory()(1, 0), 10.0) << "second point: first variable plus the radius";

    std::ostringstream result;
    optimizer->printResult(result);
    std::ostringstream expected;
    // getBestValue holds the minimised value, minus the metric, so the sign is turned back for
    // printing. Building the text with a default stream gives the numbers the same rounding.
    expected << "% iteracoes: " << optimizer->getIterations() << " / tempo(s): " << optimizer->getTotalTime()
             << " / max MI: " << -optimizer->getBestValue() << "\n";
    EXPECT_EQ(result.str(), expected.str());
}

TEST(NEWUOAOptimizer, ALongerStartVectorResizesTheHistories)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer(4);
    optimizer->updateLevel(1);
    // The optimizer was made for four parameters; the six start values take precedence.
    PeakObjective framework(*optimizer, {1.0});
    optimizer->optimize(framework, std::vector<double>(6, 0.0));
    EXPECT_EQ(optimizer->getParameterCount(), 6);
    EXPECT_EQ(optimizer->getParameterHistory().width(), 200);
    EXPECT_EQ(optimizer->getParameterHistory().height(), 6);
    EXPECT_EQ(framework.progress.front(), 60) << "301 x 100 / 500";
}

TEST(NEWUOAOptimizer, AnEmptyStartVectorStartsFromZeros)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer(3);
    optimizer->updateLevel(0);
    PeakObjective framework(*optimizer, {0.5});
    // The length then comes from the parameter count given to the factory, here 3.
    optimizer->optimize(framework, {});
    EXPECT_EQ(framework.evaluated.front(), std::vector<double>(3, 0.0));
}

TEST(NEWUOAOptimizer, CancellationPassesThroughAndKeepsTheEvaluationsSoFar)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer();
    optimizer->updateLevel(0);
    PeakObjective framework(*optimizer, {3.0, -2.0, 1.5, 4.0}, 12);
    EXPECT_THROW(optimizer->optimize(framework, {0.0, 0.0, 0.0, 0.0}), RegistrationAbortException);
    EXPECT_EQ(optimizer->getIterations(), 12) << "the interrupted evaluation counts";
    EXPECT_EQ(optimizer->getBestValue(), 0.0) << "unchanged";
    EXPECT_EQ(optimizer->getTotalTime(), 0.0) << "unchanged";
    EXPECT_TRUE(framework.adopted.empty());
    // Column 11 is the twelfth evaluation, the one that threw.
    EXPECT_EQ(optimizer->getParameterHistory()(11, 0), framework.evaluated.back()[0]);
}

// saveParameterHistory writes fixed names into the working directory, so each test runs inside a
// fresh temporary one.
class HistoryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/zorv-history-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    void TearDown() override
    {
        // The names are relative and have to be removed before leaving the directory; rmdir then
        // succeeds only if it is empty.
        std::remove("parameter_history.txt");
        std::remove("metric_history.txt");
        EXPECT_EQ(chdir(previous), 0);
        rmdir(directory.c_str());
    }
    // A missing file reads as an empty string.
    static std::string read(const char* name)
    {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string directory;
    char previous[4096];
};

TEST_F(HistoryFiles, HoldTheEvaluationsOfTheLastLevelInAsciiForm)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer(2);
    optimizer->updateLevel(1);
    PeakObjective framework(*optimizer, {0.0});
    optimizer->optimize(framework, {0.0, 0.0});
    // Replace the recorded evaluations by the three of the example.
    optimizer->updateLevel(1);
    // Has to follow updateLevel, which would set the limit back to 200. The histories then get
    // three columns, matching the cancellation at the third evaluation.
    optimizer->setMaxCalls(3);
    PeakObjective three(*optimizer, {0.0});
    three.cancelAt = 3;
    EXPECT_THROW(optimizer->optimize(three, {1.0, 2.0}), RegistrationAbortException);
    optimizer->saveParameterHistory();
    const std::string parameters = read("parameter_history.txt");
    const std::string metric = read("metric_history.txt");
    // The header gives width, height, depth and channels: 3 evaluations by 2 parameters. The
    // metric file has a single row.
    EXPECT_EQ(parameters.substr(0, 8), "3 2 1 1\n");
    std::ostringstream expected;
    expected << "3 2 1 1\n";
    // Each line holds one parameter over all evaluations, with a space after every value, the last
    // included.
    for (int row = 0; row < 2; ++row) {
        for (const std::vector<double>& p : three.evaluated) {
            char value[32];
            std::snprintf(value, sizeof value, "%g ", p[row]);
            expected << value;
        }
        expected << "\n";
    }
    EXPECT_EQ(parameters, expected.str());
    EXPECT_EQ(metric.substr(0, 8), "3 1 1 1\n");
}

TEST_F(HistoryFiles, AnUnwritableFileRaisesTheImageLibrarysError)
{
    const std::unique_ptr<NEWUOAOptimizer> optimizer = builtInOptimizer(2);
    optimizer->updateLevel(1);
    PeakObjective framework(*optimizer, {0.0});
    optimizer->optimize(framework, {0.0, 0.0});
    // A directory in the file's place cannot be opened for writing even by root, whom file
    // permissions would not stop.
    ASSERT_EQ(mkdir("parameter_history.txt", 0700), 0);
    EXPECT_THROW(optimizer->saveParameterHistory(), cimg_library::CImgIOException);
    rmdir("parameter_history.txt");
    EXPECT_FALSE(std::ifstream("metric_history.txt").good()) << "the metric file is not written either";
}

} // namespace
