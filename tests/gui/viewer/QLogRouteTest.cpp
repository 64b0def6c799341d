/*
 * Installs the Qt log route for the length of each test and checks both directions of it: messages
 * written through a zorvLog come out of Qt's logging, and Qt's filter rules decide what isEnabled
 * answers. Route and rules are process-wide, so the fixture puts both back for later tests.
 */
#include "QLogRoute.h"
#include "QtLogCapture.h"
#include "zorvLog.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

using Level = zorvLog::Level;

// The route in place while a test lives; Qt's rules as they were after it.
class QLogRouteTest : public testing::Test {
protected:
    // setRoute returns the route it replaces, kept for the destructor to reinstall.
    QLogRouteTest() : previous(zorvLog::setRoute(QLogRoute::route())) {}
    ~QLogRouteTest() override
    {
        QLoggingCategory::setFilterRules(QString());
        zorvLog::setRoute(previous);
    }

    const zorvLog::Route previous;
    const zorvLog log{"zorv.test.routed"};
};

TEST_F(QLogRouteTest, EachMessageReachesQtUnderItsCategoryAtItsLevel)
{
    const QtLogCapture qt("zorv.test.routed");
    log.debug() << "debug " << 1;
    log.info() << "info " << 2;
    log.warning() << "warning " << 3;
    log.critical() << "critical " << 4;
    // Two lines join "info 2" at the same level; the trailing newline adds no empty third message.
    log.writeLines(Level::Info, "first\nsecond\n");
    EXPECT_EQ(qt.textOf(QtDebugMsg), "debug 1\n");
    EXPECT_EQ(qt.textOf(QtInfoMsg), "info 2\nfirst\nsecond\n");
    EXPECT_EQ(qt.textOf(QtWarningMsg), "warning 3\n");
    EXPECT_EQ(qt.textOf(QtCriticalMsg), "critical 4\n");
}

TEST_F(QLogRouteTest, QtsRulesTurnTheLevelsOnAndOffAsForTheLibrariesWithQt)
{
    struct Case {
        const char* rules;
        bool debug, info, warning, critical;
    };
    const Case cases[] = {
        {"", false, false, true, true},
        {"zorv.test.routed.debug=true", true, false, true, true},
        {"zorv.*.info=true", false, true, true, true},
        {"zorv.test.routed.warning=false\nzorv.test.routed.critical=false", false, false, false, false},
        {"zorv.test.other.debug=true", false, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        // Each call replaces the rules set before, so rows do not add up: debug, on in the second
        // row, is expected off in the third.
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        EXPECT_EQ(log.isEnabled(Level::Debug), c.debug);
        EXPECT_EQ(log.isEnabled(Level::Info), c.info);
        EXPECT_EQ(log.isEnabled(Level::Warning), c.warning);
        EXPECT_EQ(log.isEnabled(Level::Critical), c.critical);
    }
}

} // namespace
