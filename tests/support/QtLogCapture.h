#ifndef ZORV_TESTS_QT_LOG_CAPTURE_H
#define ZORV_TESTS_QT_LOG_CAPTURE_H

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects, while it lives, the messages of one category of Qt's logging
// from a level up, which it turns on for the time; they reach Qt's handler
// no more, and the other messages go on to it as before. One lives at a
// time.
class QtLogCapture {
public:
    explicit QtLogCapture(const char* category, QtMsgType lowest = QtDebugMsg);
    ~QtLogCapture();
    QtLogCapture(const QtLogCapture&) = delete;
    QtLogCapture& operator=(const QtLogCapture&) = delete;

    // The messages so far, each followed by a line end; of one type only.
    std::string text() const;
    std::string textOf(QtMsgType type) const;

private:
    static void filter(QLoggingCategory* category);
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    bool captures(const char* category, QtMsgType type) const;
    std::string joined(const std::function<bool(QtMsgType)>& wanted) const;

    const std::string m_category;
    const QtMsgType m_lowest;
    QtMessageHandler m_previousHandler;
    QLoggingCategory::CategoryFilter m_previousFilter;
    mutable std::mutex m_mutex;
    std::vector<std::pair<QtMsgType, std::string>> m_messages;
};

#endif
