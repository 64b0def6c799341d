#include "zorvSliceProgress.h"
#include "zorvWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A series of slices 1 to 11 (the first is read alone, before), of which
// some fail and whose telling may find the load cancelled, read on one
// thread or on every core.
struct Case {
    const char* name;
    std::vector<std::size_t> failing;
    // The slice whose telling finds the load cancelled; 0 for none.
    std::size_t cancelledAt;
    unsigned threads;
};

constexpr std::size_t FIRST = 1;
constexpr std::size_t END = 12;

class SliceProgressTest : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { zorvWorkerPool::limitThreads(0); }
};

// The slices read, failed and told, as the series stack reads them.
struct Reading {
    std::unique_ptr<std::atomic<bool>[]> read { new std::atomic<bool>[ END ] };
    std::vector<std::size_t> told;
    bool toldElsewhere = false;
    zorvSliceProgress progress{FIRST, END};

    explicit Reading(const Case& c)
    {
        for (std::size_t k = 0; k < END; ++k)
            read[k] = false;
        zorvWorkerPool::limitThreads(c.threads);
        zorvWorkerPool workers;
        const std::thread::id loadThread = std::this_thread::get_id();
        workers.forEachIndex(END - FIRST, [&](std::size_t i) {
            const std::size_t k = FIRST + i;
            if (!progress.wanted(k))
                return;
            const bool fails = std::find(c.failing.begin(), c.failing.end(), k) != c.failing.end();
            // The first failing slice and those before it take longer, so
            // that on several threads a later slice fails while they are
            // read.
            if (!c.failing.empty() && k <= c.failing.front())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            read[k] = true;
            progress.done(k, fails, [&](std::size_t t) {
                toldElsewhere = toldElsewhere || std::this_thread::get_id() != loadThread;
                told.push_back(t);
                return t != c.cancelledAt;
            });
        });
    }
};

// The load's thread alone tells the slices, in their order, none that
// failed nor any after it; every slice before the first that fails is
// read, as if the slices were read in order, and none is wanted after it.
TEST_P(SliceProgressTest, SlicesAreToldInOrderUpToTheFirstThatFails)
{
    const Case& c = GetParam();
    const Reading reading(c);
    const zorvSliceProgress& progress = reading.progress;
    const std::size_t firstFailing = c.failing.empty() ? END : c.failing.front();
    EXPECT_FALSE(reading.toldElsewhere);
    for (std::size_t n = 0; n < reading.told.size(); ++n)
        EXPECT_EQ(reading.told[n], FIRST + n);
    EXPECT_EQ(progress.told(), FIRST + reading.told.size());
    EXPECT_LE(progress.told(), firstFailing);
    EXPECT_EQ(progress.cancelled(), c.cancelledAt != 0 && progress.told() > c.cancelledAt);
    if (!progress.cancelled()) {
        for (std::size_t k = FIRST; k < firstFailing; ++k)
            EXPECT_TRUE(reading.read[k]) << "slice " << k;
        if (firstFailing < END)
            EXPECT_TRUE(reading.read[firstFailing]);
    }
    for (std::size_t k = progress.cancelled() ? progress.told() : firstFailing + 1; k < END; ++k)
        EXPECT_FALSE(progress.wanted(k)) << "slice " << k;
    // Alone, the load's thread reads the slices in order and tells each
    // as it is done: it stops at the first that fails, or at the cancel.
    if (c.threads == 1) {
        const std::size_t stop = c.cancelledAt != 0 && c.cancelledAt < firstFailing ? c.cancelledAt + 1 : firstFailing;
        EXPECT_EQ(progress.told(), stop);
        for (std::size_t k = stop + 1; k < END; ++k)
            EXPECT_FALSE(reading.read[k]) << "slice " << k;
    }
}

const Case CASES[] = {
    {"AllRead", {}, 0, 1},
    {"AllReadOnEveryCore", {}, 0, 0},
    {"OneFails", {6}, 0, 1},
    {"OneFailsOnEveryCore", {6}, 0, 0},
    {"TwoFailTheFirstCounts", {3, 9}, 0, 1},
    {"TwoFailOnEveryCore", {3, 9}, 0, 0},
    {"TheFirstFails", {1}, 0, 0},
    {"Cancelled", {}, 4, 1},
    {"CancelledOnEveryCore", {}, 4, 0},
    {"CancelledBeforeAFailure", {8}, 4, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SliceProgressTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
