#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

namespace testsupport {

// Collects the messages logged through a log4cplus logger (the root logger
// by default, which sees every logger's messages) from construction to
// destruction, by adding an appender to it. Thread-safe.
class LogCapture
{
public:
    explicit LogCapture(const std::string& strLoggerName = std::string());
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages (without layout) in logging order.
    std::vector<std::string> Messages() const;
    // Messages logged at ERROR level or above.
    std::vector<std::string> Errors() const;
    // True when some message contains strText.
    bool Contains(const std::string& strText) const;

private:
    struct Entry
    {
        int iLevel;
        std::string strMessage;
    };
    class Sink;

    log4cplus::Logger m_logger;
    log4cplus::SharedAppenderPtr m_appender;
    mutable std::mutex m_mtx;
    std::vector<Entry> m_entries;
};

}  // namespace testsupport
