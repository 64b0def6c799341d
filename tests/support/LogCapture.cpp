#include "LogCapture.h"

#include <utility>

namespace {

constexpr zorvLog::Level kHighest = zorvLog::Level::Critical;

zorvLog::Level next(zorvLog::Level level) { return static_cast<zorvLog::Level>(static_cast<int>(level) + 1); }

} // namespace

LogCapture::LogCapture(std::string category, zorvLog::Level lowest)
    : m_category(std::move(category)), m_lowest(lowest)
{
    for (zorvLog::Level level = m_lowest;; level = next(level)) {
        m_wasEnabled.push_back(zorvLog::setEnabled(m_category, level, true));
        if (level == kHighest) {
            break;
        }
    }
    const zorvLog::Route standardError = zorvLog::standardError();
    m_previous = zorvLog::setRoute({standardError.takes, [this, standardError](const std::string& category,
                                                                               zorvLog::Level level,
                                                                               const std::string& text) {
        if (captures(category, level)) {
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
    zorvLog::Level level = m_lowest;
    for (const bool wasEnabled : m_wasEnabled) {
        zorvLog::setEnabled(m_category, level, wasEnabled);
        level = next(level);
    }
}

std::string LogCapture::text() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

bool LogCapture::captures(const std::string& category, zorvLog::Level level) const
{
    return category == m_category && level >= m_lowest;
}
