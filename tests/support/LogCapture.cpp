#include "tests/support/LogCapture.h"

#include <log4cplus/spi/loggingevent.h>

namespace testsupport {

class LogCapture::Sink : public log4cplus::Appender
{
public:
    explicit Sink(LogCapture& owner) : m_owner(owner) { setName(LOG4CPLUS_TEXT("test capture")); }
    ~Sink() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_owner.m_mtx);
        m_owner.m_entries.push_back(Entry{event.getLogLevel(), event.getMessage()});
    }

private:
    LogCapture& m_owner;
};

LogCapture::LogCapture(const std::string& strLoggerName)
    : m_logger(strLoggerName.empty() ? log4cplus::Logger::getRoot() : log4cplus::Logger::getInstance(strLoggerName))
{
    m_appender = log4cplus::SharedAppenderPtr(new Sink(*this));
    m_logger.addAppender(m_appender);
}

LogCapture::~LogCapture()
{
    m_logger.removeAppender(m_appender);
}

std::vector<std::string> LogCapture::Messages() const
{
    std::lock_guard<std::mutex> guard(m_mtx);
    std::vector<std::string> messages;
    for (const Entry& entry : m_entries)
        messages.push_back(entry.strMessage);
    return messages;
}

std::vector<std::string> LogCapture::Errors() const
{
    std::lock_guard<std::mutex> guard(m_mtx);
    std::vector<std::string> messages;
    for (const Entry& entry : m_entries)
    {
        if (entry.iLevel >= log4cplus::ERROR_LOG_LEVEL)
            messages.push_back(entry.strMessage);
    }
    return messages;
}

bool LogCapture::Contains(const std::string& strText) const
{
    for (const std::string& message : Messages())
    {
        if (message.find(strText) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace testsupport
