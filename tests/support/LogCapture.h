#pragma once

#include <memory>
#include <string>
#include <vector>

#include <log4cplus/logger.h>

namespace testsupport {

class CollectingAppender;

// Collects the messages logged through a log4cplus logger (the root logger
// unless another is given) from construction until destruction.
class LogCapture
{
public:
    explicit LogCapture(log4cplus::Logger logger = log4cplus::Logger::getRoot());
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far, oldest first.
    std::vector<std::string> Messages() const;
    // The messages so far, oldest first, each ended by a newline.
    std::string Joined() const;
    // How many messages so far equal strMessage.
    size_t Count(const std::string& strMessage) const;

private:
    log4cplus::Logger m_logger;
    log4cplus::SharedAppenderPtr m_appender;
    CollectingAppender* m_pCollector;
};

}  // namespace testsupport
