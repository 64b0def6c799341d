#ifndef ZORV_ZORVLOG_H
#define ZORV_ZORVLOG_H

#include <functional>
#include <optional>
#include <sstream>
#include <string>

// The log of the libraries that do without Qt. Each such library holds one
// zorvLog, named after the library ("zorv.mesh"), and writes its messages
// through it, never to the standard streams itself. Below warning, a
// category's messages are off unless enabled (setEnabled); the enabled ones
// go to standard error, one a line, as "category: text", which is also how
// Qt's logging writes by default. A program with Qt routes them into Qt's
// logging instead (setRoute), under categories of the same names, so that
// one set of rules governs both.
class zorvLog {
public:
    enum class Level { Debug, Info, Warning, Critical };

    // Where the messages go. `takes` says whether a category's messages of
    // a level are wanted, before one is composed; `write` takes one. Both
    // are called from whichever thread logs.
    struct Route {
        std::function<bool(const std::string& category, Level level)> takes;
        std::function<void(const std::string& category, Level level, const std::string& text)> write;
    };

    // One message, composed with << and written at the end of the statement
    // that made it; nothing is composed when its level is off.
    class Line {
    public:
        Line(const zorvLog& log, Level level);
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;

        template <typename T>
        Line& operator<<(const T& value)
        {
            if (m_text) {
                *m_text << value;
            }
            return *this;
        }

    private:
        const zorvLog& m_log;
        const Level m_level;
        std::optional<std::ostringstream> m_text;
    };

    explicit zorvLog(std::string category);

    const std::string& category() const { return m_category; }
    bool isEnabled(Level level) const;

    Line debug() const { return Line(*this, Level::Debug); }
    Line info() const { return Line(*this, Level::Info); }
    Line warning() const { return Line(*this, Level::Warning); }
    Line critical() const { return Line(*this, Level::Critical); }

    // One message of one line. Every message's text passes here, whichever
    // way it was composed and whichever route it takes; as it may hold a
    // file's text, its control characters (a line end among them) are
    // written as '?', so that no message rewrites the terminal or forges
    // another.
    void write(Level level, const std::string& text) const;
    // Each line of `text` (a dump written into a stream) as a message.
    void writeLines(Level level, const std::string& text) const;

    // Turns a category's messages of one level on or off where they go to
    // standard error; returns whether they were on. Warnings and critical
    // messages are on until turned off, debug and info ones off.
    static bool setEnabled(const std::string& category, Level level, bool enabled);
    // The route to standard error, with the enabling above.
    static Route standardError();
    // Sends every message by `route` from now on; returns the route it
    // replaces.
    static Route setRoute(Route route);

private:
    std::string m_category;
};

#endif
