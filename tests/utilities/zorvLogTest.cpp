/*
 * Tests that messages reach the current route as whole lines under their category, and that
 * switched-off levels cost nothing. Most tests capture standard error, log, and compare the
 * captured text exactly. Level switches and the route are set through static calls and outlast a
 * single log object, so the tests use category names of their own and put back the switches and
 * the recording route they set.
 */
#include "zorvLog.h"
#include "zorvTerminalText.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Level = zorvLog::Level;

// What a route took, one entry a message.
struct Taken {
    std::vector<std::tuple<std::string, Level, std::string>> messages;

    // Builds a route from two callables: one says whether a message is wanted, the other records
    // it. The comparison relies on the levels being ordered from Debug up to Critical. The second
    // callable keeps a pointer to this object, so the object must outlive the time the route is
    // installed.
    zorvLog::Route route(Level lowest)
    {
        return {[lowest](const std::string&, Level level) { return level >= lowest; },
                [this](const std::string& category, Level level, const std::string& text) {
                    messages.emplace_back(category, level, text);
                }};
    }
};

// Counts how often it is written into a stream.
struct Counted {
    int* writes;
};

std::ostream& operator<<(std::ostream& out, const Counted& counted)
{
    ++*counted.writes;
    return out << "counted";
}

// Each level once on standard error, as a category that no test enables.
std::string everyLevelOnStandardError(const zorvLog& log)
{
    testing::internal::CaptureStderr();
    // The inserted int, double and char show that values are formatted as a stream would; each
    // message must be out when its statement ends, since the capture is read right after.
    log.debug() << "debug " << 1;
    log.info() << "info " << 2.5;
    log.warning() << "warning " << 3;
    log.critical() << "critical " << 'x';
    return testing::internal::GetCapturedStderr();
}

TEST(zorvLog, WarningsAndCriticalMessagesReachStandardErrorByDefaultEachALineAfterItsCategory)
{
    const zorvLog log("zorv.test.defaults");
    EXPECT_EQ(everyLevelOnStandardError(log), "zorv.test.defaults: warning 3\nzorv.test.defaults: critical x\n");
    EXPECT_FALSE(log.isEnabled(Level::Debug));
    EXPECT_FALSE(log.isEnabled(Level::Info));
    EXPECT_TRUE(log.isEnabled(Level::Warning));
    EXPECT_TRUE(log.isEnabled(Level::Critical));
}

TEST(zorvLog, EnablingChangesOneLevelOfOneCategoryAndSaysWhatItWas)
{
    const zorvLog log("zorv.test.enabled");
    const zorvLog other("zorv.test.other");
    // The return value is the former state: Debug was off, Warning was on. The second pair of
    // calls below therefore returns the opposite answers while it restores the defaults.
    EXPECT_FALSE(zorvLog::setEnabled(log.category(), Level::Debug, true));
    EXPECT_TRUE(zorvLog::setEnabled(log.category(), Level::Warning, false));
    EXPECT_EQ(everyLevelOnStandardError(log), "zorv.test.enabled: debug 1\nzorv.test.enabled: critical x\n");
    EXPECT_EQ(everyLevelOnStandardError(other), "zorv.test.other: warning 3\nzorv.test.other: critical x\n");

    EXPECT_TRUE(zorvLog::setEnabled(log.category(), Level::Debug, false));
    EXPECT_FALSE(zorvLog::setEnabled(log.category(), Level::Warning, true));
    EXPECT_EQ(everyLevelOnStandardError(log), "zorv.test.enabled: warning 3\nzorv.test.enabled: critical x\n");
}

TEST(zorvLog, AMessageOfALevelThatIsOffIsNotComposed)
{
    const zorvLog log("zorv.test.composed");
    int writes = 0;
    testing::internal::CaptureStderr();
    log.debug() << Counted{&writes};
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(writes, 0);

    zorvLog::setEnabled(log.category(), Level::Debug, true);
    testing::internal::CaptureStderr();
    // Two insertions make one message, so the count of 2 shows that each operand was written once,
    // not once per check or per route.
    log.debug() << Counted{&writes} << " " << Counted{&writes};
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorv.test.composed: counted counted\n");
    EXPECT_EQ(writes, 2);
    zorvLog::setEnabled(log.category(), Level::Debug, false);
}

