/*
 * A Line gathers one message and its destructor hands the text to write, which passes it to the
 * route in use. The route both decides which messages it takes and outputs them, so the table of
 * enabled levels counts only for a route that consults it, as the standard-error one does. Table
 * and route are shared by all loggers, each behind its own mutex.
 */
#include "zorvLog.h"

#include "zorvTerminalText.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Level = zorvLog::Level;

// Every Level value must stay below this, since indexOf turns it unchecked into an array index.
constexpr std::size_t kLevels = 4;

std::size_t indexOf(Level level)
{
    return static_cast<std::size_t>(level);
}

bool onByDefault(Level level)
{
    return level >= Level::Warning;
}

// The levels of the categories that setEnabled has changed; the others are
// as by default.
class Enabling {
public:
    bool isOn(const std::string& category, Level level)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_changed.find(category);
        return found == m_changed.end() ? onByDefault(level) : found->second[indexOf(level)];
    }

    bool set(const std::string& category, Level level, bool on)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_changed.find(category);
        if (found == m_changed.end()) {
            // The first change to a category stores defaults for all its levels, so the levels not
            // being set keep their behaviour.
            std::array<bool, kLevels> levels{};
            for (std::size_t i = 0; i < kLevels; ++i) {
                levels[i] = onByDefault(static_cast<Level>(i));
            }
            found = m_changed.emplace(category, levels).first;
        }
        // Hands back the former setting, so a caller can restore it later.
        return std::exchange(found->second[indexOf(level)], on);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::array<bool, kLevels>> m_changed;
};

Enabling& enabling()
{
    // Built on first use, so logging from another file's static initialisers works too.
    static Enabling instance;
    return instance;
}

// The route in use, shared so that a message under way keeps the route it
// started with while another thread replaces it.
class CurrentRoute {
public:
    std::shared_ptr<const zorvLog::Route> get()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_route;
    }

    zorvLog::Route replace(zorvLog::Route route)
    {
        auto next = std::make_shared<const zorvLog::Route>(std::move(route));
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Copied rather than moved out, because a message under way may still hold this route.
        const zorvLog::Route previous = *m_route;
        m_route = std::move(next);
        return previous;
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<const zorvLog::Route> m_route = std::make_shared<const zorvLog::Route>(zorvLog::standardError());
};

CurrentRoute& currentRoute()
{
    static CurrentRoute instance;
    return instance;
}

void writeToStandardError(const std::string& category, Level, const std::string& text)
{
    // One write for the whole line, so that the lines of two threads do not
    // mix.
    const std::string line = category + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

zorvLog::Line::Line(const zorvLog& log, Level level) : m_log(log), m_level(level)
{
    // Without a stream the destructor writes nothing.
    if (log.isEnabled(level)) {
        m_text.emplace();
    }
}

zorvLog::Line::~Line()
{
    if (!m_text) {
        return;
    }
    // A message that cannot be written (no memory left for it) is lost; the
    // statement that logged it goes on.
    try {
        // An exception leaving the destructor would terminate the program.
        m_log.write(m_level, m_text->str());
    } catch (...) {
    }
}

zorvLog::zorvLog(std::string category) : m_category(std::move(category))
{
}

bool zorvLog::isEnabled(Level level) const
{
    return currentRoute().get()->takes(m_category, level);
}

void zorvLog::write(Level level, const std::string& text) const
{
    // One snapshot serves both the test and the output. The mutex is already released when the
    // route runs, so a route may itself log or replace the route without deadlock.
    const std::shared_ptr<const Route> route = currentRoute().get();
    if (route->takes(m_category, level)) {
        route->write(m_category, level, zorvTerminalText::withoutControls(text));
    }
}

void zorvLog::writeLines(Level level, const std::string& text) const
{
    // "a\n\nb" gives three messages, the middle one empty; a final newline adds none, and empty
    // text writes nothing.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        write(level, text.substr(start, end - start));
        start = end + 1;
    }
}

bool zorvLog::setEnabled(const std::string& category, Level level, bool enabled)
{
    return enabling().set(category, level, enabled);
}

zorvLog::Route zorvLog::standardError()
{
    return {[](const std::string& category, Level level) { return enabling().isOn(category, level); },
            writeToStandardError};
}

zorvLog::Route zorvLog::setRoute(Route route)
{
    return currentRoute().replace(std::move(route));
}
