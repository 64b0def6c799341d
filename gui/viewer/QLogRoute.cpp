#include "QLogRoute.h"

#include <QLoggingCategory>
#include <QMessageLogger>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Qt keeps the name a category is made with, and the rules find the
// category as long as it lives: each is made once, on its first message,
// and kept for the rest of the program.
const QLoggingCategory& qtCategoryNamed(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>> categories;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = categories.try_emplace(name).first;
    if (!found->second) {
        found->second = std::make_unique<QLoggingCategory>(found->first.c_str(), QtWarningMsg);
    }
    return *found->second;
}

QtMsgType qtTypeOf(zorvLog::Level level)
{
    switch (level) {
    case zorvLog::Level::Debug:
        return QtDebugMsg;
    case zorvLog::Level::Info:
        return QtInfoMsg;
    case zorvLog::Level::Warning:
        return QtWarningMsg;
    case zorvLog::Level::Critical:
        break;
    }
    return QtCriticalMsg;
}

void writeToQt(const std::string& name, zorvLog::Level level, const std::string& text)
{
    const QLoggingCategory& category = qtCategoryNamed(name);
    const QMessageLogger logger;
    switch (level) {
    case zorvLog::Level::Debug:
        logger.debug(category, "%s", text.c_str());
        break;
    case zorvLog::Level::Info:
        logger.info(category, "%s", text.c_str());
        break;
    case zorvLog::Level::Warning:
        logger.warning(category, "%s", text.c_str());
        break;
    case zorvLog::Level::Critical:
        logger.critical(category, "%s", text.c_str());
        break;
    }
}

} // namespace

zorvLog::Route QLogRoute::route()
{
    return {
        [](const std::string& name, zorvLog::Level level) { return qtCategoryNamed(name).isEnabled(qtTypeOf(level)); },
        writeToQt};
}
