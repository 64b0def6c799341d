#ifndef ZORV_TESTS_LOG_CAPTURE_H
#define ZORV_TESTS_LOG_CAPTURE_H

#include "zorvLog.h"

#include <mutex>
#include <string>
#include <vector>

// Collects, while it lives, the messages of some categories of zorvLog from
// a level up, which it enables for the time, in place of the route to
// standard error: the other categories' messages go on there as before.
class LogCapture {
public:
    explicit LogCapture(std::string category, zorvLog::Level lowest = zorvLog::Level::Debug);
    explicit LogCapture(std::vector<std::string> categories, zorvLog::Level lowest = zorvLog::Level::Debug);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far, each followed by a line end.
    std::string text() const;

private:
    bool captures(const std::string& category, zorvLog::Level level) const;

    const std::vector<std::string> m_categories;
    const zorvLog::Level m_lowest;
    // Whether each level from the lowest up was on before, category by
    // category.
    std::vector<bool> m_wasEnabled;
    zorvLog::Route m_previous;
    mutable std::mutex m_mutex;
    std::string m_text;
};

#endif
