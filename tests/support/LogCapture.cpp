/*
 * Collects the log messages of chosen categories, from a lowest level up, as text for as long as
 * the object lives. The constructor enables those levels and puts its own route in place; the
 * destructor brings back the earlier route and settings. Messages it does not capture go on to
 * standard error.
 */
#include "LogCapture.h"

#include <algorithm>
#include <utility>

namespace {

constexpr zorvLog::Level kHighest = zorvLog::Level::Critical;

// Not to be called with kHighest, which has no level after it; the loops therefore leave before
// stepping on.
zorvLog::Level next(zorvLog::Level level)
{
    return static_cast<zorvLog::Level>(static_cast<int>(level) + 1);
}

} // namespace

LogCapture::LogCapture(std::string category, zorvLog::Level lowest)
    : LogCapture(std::vector<std::string>{std::move(category)}, lowest)
{
}

LogCapture::LogCapture(std::vector<std::string> categories, zorvLog::Level lowest)
    : m_categories(std::move(categories)), m_lowest(lowest)
{
    for (const std::string& category : m_categories) {
        for (zorvLog::Level level = m_lowest;; level = next(level)) {
            // Keeps the earlier settings in the order of the loops, which the destructor repeats
            // to match them up.
            m_wasEnabled.push_back(zorvLog::setEnabled(category, level, true));
            if (level == kHighest) {
                break;
            }
        }
    }
    const zorvLog::Route standardError = zorvLog::standardError();
    // The route holds `this`, so the object has to stay in place until the destructor removes it.
    m_previous =
        zorvLog::setRoute({standardError.takes, [this, standardError](const std::string& category, zorvLog::Level level,
                                                                      const std::string& text) {
                               if (captures(category, level)) {
                                   // Messages may come from several threads, and text() takes the
                                   // same lock.
                                   const std::lock_guard<std::mutex> lock(m_mutex);
                                   m_text += text + "\n";
                               } else {
                                   standardError.write(category, level, text);
                               }
                           }});
}

LogCapture::~LogCapture()
{
    zorvLog::setRoute(m_previous);
    auto wasEnabled = m_wasEnabled.begin();
    for (const std::string& category : m_categories) {
        for (zorvLog::Level level = m_lowest;; level = next(level)) {
            zorvLog::setEnabled(category, level, *wasEnabled++);
            if (level == kHighest) {
                break;
            }
        }
    }
}

std::string LogCapture::text() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

bool LogCapture::captures(const std::string& category, zorvLog::Level level) const
{
    return level >= m_lowest && std::find(m_categories.begin(), m_categories.end(), category) != m_categories.end();
}
