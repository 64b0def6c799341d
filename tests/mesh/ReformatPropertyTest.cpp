// Random painted outlines on synthetic volume surfaces, each run through
// build, zip, tidy and peel with every surface checked after every step
// (see ReformatScenario). ZORV_REFORMAT_SEEDS sets the seeds per shape; the
// default keeps the gate short, a few thousand make a soak.

#include "LogCapture.h"
#include "ReformatScenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

int seedCount()
{
    const char* text = std::getenv("ZORV_REFORMAT_SEEDS");
    const int count = text ? std::atoi(text) : 0;
    return count > 0 ? count : 150;
}

class ReformatProperty : public testing::TestWithParam<SyntheticScene::Shape> {};

TEST_P(ReformatProperty, EverySurfaceStaysSoundThroughBuildZipTidyAndPeel)
{
    const int seeds = seedCount();
    int failing = 0;
    int zipped = 0;
    std::ostringstream report;
    for (int seed = 0; seed < seeds; ++seed) {
        ByteSource source = ByteSource::fromSeed(static_cast<std::uint32_t>(seed));
        const ReformatOutcome outcome = runReformatScenario(GetParam(), source);
        zipped += outcome.zipResult >= 0 ? 1 : 0;
        if (outcome.problems.empty())
            continue;
        if (++failing <= 5) {
            report << "seed " << seed << ":\n";
            for (const std::string& problem : outcome.problems)
                report << "  " << problem << "\n";
        }
    }
    EXPECT_EQ(failing, 0) << failing << " of " << seeds << " seeds fail\n" << report.str();
    // Most scenes must reach the zip, or the test would prove little.
    EXPECT_GT(zipped, seeds / 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReformatProperty, testing::Values(SyntheticScene::Sphere, SyntheticScene::Folded),
                         [](const testing::TestParamInfo<SyntheticScene::Shape>& info) {
                             return std::string(SyntheticScene::shapeName(info.param));
                         });

// Scenes whose trimming finds no cut it can make: the zip gives up and the
// two surfaces stay as they were (the property above checks them).
TEST(ReformatScenes, AZipWhoseCutCannotBeMadeIsAbandonedAndKeepsBothSurfaces)
{
    const struct {
        SyntheticScene::Shape shape;
        std::uint32_t seed;
    } scenes[] = {{SyntheticScene::Sphere, 127}, {SyntheticScene::Folded, 404}};
    for (const auto& scene : scenes) {
        ByteSource source = ByteSource::fromSeed(scene.seed);
        const LogCapture log("zorv.mesh", zorvLog::Level::Warning);
        const ReformatOutcome outcome = runReformatScenario(scene.shape, source);
        const std::string messages = log.text();
        EXPECT_EQ(outcome.zipResult, 2) << scene.seed;
        EXPECT_NE(messages.find("Aviso: Loop removeOverlappedFaces!!!"), std::string::npos) << scene.seed;
        EXPECT_TRUE(outcome.problems.empty()) << scene.seed;
    }
}

} // namespace
