/*
 * Diverts one Qt logging category into a list for as long as a capture object exists. The
 * constructor publishes the object through a global pointer and then installs two static hooks
 * that find it there: the filter switches the category's levels on, and the handler stores
 * matching messages or forwards the others. The destructor takes both hooks out again, and the
 * text methods join what was stored.
 */
#include "QtLogCapture.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<QtLogCapture*> activeCapture{nullptr};

// Qt numbers its message types out of the order of their severity.
int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        break;
    }
    return 4;
}

} // namespace

QtLogCapture::QtLogCapture(const char* category, QtMsgType lowest)
    : m_category(category), m_lowest(lowest), m_previousHandler(nullptr), m_previousFilter(nullptr)
{
    assert(activeCapture.load() == nullptr);
    // Set before the hooks go in: installing the filter runs it at once on the known categories,
    // and both hooks use the pointer without a null check.
    activeCapture = this;
    m_previousHandler = qInstallMessageHandler(handle);
    // Qt applies a filter to every category as it is installed: the one in
    // use is taken out first, so that this one can apply it too.
    m_previousFilter = QLoggingCategory::installFilter(nullptr);
    QLoggingCategory::installFilter(filter);
}

QtLogCapture::~QtLogCapture()
{
    QLoggingCategory::installFilter(m_previousFilter);
    qInstallMessageHandler(m_previousHandler);
    activeCapture = nullptr;
}

std::string QtLogCapture::text() const
{
    return joined([](QtMsgType) { return true; });
}

std::string QtLogCapture::textOf(QtMsgType type) const
{
    return joined([type](QtMsgType taken) { return taken == type; });
}

std::string QtLogCapture::joined(const std::function<bool(QtMsgType)>& wanted) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const auto& message : m_messages) {
        if (wanted(message.first)) {
            text += message.second + "\n";
        }
    }
    return text;
}

void QtLogCapture::filter(QLoggingCategory* category)
{
    const QtLogCapture* capture = activeCapture;
    // The earlier filter decides first; the loop below then only switches levels on, so other
    // categories keep its result.
    if (capture->m_previousFilter) {
        capture->m_previousFilter(category);
    }
    for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
        if (capture->captures(category->categoryName(), type)) {
            category->setEnabled(type, true);
        }
    }
}

void QtLogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtLogCapture* capture = activeCapture;
    if (capture->captures(context.category, type)) {
        // Qt calls the handler on the logging thread, so the list is shared.
        const std::lock_guard<std::mutex> lock(capture->m_mutex);
        capture->m_messages.emplace_back(type, message.toStdString());
    } else if (capture->m_previousHandler) {
        capture->m_previousHandler(type, context, message);
    }
}

bool QtLogCapture::captures(const char* category, QtMsgType type) const
{
    // The null test comes first because comparing a std::string with a null pointer is undefined.
    return category && m_category == category && severity(type) >= severity(m_lowest);
}
