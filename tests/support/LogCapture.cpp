/*
 * Keeps the messages that reach a log4cplus logger in memory so that a test can query them.
 * Constructing a LogCapture attaches a collecting appender to the logger, and destroying it
 * detaches that appender. Logging threads append under the appender's mutex, and the queries work
 * on a copy taken under the same mutex.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <mutex>

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

namespace testsupport {

class CollectingAppender : public log4cplus::Appender
{
public:
    CollectingAppender() { setName(LOG4CPLUS_TEXT("test capture")); }
    // destructorImpl calls the virtual close, so it has to run while this class's override still
    // exists; the base destructor would be too late.
    ~CollectingAppender() override { destructorImpl(); }

    void close() override { closed = true; }

    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        return m_vMessages;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_mtx);
        m_vMessages.push_back(event.getMessage());
    }

private:
    mutable std::mutex m_mtx;
    std::vector<std::string> m_vMessages;
};

LogCapture::LogCapture(log4cplus::Logger logger) : m_logger(logger)
{
    // The raw pointer gives access to Messages, which the base type lacks; m_appender holds the
    // reference that keeps the object alive.
    m_pCollector = new CollectingAppender();
    m_appender = log4cplus::SharedAppenderPtr(m_pCollector);
    m_logger.addAppender(m_appender);
}

LogCapture::~LogCapture()
{
    m_logger.removeAppender(m_appender);
}

std::vector<std::string> LogCapture::Messages() const
{
    return m_pCollector->Messages();
}

std::string LogCapture::Joined() const
{
    std::string strText;
    for (const std::string& strMessage : Messages())
        strText += strMessage + "\n";
    return strText;
}

size_t LogCapture::Count(const std::string& strMessage) const
{
    const std::vector<std::string> vMessages = Messages();
    return static_cast<size_t>(std::count(vMessages.begin(), vMessages.end(), strMessage));
}

}  // namespace testsupport