TEST(zorvLog, ARouteTakesTheMessagesItWantsInPlaceOfStandardErrorUntilReplaced)
{
    const zorvLog log("zorv.test.route");
    Taken taken;
    const zorvLog::Route previous = zorvLog::setRoute(taken.route(Level::Info));
    testing::internal::CaptureStderr();
    log.debug() << "not wanted";
    // Info was not enabled for this category, yet it is expected below: the installed route's own
    // answer decides, not the switches used for standard error.
    log.info() << "wanted " << 1;
    // Each newline ends a line: the empty one in the middle becomes a message of its own, while
    // the final newline adds no fourth.
    log.writeLines(Level::Critical, "first\n\nthird\n");
    log.writeLines(Level::Debug, "not wanted either\n");
    // Puts the former route back before the recorder goes out of scope, and hands over the
    // installed one, which is questioned below.
    const zorvLog::Route mine = zorvLog::setRoute(previous);
    log.warning() << "back on standard error";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorv.test.route: back on standard error\n");

    using Message = std::tuple<std::string, Level, std::string>;
    const std::vector<Message> expected{{"zorv.test.route", Level::Info, "wanted 1"},
                                        {"zorv.test.route", Level::Critical, "first"},
                                        {"zorv.test.route", Level::Critical, ""},
                                        {"zorv.test.route", Level::Critical, "third"}};
    EXPECT_EQ(taken.messages, expected);
    EXPECT_TRUE(mine.takes("any", Level::Info));
    EXPECT_FALSE(mine.takes("any", Level::Debug));
}

// A message may hold a file's text: its control characters reach no route,
// whether it was composed or written whole, so it can neither rewrite the
// terminal nor forge a line of its own; letters of other scripts stay.
TEST(zorvLog, ControlCharactersOfAMessageAreShownAsQuestionMarks)
{
    const zorvLog log("zorv.test.controls");
    testing::internal::CaptureStderr();
    log.warning() << "Patient: \x1b[2JDoe\nzorv.gui.viewer: forged";
    log.write(Level::Warning, "M\xc3\xbcller\rend\x7f");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorv.test.controls: Patient: ?[2JDoe?zorv.gui.viewer: forged\n"
                                                      "zorv.test.controls: M\xc3\xbcller?end?\n");
}

// The texts the loader decodes from every character set are UTF-8 of any
// script: all their letters stay, controls encoded in UTF-8 do not.
TEST(zorvLog, TextsOfEveryScriptKeepTheirLetters)
{
    // Letters hold bytes that would be controls on their own: 田 is E7 94 B0, and 94 lies in the
    // range 80 to 9F. The filter must therefore judge decoded characters, not bytes.
    for (const char* text : {u8"Grüße Hôpital", u8"Διονυσιος Люкceмбypг", u8"山田^太郎=やまだ^たろう", u8"ﾔﾏﾀﾞ^ﾀﾛｳ",
                             u8"홍길동", u8"王^小东 €", u8"😀 \uFFFD", u8"שרון قباني นาย"})
        EXPECT_EQ(zorvTerminalText::withoutControls(text), text) << text;
    // The literal is split because b and c are hexadecimal digits and would be read as part of the
    // escape before them. C2 85 and C2 9B are the controls U+0085 and U+009B; each two-byte
    // sequence becomes one question mark.
    EXPECT_EQ(zorvTerminalText::withoutControls("a\xc2\x85"
                                                "b\xc2\x9b"
                                                "c"),
              "a?b?c");
}

// Threads that log at once, while the route is replaced under them: each
// message arrives whole, on a line of its own.
TEST(zorvLog, MessagesOfSeveralThreadsStayWholeLines)
{
    const zorvLog log("zorv.test.threads");
    const int kThreads = 4;
    const int kMessages = 200;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int m = 0; m < kMessages; ++m) {
                log.warning() << "thread " << t << " message " << m << " of a line long enough to be split";
            }
        });
    }
    // The new route is the same standard error each time, so the output stays comparable while the
    // replacement itself runs against the logging threads.
    for (int r = 0; r < 50; ++r) {
        zorvLog::setRoute(zorvLog::standardError());
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::istringstream lines(testing::internal::GetCapturedStderr());
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        seen.insert(line);
    }
    // 4 x 200 = 800 different lines. With exactly 800 seen and each expected one found below, no
    // torn or merged line can be among them.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
    for (int t = 0; t < kThreads; ++t) {
        for (int m = 0; m < kMessages; ++m) {
            const std::string line = "zorv.test.threads: thread " + std::to_string(t) + " message " +
                                     std::to_string(m) + " of a line long enough to be split";
            EXPECT_EQ(seen.count(line), 1u) << line;
        }
    }
}

} // namespace
