#pragma once

#include <string>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

// The file logger of one engine module: a file appender on the named
// log4cplus logger, writing <exe dir>/log/<path>/<file name>.
class CMLogger
{
public:
    CMLogger();
    CMLogger(const std::string& strName, const std::string& strPath, const std::string& strFileName);
    // Leaves the appender attached: the file stays open until ShutdownLogger.
    virtual ~CMLogger();

    // Pattern-layout text for Open; an empty one stands for the default
    // pattern (time, level, thread, logger, message, line end).
    void SetPattern(const std::string& strPattern);
    // log4cplus level number given to the logger by Open (0 lets all through).
    void SetLevel(int iLevel);

    // Attaches a truncating file appender named "file log" (replacing an
    // earlier one of that name on the logger; missing folders are created)
    // and sets the level. Returns 0; -1, with an error logged, when the path
    // or the file name is empty, absolute or holds "..": nothing is attached.
    int Open();
    // Does nothing. Returns 0.
    int Close();

    log4cplus::Logger GetLogger() const;

    // Set and clear the active flag. Return 0.
    int Start();
    int Stop();
    bool IsActive() const;

private:
    CMLogger(const CMLogger&) = delete;
    CMLogger& operator=(const CMLogger&) = delete;

    log4cplus::Logger m_logger;
    log4cplus::SharedAppenderPtr m_appender;
    std::string m_strName;
    std::string m_strPath;
    std::string m_strFileName;
    std::string m_strPattern;
    int m_iLevel;
    bool m_bActive;
};
